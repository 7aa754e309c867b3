/*
 * Turns the global bone rotations into calibrated ones and derives each bone's rotation relative
 * to its parent. BuildCalibrationReference sets the references, ApplyCalibrationReference fills
 * the globals with them, and ComputeLocal then reads those globals, so the calls belong in that
 * order. Until references are built they are identity.
 */
#include "ck/output/bone_transform_set.h"

#include "ck/base/bone_topology.h"
#include "ck/base/quaternion.h"

namespace ck {

BoneTransformSet::BoneTransformSet() {
  for (int i = 0; i < kBoneCount; ++i) {
    toWxyz(Eigen::Quaternionf::Identity(), global_[i]);
    toWxyz(Eigen::Quaternionf::Identity(), local_[i]);
    toWxyz(Eigen::Quaternionf::Identity(), reference_[i]);
  }
}

void BoneTransformSet::ApplyCalibrationReference(const float (*quats)[4]) {
  for (int i = 0; i < kBoneCount; ++i)
    toWxyz(multiply(fromWxyz(quats[i]), fromWxyz(reference_[i])), global_[i]);
}

// Returns the parent's index, kSelf when the global rotation serves as the local one, or kSkip
// when the bone gets no local rotation.
int BoneTransformSet::LocalParent(int bone) const {
  if (bone == kHips) return kSelf;
  if (bone == kRightUpLeg || bone == kLeftUpLeg) return kHips;
  if (bone == kRightLeg || bone == kRightFoot || bone == kLeftLeg || bone == kLeftFoot) {
    return bone - 1;
  }
  if (bone == kRightShoulder || bone == kLeftShoulder) return kSpine3;
  if ((bone >= kRightArm && bone <= kRightHand) || (bone >= kLeftArm && bone <= kLeftHand)) {
    return bone - 1;
  }
  // Numbering runs downwards from the head, so here the parent has the next higher index, unlike
  // in the limbs.
  if (bone >= kHead && bone <= kSpine1) return bone + 1;
  if (bone == kSpine) return kHips;
  if (isFingerRoot(bone)) return isLeftHandFingerBone(bone) ? kLeftHand : kRightHand;
  if (isFingerChainBone(bone)) return bone - 1;
  if (bone >= kFirstPropBone && bone < kBoneCount) {
    const int slot = bone - kFirstPropBone;
    if (props_ == nullptr || props_->PropSensorId(slot) == 0) return kSkip;
    const int parent = props_->PropParentBone(slot);
    // A prop with a sensor but no parent hangs from the world: its local rotation is its global.
    return isValidBone(parent) ? parent : kSelf;
  }
  return kSkip;
}

void BoneTransformSet::ComputeLocal() {
  for (int i = 0; i < kBoneCount; ++i) {
    const int parent = LocalParent(i);
    // A skipped bone keeps whatever local rotation it had before.
    if (parent == kSkip) continue;
    if (parent == kSelf) {
      for (int k = 0; k < 4; ++k) local_[i][k] = global_[i][k];
      continue;
    }
    // Both operands are globals, so a parent with a higher index needs no earlier pass.
    toWxyz(conjugateProduct(fromWxyz(global_[i]), fromWxyz(global_[parent])), local_[i]);
  }
}

void BoneTransformSet::BuildCalibrationReference(const Eigen::Vector3f first[],
                                                 const Eigen::Vector3f second[]) {
  for (int i = 0; i < kBoneCount; ++i) {
    const Eigen::Vector3f& u = first[i];
    const Eigen::Vector3f& v = second[i];
    const double ux = u.x(), uy = u.y(), uz = u.z(), vx = v.x(), vy = v.y(), vz = v.z();
    // The third row is the cross product of the first two: u = (1,0,0) and v = (0,1,0) give
    // (0,0,1), the identity matrix. Perpendicular unit inputs make this a proper rotation.
    const double m[3][3] = {
        {ux, uy, uz},
        {vx, vy, vz},
        {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx},
    };
    toWxyz(fromMatrix(m), reference_[i]);
  }
}

}  // namespace ck
