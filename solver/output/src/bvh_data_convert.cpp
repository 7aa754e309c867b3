/*
 * Turns one frame of solved motion into the positions and joint rotations of a BVH skeleton.
 * ConvertFrame settles the positions first, then runs three passes that each read the result of
 * the one before: global quaternions, rotations relative to the parent, and Euler angles in the
 * chosen channel order, which the finger rules then adjust. Results stay in member arrays indexed
 * by bone number, and a bone that a pass skips keeps its former value. Memos keyed on the inputs
 * spare a conversion when those inputs come again.
 */
#include "ck/output/bvh_data_convert.h"

#include <cmath>

#include "ck/base/bone_topology.h"
#include "ck/base/euler_converter.h"
#include "ck/base/quaternion.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalmansteps.h"
#include "ck/solving/prop_tracker.h"

namespace ck {
namespace {

// A quarter turn about x: y becomes z and z becomes -y, so (0, 0, 1) gives (0, -1, 0). The
// determinant is +1, so frameRotation may take its cross product after the change of axes.
Eigen::Vector3f toBvh(const Eigen::Vector3f& v) { return {v.x(), -v.z(), v.y()}; }

// The directions a bone's frame has when the bone carries no rotation: m0 along the bone, m1 its
// side, m2 = m0 x m1.
struct CanonicalFrame {
  Eigen::Vector3f m[3];
};

// Each m2 must stay the cross product of m0 and m1, because frameRotation builds the third
// measured vector the same way; a wrong sign would make G a reflection, which no quaternion can
// express. Bones that match no test, props included, get the last frame.
CanonicalFrame canonicalFrame(int bone) {
  if (bone == kRightFoot || bone == kLeftFoot) {
    // Along the foot from the ankle towards the toes, tilted by the heel: (0, -L/10, L) unit.
    const float s = 1.0f / std::sqrt(101.0f);
    // The squares of m0 sum to s * s * (1 + 100) = 1, so the tilted direction has unit length.
    return {{{0, -s, 10 * s}, {1, 0, 0}, {0, 10 * s, s}}};
  }
  if (bone >= kRightShoulder && bone <= kRightHand) return {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}};
  if (bone >= kLeftShoulder && bone <= kLeftHand) return {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
  if (inBoneRange(bone, kRightHandFirstFinger, kRightHandLastFinger))
    return {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
  if (isLeftHandFingerBone(bone)) return {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
  return {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
}

float component(const Eigen::Vector3f& v, int i) {
  return i == 0 ? v.x() : (i == 1 ? v.y() : v.z());
}

// The rotation that carries the bone's canonical directions m0, m1, m2 onto a, b and a x b:
// G = [a b a x b] [m0 m1 m2]^T, as a quaternion of G itself. (The quaternion conversion reads the
// rows of its matrix as the rotation's columns, so it is handed the transpose of G.)
void frameRotation(int bone, const Eigen::Vector3f& a, const Eigen::Vector3f& b, float out[4]) {
  // G is a pure rotation when a and b are perpendicular unit vectors. If they equal the bone's m0
  // and m1, G is the identity and the bone reads as unrotated.
  const Eigen::Vector3f f[3] = {a, b, a.cross(b)};
  const CanonicalFrame c = canonicalFrame(bone);
  double transposed[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 3; ++s) {
      double g = 0;
      for (int k = 0; k < 3; ++k) {
        g += static_cast<double>(component(f[k], r)) * static_cast<double>(component(c.m[k], s));
      }
      transposed[s][r] = g;
    }
  }
  toWxyz(fromMatrix(transposed), out);
}

// The parent of a bone for the local rotations: the skeleton's parent, -1 for the hips, -2 for
// bones the converter leaves alone.
int localParent(int bone) {
  // Tested first, because a bone with a negative parent otherwise becomes -2 and
  // ComputeLocalRotations would skip it.
  if (bone == kHips) return -1;
  const int parent = standardBoneParent(bone);
  return parent >= 0 ? parent : -2;
}

bool hasGlobalRotation(int bone) {
  return (bone >= 0 && bone < kSegmentCount) || isHandFingerBone(bone) || bone >= kFirstPropBone;
}

}  // namespace

// The passes skip some bones, so identity start values make such a bone read as unrotated.
BVHDataConvert::BVHDataConvert() {
  for (auto& q : global_) toWxyz(Eigen::Quaternionf::Identity(), q);
  for (auto& q : local_) toWxyz(Eigen::Quaternionf::Identity(), q);
}

void BVHDataConvert::Link(const ConverterLinks& links) {
  links_ = links;
  // The frame period is copied here, so this function has to run again before step_ follows a
  // change in the solver's parameters.
  if (links_.solver != nullptr) step_ = links_.solver->GetKalmanParams()->framePeriod;
}

void BVHDataConvert::SetWithDisplacement(int flag) {
  withDisplacement_ = flag;
  // With both leg solutions dropped, SegmentFrame takes thighs and shins from the quaternions
  // again until a solution is marked valid.
  if (flag != 0) rightLeg_.valid = leftLeg_.valid = false;
}

void BVHDataConvert::SetBodyDimensions(const BodyDimensions& dims) {
  lengths_ = toSegmentLengths(dims);
}

void BVHDataConvert::SetFaceRotation(double radians) {
  if (links_.solver == nullptr) return;
  faceAngle_ = radians;
  // Half-angle quaternion, w first, for a turn of -radians about z: pi / 2 gives w = 0.707 and z =
  // -0.707.
  faceQuat_ = Eigen::Quaternionf(static_cast<float>(std::cos(-radians / 2)), 0, 0,
                                 static_cast<float>(std::sin(-radians / 2)));
  originReset_ = true;
}

void BVHDataConvert::SetAdjustPosition(float xCm, float yCm, float zCm) {
  adjust_ = {xCm / 100.0f, yCm / 100.0f, zCm / 100.0f};
}

void BVHDataConvert::EnableMoving(int flag) {
  moving_ = flag;
  // Cleared on switching off as well as on, so no old offset survives either change.
  movingOffset_.setZero();
}

void BVHDataConvert::CopyPositionsFromOffsets(const Eigen::Vector3f offsets[kBoneCount]) {
  for (std::size_t bone = 0; bone < positions_.size(); ++bone) {
    positions_[bone][0] = offsets[bone].x();
    positions_[bone][1] = offsets[bone].y();
    positions_[bone][2] = offsets[bone].z();
  }
}

Eigen::Vector3f BVHDataConvert::GetBonePosition(int bone) const {
  return isValidBone(bone) ? bonePositions_[static_cast<std::size_t>(bone)]
                           : Eigen::Vector3f::Zero();
}

Eigen::Vector3f BVHDataConvert::GetSecondBoneVector(int bone) const {
  return isValidBone(bone) ? sideDirections_[static_cast<std::size_t>(bone)]
                           : Eigen::Vector3f::Zero();
}

bool BVHDataConvert::Bound(int bone) const {
  // Without a binding table each bone counts as unbound, and MarkPosedFingers then gives the
  // thumbs and fingers of both hands the relaxed pose.
  return links_.binding != nullptr && links_.binding->HasSensor(bone);
}

void BVHDataConvert::ConvertFrame(const double (*segments)[6], const float (*quaternions)[4]) {
  // Nothing has been written yet, so the previous results stay readable. SegmentFrame and
  // GlobalRotationOfLimbEnd dereference the model without a test and depend on this one.
  if (links_.bodyModel == nullptr || quaternions == nullptr) return;
  const bool solved = combinationMode_ == 2 || combinationMode_ == 3;
  // Modes 2 and 3 use the solved segments. Other modes, or a null segment array, fall back to the
  // linked bone offsets; if those are null too, positions_ keeps its last values.
  if (solved && segments != nullptr) {
    ComputeSegmentPoints(segments, quaternions);
    ComputePositions(segments, quaternions);
    if (smoothing_ && withDisplacement_ != 0) {
      averager_.Push(positions_.data());
      averager_.Average(positions_.data());
    }
  } else if (links_.boneOffsets != nullptr) {
    CopyPositionsFromOffsets(links_.boneOffsets);
  }
  ComputeGlobalRotations(quaternions);
  ComputeLocalRotations();
  ComputeEulerAngles();
}

Eigen::Quaternionf BVHDataConvert::FaceTimes(const float q[4]) const {
  return multiply(faceQuat_, fromWxyz(q));
}

void BVHDataConvert::SegmentFrame(int bone, const float (*q)[4], Eigen::Vector3f& a,
                                  Eigen::Vector3f& b) const {
  const LegSolution* leg = nullptr;
  if ((bone == kRightUpLeg || bone == kRightLeg) && rightLeg_.valid) leg = &rightLeg_;
  if ((bone == kLeftUpLeg || bone == kLeftLeg) && leftLeg_.valid) leg = &leftLeg_;
  // A valid leg solution replaces the quaternion for thigh and shin. Both take the same normal as
  // their side, and the vectors are used as stored, without the face rotation or toBvh. Feet take
  // the path below.
  if (leg != nullptr) {
    a = (bone == kRightUpLeg || bone == kLeftUpLeg) ? leg->thigh : leg->shin;
    b = leg->normal;
    return;
  }
  const Eigen::Quaternionf r = FaceTimes(q[bone]);
  const BodyModel& model = *links_.bodyModel;
  a = toBvh(rotate(r, model.PrimaryDirections()[static_cast<std::size_t>(bone)]));
  b = toBvh(rotate(r, model.SecondaryDirections()[static_cast<std::size_t>(bone)]));
}

void BVHDataConvert::ComputeGlobalRotations(const float (*q)[4]) {
  // The blends at the end read these directions and not global_, so no blend feeds another and
  // their order is free.
  Eigen::Vector3f a[kSegmentCount];
  setZero(a);
  Eigen::Vector3f b[kSegmentCount];
  setZero(b);
  for (int bone = 0; bone < kBoneCount; ++bone) {
    if (!hasGlobalRotation(bone)) continue;
    if (bone >= kSegmentCount) {
      GlobalRotationOfLimbEnd(bone, q[bone]);
      continue;
    }
    Eigen::Vector3f pa = Eigen::Vector3f::Zero(), pb = Eigen::Vector3f::Zero();
    SegmentFrame(bone, q, pa, pb);
    if (bone < kSegmentCount) {
      a[bone] = pa;
      b[bone] = pb;
    }
    frameRotation(bone, pa, pb, global_[static_cast<std::size_t>(bone)]);
  }
  // The neck and the spine segments without sensors of their own follow Spine2, the head and
  // the hips.
  auto blended = [&](int bone, const Eigen::Vector3f& na, const Eigen::Vector3f& nb) {
    frameRotation(bone, normalized(na), normalized(nb), global_[static_cast<std::size_t>(bone)]);
  };
  blended(kNeck, BlendByBendAngle(a[kSpine2], a[kHead]), BlendByBendAngle(b[kSpine2], b[kHead]));
  // Each pair of weights sums to 1. The blends overwrite what the loop stored for the same bones,
  // so they must come after it.
  blended(kSpine3, a[kSpine2] * 0.95f + a[kHead] * 0.05f, b[kSpine2] * 0.95f + b[kHead] * 0.05f);
  blended(kSpine1, a[kSpine2] * 0.75f + a[kHips] * 0.25f, b[kSpine2] * 0.75f + b[kHips] * 0.25f);
  blended(kSpine, a[kHips] * 0.4f + a[kSpine2] * 0.6f, b[kHips] * 0.4f + b[kSpine2] * 0.6f);
}

void BVHDataConvert::GlobalRotationOfLimbEnd(int bone, const float q[4]) {
  const BodyModel& model = *links_.bodyModel;
  const Eigen::Vector3f& primary = model.PrimaryDirections()[static_cast<std::size_t>(bone)];
  const Eigen::Vector3f& secondary = model.SecondaryDirections()[static_cast<std::size_t>(bone)];
  // The key holds each value that can change the result for this bone. Without the face
  // quaternion, for example, a still hand would keep its old heading after SetFaceRotation.
  const float inputs[14] = {q[0],          q[1],          q[2],          q[3],
                            faceQuat_.w(), faceQuat_.x(), faceQuat_.y(), faceQuat_.z(),
                            primary.x(),   primary.y(),   primary.z(),   secondary.x(),
                            secondary.y(), secondary.z()};
  BitsMemo<14, 4>& memo = frameMemo_[static_cast<std::size_t>(bone - kSegmentCount)];
  float* global = global_[static_cast<std::size_t>(bone)];
  if (memo.Find(inputs, 0, 0, global)) return;
  const Eigen::Quaternionf r = FaceTimes(q);
  frameRotation(bone, toBvh(rotate(r, primary)), toBvh(rotate(r, secondary)), global);
  memo.Keep(inputs, 0, 0, global);
}

void BVHDataConvert::ComputeLocalRotations() {
  for (int bone = 0; bone < kBoneCount; ++bone) {
    float* local = local_[static_cast<std::size_t>(bone)];
    const float* global = global_[static_cast<std::size_t>(bone)];
    int parent = localParent(bone);
    if (bone >= kFirstPropBone) {
      const PropTracker* prop =
          links_.props != nullptr ? &links_.props[bone - kFirstPropBone] : nullptr;
      // A prop without a tracker or with sensorId 0 keeps its last local rotation.
      if (prop == nullptr || prop->sensorId == 0) continue;
      // An invalid parent bone turns the prop into a root, whose local rotation is its global one.
      parent = isValidBone(prop->parentBone) ? prop->parentBone : -1;
    }
    if (parent == -2) continue;
    if (parent == -1) {
      for (int k = 0; k < 4; ++k) local[k] = global[k];
    } else {
      // All global rotations are final by now, so a parent may have a higher bone number than its
      // child.
      toWxyz(
          conjugateProduct(fromWxyz(global), fromWxyz(global_[static_cast<std::size_t>(parent)])),
          local);
    }
  }
}

// Serves the body bones here and the fingers through Working. The rotation order is part of the
// key, so a changed channel order forces a new conversion.
void BVHDataConvert::BodyAngles(int bone, float out[3]) {
  BitsMemo<4>& memo = eulerMemo_[static_cast<std::size_t>(bone)];
  const float* q = local_[static_cast<std::size_t>(bone)];
  if (memo.Find(q, rotationOrder_, 0, out)) return;
  EulerConverter::QuatToEulerDegrees(q, rotationOrder_, out);
  memo.Keep(q, rotationOrder_, 0, out);
}

void BVHDataConvert::ComputeEulerAngles() {
  // Cleared limbs read zeros; the finger bones are read by the finger rules when they need them.
  const bool legsCleared = combinationMode_ == 0 || combinationMode_ == 1;
  const bool armsCleared = combinationMode_ == 3;
  for (int bone = 0; bone < kBoneCount; ++bone) {
    float* r = rotations_[static_cast<std::size_t>(bone)];
    // Legs are cleared as a closed range, but the arm test has no upper end and clears each bone
    // number from kRightShoulder up.
    const bool cleared = (legsCleared && inBoneRange(bone, kRightUpLeg, kLeftFoot)) ||
                         (armsCleared && bone >= kRightShoulder);
    if (cleared) {
      r[0] = r[1] = r[2] = 0;
    } else if (!isHandFingerBone(bone)) {
      BodyAngles(bone, r);
    }
  }
  // Posed flags must be set before the finger rules, which test them to skip work. The relaxed
  // pose comes last and also runs in mode 3, where it replaces the zeros of posed fingers.
  MarkPosedFingers();
  if (!armsCleared) ApplyFingerRules();
  ApplyDefaultFingerPose();
}

}  // namespace ck
