// The avatar's seven prop slots (bones 160..166): their sensors, parents and installation, and
// their joints in the BVH skeleton.
#include "ck/session/avatar_props.h"

#include <cstring>

#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {
namespace {

// Slots run from 0 to 6. The members that take a slot test it here before indexing props_, so a
// bad slot is ignored or answered with a neutral value.
bool validSlot(int slot) { return slot >= 0 && slot < kPropSlotCount; }

// A segment of the solver state: only the 21 body segments have a position and velocity.
bool trackableParent(int parent) { return parent >= 0 && parent < kSegmentCount; }

// A joint for a prop slot: as long as its lever, the end site one lever length down.
std::unique_ptr<BvhJointNode> makePropJointNode(int slot, const PropTracker& tracker,
                                                bool withDisplacement, int rotationOrder) {
  // The displacement flag and the rotation order come from the parent joint at both call sites, so
  // a prop joint starts with the same settings as the joint it hangs on.
  auto node = std::make_unique<BvhJointNode>(kFirstPropBone + slot);
  const float lever = static_cast<float>(tracker.leverLength);
  node->length = lever;
  node->hasPosition = withDisplacement;
  node->rotationOrder = rotationOrder;
  // A placeholder: both callers overwrite it with the tracker's origin before they add the node to
  // the skeleton.
  node->offset = Eigen::Vector3f{0, 0, 0};
  // A lever of 0.5 gives a length of 0.5 and an end site at (0, -0.5, 0).
  node->endSite = Eigen::Vector3f{0, -lever, 0};
  return node;
}

}  // namespace

AvatarProps::AvatarProps(Avatar& avatar, MultiAvatarManager& manager)
    : avatar_(avatar), manager_(manager) {}

AvatarProps::Slots AvatarProps::MakePropTrackers() {
  // The order matters: element i must be the tracker of bone kFirstPropBone + i, because the other
  // methods compute the bone from the slot index.
  return {PropTracker(kFirstPropBone + 0), PropTracker(kFirstPropBone + 1),
          PropTracker(kFirstPropBone + 2), PropTracker(kFirstPropBone + 3),
          PropTracker(kFirstPropBone + 4), PropTracker(kFirstPropBone + 5),
          PropTracker(kFirstPropBone + 6)};
}

// Bit n stands for slot n, so sensors on slots 0 and 2 give 1 | 4 = 5. The answer comes from the
// input's binding table, not from the trackers' own sensor ids.
unsigned AvatarProps::PropsWithSensor() const {
  const SensorBindingTable& binding = avatar_.Input().Binding();
  unsigned mask = 0;
  for (int slot = 0; slot < kPropSlotCount; ++slot) {
    if (binding.HasSensor(kFirstPropBone + slot)) mask |= 1u << slot;
  }
  return mask;
}

// An invalid slot answers -1, the same value as a prop without a parent.
int AvatarProps::PropParentBone(int slot) const {
  return validSlot(slot) ? props_[static_cast<std::size_t>(slot)].parentBone : -1;
}

int AvatarProps::PropSensorId(int slot) const {
  return validSlot(slot) ? props_[static_cast<std::size_t>(slot)].sensorId : 0;
}

// The id is kept in two places that must agree: UpdateTrackers tests the tracker's copy, while
// PropsWithSensor reads the input's binding. An id of 0 stops the tracker's updates.
void AvatarProps::SetPropSensor(int slot, int sensorId) {
  if (!validSlot(slot)) return;
  props_[static_cast<std::size_t>(slot)].sensorId = sensorId;
  avatar_.Input().BindSensor(kFirstPropBone + slot, sensorId);
}

// With an invalid slot or a null pointer the caller's struct stays untouched, so it should be
// initialised beforehand.
void AvatarProps::GetPropInfo(int slot, PropInfo* out) const {
  if (!validSlot(slot) || out == nullptr) return;
  const PropTracker& prop = props_[static_cast<std::size_t>(slot)];
  out->sensorId = prop.sensorId;
  out->parentBone = prop.parentBone;
  std::memcpy(out->name, prop.name, sizeof out->name);
}

// Takes over parent, sensor and name, but neither the installation nor the BVH flag. A changed
// parent can move the joint and rebuild the BVH output; the sensor is bound again even when its id
// is the same.
void AvatarProps::SetPropInfo(int slot, const PropInfo& info) {
  if (!validSlot(slot)) return;
  PropTracker& prop = props_[static_cast<std::size_t>(slot)];
  if (info.parentBone != prop.parentBone) SetPropParent(slot, info.parentBone);
  SetPropSensor(slot, info.sensorId);
  std::memcpy(prop.name, info.name, sizeof prop.name);
}

// The new parent is stored even if the prop is not in the skeleton, where SetPropAsBvhPart later
// picks it up. The joint tree is touched only when the BVH flag is set.
void AvatarProps::SetPropParent(int slot, int parent) {
  if (!validSlot(slot)) return;
  PropTracker& prop = props_[static_cast<std::size_t>(slot)];
  if (prop.parentBone == parent) return;
  prop.parentBone = parent;
  if (prop.inBvh == 0) return;
  const int bone = kFirstPropBone + slot;
  {
    // Held while pointers into the skeleton are in use, since prop joints are added and removed
    // under this hold. The inner block releases it before the output is rebuilt.
    const RoadHold frames(manager_);
    BvhJointNode* root = &avatar_.Outputs().MutableSkeleton();
    BvhJointNode* newParent = parent == -1 ? nullptr : FindBvhJoint(root, parent);
    // The root is excluded because it has no parent from which it could be removed.
    if (BvhJointNode* joint = FindBvhJoint(root, bone); joint != nullptr && joint != root) {
      // The joint moves; a new parent without a joint leaves it out of the skeleton.
      std::unique_ptr<BvhJointNode> moved = joint->Parent()->RemoveNode(joint);
      // The new parent was looked up before the removal, so it may lie inside the detached
      // subtree. With prop 161 below prop 160, making 161 the parent of 160 would close a loop;
      // the subtree is then destroyed with its owner instead of being attached.
      if (moved != nullptr && newParent != nullptr && !ContainsBvhJoint(moved.get(), parent)) {
        newParent->AddChild(std::move(moved));
      }
    } else if (newParent != nullptr) {
      // Reached, for example, when an earlier parent had no joint and the prop's joint was
      // dropped: the BVH flag is still set, so a new joint is built from the tracker.
      auto node = makePropJointNode(slot, prop, newParent->hasPosition, newParent->rotationOrder);
      node->offset = prop.origin;
      newParent->AddChild(std::move(node));
    }
  }
  avatar_.Outputs().RebuildBvhOutput();
}

// Adds or removes the prop's joint below its current parent, so the parent must be set first and
// have a joint in the skeleton. The result is false for an invalid slot or a missing parent.
bool AvatarProps::SetPropAsBvhPart(int slot, int inBvh) {
  if (!validSlot(slot)) return false;
  PropTracker& prop = props_[static_cast<std::size_t>(slot)];
  const int bone = kFirstPropBone + slot;
  {
    const RoadHold frames(manager_);
    BvhJointNode* parent =
        prop.parentBone == -1 ? nullptr
                              : FindBvhJoint(&avatar_.Outputs().MutableSkeleton(), prop.parentBone);
    if (parent == nullptr) {
      // The wish is stored although the call fails: a later SetPropParent with a parent that has a
      // joint sees the flag and creates the prop's joint.
      prop.inBvh = inBvh;
      reportFailure(Status::Failure(kErrParentMissing));
      return false;
    }
    if (inBvh == 0) {
      if (BvhJointNode* joint = FindBvhJoint(parent, bone)) {
        // RemoveNode hands back the ownership, and ignoring it destroys the joint together with
        // its children. The search started at the parent, which must not remove itself.
        if (joint != parent) joint->Parent()->RemoveNode(joint);
      }
    } else if (!ContainsBvhJoint(parent, bone)) {
      // The check above keeps a repeated call with a nonzero flag from adding a second joint for
      // the same bone.
      auto node = makePropJointNode(slot, prop, parent->hasPosition, parent->rotationOrder);
      node->offset = prop.origin;
      parent->AddChild(std::move(node));
    }
  }
  avatar_.Outputs().RebuildBvhOutput();
  prop.inBvh = inBvh;
  return true;
}

void AvatarProps::SetPropInstallationPosition(int slot, const PropPosition& pos) {
  if (!validSlot(slot)) return;
  PropTracker& prop = props_[static_cast<std::size_t>(slot)];
  // The tracker comes first, because the joint and the bone offset below take their values from
  // its lever length and origin.
  prop.SetInstallation(pos);
  const int bone = kFirstPropBone + slot;
  bool rebuild = false;
  {
    const RoadHold frames(manager_);
    if (prop.inBvh != 0 && prop.parentBone != -1) {
      BvhJointNode* parent = FindBvhJoint(&avatar_.Outputs().MutableSkeleton(), prop.parentBone);
      BvhJointNode* joint = parent != nullptr ? FindBvhJoint(parent, bone) : nullptr;
      if (joint != nullptr && joint != parent) {
        const float lever = static_cast<float>(prop.leverLength);
        // The existing joint is changed in place, so its position in the tree and its children are
        // kept. Only this case needs a rebuild of the output.
        joint->offset = prop.origin;
        joint->length = lever;
        joint->endSite = Eigen::Vector3f{0, -lever, 0};
        rebuild = true;
      }
    }
  }
  if (rebuild) avatar_.Outputs().RebuildBvhOutput();
  const RoadHold frames(manager_);
  // Set whether or not the prop has a joint. The factor turns an origin of 0.25 into an offset of
  // 25.
  avatar_.Outputs().SetBoneOffset(bone, prop.origin * 100.0f);
}

void AvatarProps::GetPropInstallationPosition(int slot, PropPosition* out) const {
  if (!validSlot(slot) || out == nullptr) return;
  *out = props_[static_cast<std::size_t>(slot)].installation;
}

void AvatarProps::SetFrequency(int hz) {
  for (PropTracker& prop : props_) prop.SetFrequency(hz);
}

void AvatarProps::SetRotationOrder(int rotationOrder) {
  for (PropTracker& prop : props_) prop.SetRotationOrder(rotationOrder);
}

// Feeds the trackers that have both a sensor id and a body segment as parent; a prop mounted on
// another prop is skipped, as the solver state has no entry for it. The frame's state and its
// three sensor arrays must be present, because they are read without a test.
void AvatarProps::UpdateTrackers(const CalculatedFrame& frame) {
  for (int slot = 0; slot < kPropSlotCount; ++slot) {
    PropTracker& prop = props_[static_cast<std::size_t>(slot)];
    if (prop.sensorId == 0 || !trackableParent(prop.parentBone)) continue;
    const int bone = kFirstPropBone + slot;
    // Each segment takes six doubles, position and then velocity: parent 3 starts at index 18,
    // with its position in 18..20 and its velocity in 21..23.
    const double* segment = frame.state + 6 * prop.parentBone;
    const Eigen::Vector3f position{static_cast<float>(segment[0]), static_cast<float>(segment[1]),
                                   static_cast<float>(segment[2])};
    const Eigen::Vector3f velocity{static_cast<float>(segment[3]), static_cast<float>(segment[4]),
                                   static_cast<float>(segment[5])};
    // The sensor values are indexed by the prop's own bone, whereas position and velocity belong
    // to the parent segment.
    prop.Update(frame.quaternions[bone], frame.accelerations[bone], frame.angularRates[bone],
                position, velocity);
  }
}

}  // namespace ck
