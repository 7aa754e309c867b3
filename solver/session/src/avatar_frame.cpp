// The output sequence of one solved frame, in its fixed order, and its steps: stored frames, foot
// lock, centre of mass, bone transforms, contact and calculation outputs, gestures, BVH, props and
// the player.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ck/base/quaternion.h"
#include "ck/output/output_texts.h"
#include "ck/session/action_text.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {
namespace {

constexpr int kBodySwingBone = 18;  // Spine2
// Counts 0, 20, 40 and so on send a text. The count is kept by the manager, not by each avatar.
constexpr std::uint32_t kBodySwingInterval = 20;

// Suit type 1 mounts its sensors turned a quarter turn about z against the gesture detectors.
Eigen::Vector3f gestureAxes(const float v[3], bool quarterTurn) {
  // With the quarter turn (1, 2, 3) becomes (2, -1, 3); z is the axis of the turn and stays.
  return quarterTurn ? Eigen::Vector3f(v[1], -v[0], v[2]) : Eigen::Vector3f(v[0], v[1], v[2]);
}

void copyFloats(float* out, const float* in, int count) {
  std::memcpy(out, in, sizeof(float) * static_cast<std::size_t>(count));
}

}  // namespace

// The early returns decide what a frame leaves behind. A silent replay just captures the integral
// state, precalculation just stores the frame, and suppressed outputs still let a solved frame
// update its stored copy. Past those, the steps build on one another, so their order must be kept.
void AvatarOutputs::OnCalculatedFrame(CalculatedFrame* frame) {
  AvatarSolving& solving = avatar_.Solving();
  // Comes before the early returns, so that silent and precalculated frames are noted too.
  solving.NoteFrameInput(*frame);

  const ManagerSwitches& switches = manager_.Switches();
  if (switches.silentReplay.load() != 0) {
    solving.CaptureIntegralState();
    return;
  }
  if (switches.preCalculating.load() != 0) {
    avatar_.StoredFrames().StoreFrame(frame);
    return;
  }
  const int mode = avatar_.Settings().CombinationMode();
  const bool solved = mode == kFullBody || mode == kLowerBody;
  if (solved) avatar_.StoredFrames().UpdateStoredFrame(frame);
  if (outputsSuppressed_ != 0) return;

  if (switches.footLock.load() != 0 && solved) UpdateFootLock(frame);
  // After the foot lock, so that the centre is taken from the state the lock leaves behind.
  if (mode == kFullBody) ComputeCentreOfMass(frame);
  // Must precede StateFromJointPositions, which reads the local and global rotations computed
  // here.
  UpdateBoneTransforms(frame);
  if (!solved) StateFromJointPositions(frame);
  EmitContactData(frame);
  EmitCentreOfMassText(&frame->centreOfMass.x());
  EmitCalculationFrame(frame);
  if (switches.actionRecognition.load() != 0) EmitBodySwingAndGestures(frame);
  // Set before the notify branch, whose return would otherwise leave the previous frame in place.
  lastFrame_ = frame;

  const CallbackPair<CalculatedNotifyCallback>& notify = manager_.Callbacks().calculatedNotify;
  if (notify) {
    // The client finishes the frame with CkPostProcess.
    notify.function(notify.userData, avatar_.Index(), frame->frameIndex);
    return;
  }
  // Fills the converter's tables. PostProcessFrame turns them into BVH values, EmitPropData reads
  // positions and rotations from them, and UpdatePlayer sends the BVH values, so none of these may
  // move ahead of it.
  ConvertBvhFrame(frame);
  PostProcessFrame(frame->frameIndex);
  UpdatePropTrackers(frame);
  EmitPropData(frame);
  UpdatePlayer(frame);
}

void AvatarOutputs::UpdateFootLock(CalculatedFrame* frame) {
  // A smoothed frame lags the solver, so its feet cannot be put back onto the held points.
  if (avatar_.Solving().IsSmoothingEnabled() != 0) return;
  avatar_.Solving().UpdateFootLock(*frame);
}

void AvatarOutputs::ComputeCentreOfMass(CalculatedFrame* frame) {
  // A frame without a state keeps the centre it came with.
  if (frame->state == nullptr) return;
  const AvatarSolving& solving = avatar_.Solving();
  frame->centreOfMass = converter_.ToOutputPosition(solving.Masses().CentreOfMass(frame->state),
                                                    solving.Solver().Lengths().hipHeight);
}

void AvatarOutputs::UpdateBoneTransforms(CalculatedFrame* frame) {
  // Without orientations the transforms of the frame before stay in place.
  if (frame->globalQuaternions == nullptr) return;
  boneTransforms_.ApplyCalibrationReference(frame->globalQuaternions);
  boneTransforms_.ComputeLocal();
}

void AvatarOutputs::StateFromJointPositions(CalculatedFrame* frame) {
  // Without a solve the body is laid out from its bone rotations and lengths alone.
  const float(*local)[4] = boneTransforms_.Local();
  const float(*global)[4] = boneTransforms_.Global();
  // Walks the skeleton from the root down. A node is placed before its children because they add
  // its world position to their own vector. The lambda receives itself as an argument so that it
  // can recurse.
  auto place = [&](auto&& self, BvhJointNode& node) -> void {
    // The hips and the bones from kHead to kSpine run along negative x of their own frame, the
    // others along positive x. With no rotation, a length of 0.4 gives (-0.4, 0, 0) or (0.4, 0,
    // 0).
    const bool downward = node.bone == kHips || (node.bone >= kHead && node.bone <= kSpine);
    Eigen::Vector3f v =
        rotate(fromWxyz(local[node.bone]), Eigen::Vector3f{downward ? -1.0f : 1.0f, 0, 0}) *
        node.length;
    if (const BvhJointNode* parent = node.Parent()) {
      // The local rotation is already applied, so turning by the parent's global rotation brings
      // the vector into world axes.
      v = rotate(fromWxyz(global[parent->bone]), v);
      // The two upper legs do not add the hips' position, so their vectors start at the origin.
      if (node.bone != kRightUpLeg && node.bone != kLeftUpLeg) v += parent->worldPosition;
    }
    node.worldPosition = v;
    for (int i = 0; i < node.ChildCount(); ++i) self(self, *node.Child(i));
  };
  place(place, *skeleton_);
  if (frame->state == nullptr) return;
  // Clears the whole state first: segments without a joint stay at zero, and so do the last three
  // of the six values of those that have one.
  std::fill(frame->state, frame->state + kStateSize, 0.0);
  for (int segment = 0; segment < kSegmentCount; ++segment) {
    const BvhJointNode* joint = FindBvhJoint(skeleton_.get(), segment);
    if (joint == nullptr) continue;
    // Each segment owns six values in a row, so segment 2 writes its position to entries 12, 13
    // and 14.
    frame->state[6 * segment] = joint->worldPosition.x();
    frame->state[6 * segment + 1] = joint->worldPosition.y();
    frame->state[6 * segment + 2] = joint->worldPosition.z();
  }
}

void AvatarOutputs::EmitBodySwingAndGestures(CalculatedFrame* frame) {
  const ManagerCallbacks& callbacks = manager_.Callbacks();
  // The callback is tested first, so the count does not advance while nobody listens.
  if (callbacks.bodySwing && manager_.NextBodySwingCount() % kBodySwingInterval == 0) {
    const Eigen::Vector3f swing = normalized(avatar_.Solving().Solver().DistalArm(kBodySwingBone));
    const float vector[3] = {swing.x(), swing.y(), swing.z()};
    char text[kOutputTextCapacity];
    FormatBodySwingText(text, sizeof text, avatar_.Index(), kBodySwingBone, vector);
    callbacks.bodySwing.function(callbacks.bodySwing.userData, avatar_.Index(), text);
  }

  if (!callbacks.actionRecognition || frame->angularRates == nullptr ||
      frame->accelerations == nullptr) {
    return;
  }
  const bool quarterTurn = manager_.SensorSuitType() == 1;
  Eigen::Vector3f rates[GestureRecogniser::kSegmentCount];
  setZero(rates);
  Eigen::Vector3f accelerations[GestureRecogniser::kSegmentCount];
  setZero(accelerations);
  for (int s = 0; s < GestureRecogniser::kSegmentCount; ++s) {
    rates[s] = gestureAxes(frame->angularRates[s], quarterTurn);
    accelerations[s] = gestureAxes(frame->accelerations[s], quarterTurn);
  }
  GestureResult result;
  gestures_.Recognize(result, avatar_.Index(), rates, accelerations);
  // Gesture 0 stands for nothing recognised, and the client is not called.
  if (result.gesture == 0) return;
  const Eigen::Vector3f position = converter_.GetBonePosition(result.segment);
  // The vector is taken one index below the segment: segment 5 uses vector 4, and segment 0 is
  // held at 0 instead of reaching index -1.
  const Eigen::Vector3f side = converter_.GetSecondBoneVector(std::max(result.segment - 1, 0));
  result.position[0] = position.x();
  result.position[1] = position.y();
  result.position[2] = position.z();
  result.boneVector[0] = side.x();
  result.boneVector[1] = side.y();
  result.boneVector[2] = side.z();
  // The text lives in the recogniser's own buffer, which the next recognised gesture overwrites.
  FormatActionText(result, gestures_.TextBuffer(), GestureRecogniser::kTextCapacity);
  callbacks.actionRecognition.function(callbacks.actionRecognition.userData, avatar_.Index(),
                                       gestures_.TextBuffer());
}

void AvatarOutputs::ConvertBvhFrame(CalculatedFrame* frame) {
  // The flat state is read as rows of six doubles, the same layout that StateFromJointPositions
  // writes.
  converter_.ConvertFrame(reinterpret_cast<const double(*)[6]>(frame->state),
                          frame->globalQuaternions);
}

void AvatarOutputs::UpdatePropTrackers(CalculatedFrame* frame) {
  if (avatar_.Settings().CombinationMode() == kFullBody) return;
  // The trackers get the frame as a whole, so one missing array skips the update and leaves them
  // at their last values.
  if (frame->quaternions == nullptr || frame->accelerations == nullptr ||
      frame->angularRates == nullptr || frame->state == nullptr) {
    return;
  }
  avatar_.Props().UpdateTrackers(*frame);
}

// Positions and rotations come from the converter's tables, so the frame must have been converted
// already.
void AvatarOutputs::EmitPropData(CalculatedFrame* frame) {
  const CallbackPair<PropDataCallback>& callback = manager_.Callbacks().propData;
  if (!callback) return;
  const float(*positions)[3] = converter_.PositionTable();
  const float(*rotations)[3] = converter_.RotationTable();
  for (int slot = 0; slot < kPropSlotCount; ++slot) {
    const PropTracker& prop = avatar_.Props().Prop(slot);
    // Sensor id 0 marks a slot without a prop.
    if (prop.sensorId == 0) continue;
    const int bone = kFirstPropBone + slot;
    // Starts at zero, so an array missing from the frame, or a missing parent, reports zeros and
    // not leftovers of the previous slot.
    PropData data{};
    data.frameIndex = frame->frameIndex;
    data.bone = bone;
    data.sensorId = prop.sensorId;
    if (frame->globalQuaternions != nullptr) {
      copyFloats(data.quaternion, frame->globalQuaternions[bone], 4);
    }
    if (frame->globalAccelerations != nullptr) {
      copyFloats(data.acceleration, frame->globalAccelerations[bone], 3);
    }
    if (frame->globalAngularRates != nullptr) {
      copyFloats(data.angularVelocity, frame->globalAngularRates[bone], 3);
    }
    // A prop without a parent has no parent position to report.
    if (isValidBone(prop.parentBone))
      copyFloats(data.parentPosition, positions[prop.parentBone], 3);
    copyFloats(data.position, positions[bone], 3);
    copyFloats(data.rotation, rotations[bone], 3);
    data.trackedPosition[0] = prop.position.x();
    data.trackedPosition[1] = prop.position.y();
    data.trackedPosition[2] = prop.position.z();
    data.trackedVelocity[0] = prop.velocity.x();
    data.trackedVelocity[1] = prop.velocity.y();
    data.trackedVelocity[2] = prop.velocity.z();
    // The record is a local of this loop, so its pointer is good for the length of the call and no
    // longer.
    callback.function(callback.userData, avatar_.Index(), &data);
  }
}

}  // namespace ck
