// The body model's calibration: the estimates of forward from the postures, the T-pose and
// A-pose bone directions, their blend, the bone rotations and turning the model.
#include <Eigen/Geometry>
#include <Eigen/LU>
#include <cmath>

#include "ck/base/angles.h"
#include "ck/base/bone_topology.h"
#include "ck/base/euler_converter.h"
#include "ck/base/quaternion.h"
#include "ck/solving/body_model.h"

namespace ck {
namespace {

const Eigen::Vector3f kDown{0, 0, 1};
const Eigen::Vector3f kDefaultForward{0, 1, 0};

// Blend of the T-pose and A-pose directions when both poses are collected.
constexpr float kTPoseWeight = 3.0f;
constexpr float kAPoseWeight = 7.0f;

std::size_t at(int bone) { return static_cast<std::size_t>(bone); }

bool isLegBone(int bone) {
  return bone == kRightUpLeg || bone == kRightLeg || bone == kLeftUpLeg || bone == kLeftLeg;
}

Eigen::Vector3f rotate(const QuaternionSample& q, const Eigen::Vector3f& v) {
  return ck::rotate(fromWxyz(q.data()), v);
}

Eigen::Vector3f rotateByConjugate(const QuaternionSample& q, const Eigen::Vector3f& v) {
  return ck::rotate(fromWxyz(q.data()).conjugate(), v);
}

bool isFinite(const Eigen::Vector3f& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

Eigen::Vector3d toEigen(const Eigen::Vector3f& v) { return {v.x(), v.y(), v.z()}; }

// A posture that does not bend leaves only rounding noise in its sum of cross products: below this
// mean size per frame (about 0.006 degrees of bend) the sum carries no direction.
constexpr float kNoBendPerFrame = 1e-4f;

bool hasDirection(const Eigen::Vector3f& sum, int frames) {
  return frames > 0 && length(sum) > kNoBendPerFrame * static_cast<float>(frames);
}

// Horizontal direction perpendicular to n, turned from n the way forward is turned from left.
Eigen::Vector3f forwardFromLeftLike(const Eigen::Vector3f& sum) {
  const Eigen::Vector3f n = normalized(sum);
  return {-n.y(), n.x(), 0.0f};
}

}  // namespace

std::optional<int> BodyModel::ReferencePose() const {
  if (PoseCompleteLocked(kTPose)) return kTPose;
  if (PoseCompleteLocked(kAPose)) return kAPose;
  return std::nullopt;
}

// Each thigh against its shank: with the knees bent forward their cross product points left.
Eigen::Vector3f BodyModel::SPoseEstimate() const {
  const std::optional<int> reference = ReferencePose();
  if (!reference) return kDefaultForward;
  constexpr int kLegs[4] = {1, 2, 4, 5};
  Eigen::Vector3f boneDown[4];
  setZero(boneDown);
  for (int j = 0; j < 4; ++j)
    boneDown[j] = rotateByConjugate(MeanQuaternion(*reference, kLegs[j]), kDown);
  Eigen::Vector3f sum = Eigen::Vector3f::Zero();
  const int frames = sPoseQuaternions_[at(kLegs[0])].Size();
  for (int k = 0; k < frames; ++k) {
    Eigen::Vector3f a[4];
    setZero(a);
    for (int j = 0; j < 4; ++j) a[j] = rotate(sPoseQuaternions_[at(kLegs[j])].At(k), boneDown[j]);
    sum += a[0].cross(a[1]) + a[2].cross(a[3]);
  }
  if (!hasDirection(sum, frames)) return kDefaultForward;
  return forwardFromLeftLike(sum);
}

// The head bent forward against the upper back: Spine2's down direction crossed with the head's
// points left.
std::optional<Eigen::Vector3f> BodyModel::HeadBendEstimate() const {
  const std::optional<int> reference = ReferencePose();
  if (!reference) return std::nullopt;
  const Eigen::Vector3f headDown = rotateByConjugate(MeanQuaternion(*reference, kHead), kDown);
  const Eigen::Vector3f spineDown = rotateByConjugate(MeanQuaternion(*reference, kSpine2), kDown);
  Eigen::Vector3f sum = Eigen::Vector3f::Zero();
  const int frames = pose3Quaternions_[at(kHead)].Size();
  for (int k = 0; k < frames; ++k) {
    const Eigen::Vector3f a = rotate(pose3Quaternions_[at(kHead)].At(k), headDown);
    const Eigen::Vector3f b = rotate(pose3Quaternions_[at(kSpine2)].At(k), spineDown);
    sum += b.cross(a);
  }
  if (!hasDirection(sum, frames)) return std::nullopt;
  return forwardFromLeftLike(sum);
}

// The arms' A-pose down directions as they lie in the T pose point right (right arm) and left
// (left arm); their difference points right, and forward is turned from it.
std::optional<Eigen::Vector3f> BodyModel::ArmEstimate() const {
  auto w = [this](int bone) {
    const Eigen::Vector3f aPoseDown = rotateByConjugate(MeanQuaternion(kAPose, bone), kDown);
    return rotate(MeanQuaternion(kTPose, bone), aPoseDown);
  };
  const Eigen::Vector3f d = w(kRightArm) + w(kRightForeArm) - w(kLeftArm) - w(kLeftForeArm);
  const Eigen::Vector3f flat{d.y(), -d.x(), 0.0f};
  if (length(flat) == 0.0f) return std::nullopt;
  const Eigen::Vector3f estimate = normalized(flat);
  if (!isFinite(estimate)) return std::nullopt;
  return estimate;
}

void BodyModel::MergeEstimate(const Eigen::Vector3f& estimate) {
  if (forward_.x() == kDefaultForward.x() && forward_.y() == kDefaultForward.y() &&
      forward_.z() == kDefaultForward.z()) {
    forward_ = estimate;
  } else {
    forward_ = normalized(forward_ + estimate);
  }
}

void BodyModel::ComputeCalibration() {
  std::lock_guard<std::mutex> lock(mutex_);
  calibrated_ = 0;
  forward_ = kDefaultForward;
  left_ = {1, 0, 0};
  const bool tPose = PoseCompleteLocked(kTPose);
  const bool aPose = PoseCompleteLocked(kAPose);
  if (PoseCompleteLocked(kSPose)) forward_ = SPoseEstimate();
  // An estimate without a direction is left out rather than averaged in as the default.
  if (PoseCompleteLocked(kHeadBendPose)) {
    if (const auto e = HeadBendEstimate()) MergeEstimate(*e);
  }
  if (tPose && aPose) {
    if (const auto e = ArmEstimate()) MergeEstimate(*e);
  }
  left_ = {forward_.y(), -forward_.x(), 0.0f};
  if (tPose) ComputeTPoseDirections();
  if (aPose) {
    ComputeAPoseDirections();
    if (!tPose) {
      for (int bone = 0; bone < kFirstPropBone; ++bone) {
        primaryDirections_[at(bone)] = aPoseDirections1_[at(bone)];
        secondaryDirections_[at(bone)] = aPoseDirections2_[at(bone)];
      }
    }
  }
  if (tPose && aPose) {
    for (int bone = 0; bone < kFirstPropBone; ++bone) {
      if (isHandFingerBone(bone)) continue;
      Eigen::Vector3f& p = primaryDirections_[at(bone)];
      Eigen::Vector3f& s = secondaryDirections_[at(bone)];
      p = normalized((kTPoseWeight * p + kAPoseWeight * aPoseDirections1_[at(bone)]) * 0.1f);
      s = normalized((kTPoseWeight * s + kAPoseWeight * aPoseDirections2_[at(bone)]) * 0.1f);
    }
  }
  OrthogonalizeLocked();
  BuildBoneRotationsLocked();
  calibrated_ = 1;
}

void BodyModel::ComputeTPoseDirections() {
  const Eigen::Vector3f f = forward_, l = left_;
  const EulerConverter euler;
  for (int bone = 0; bone < kFirstPropBone; ++bone) {
    const QuaternionSample q = MeanQuaternion(kTPose, bone);
    Eigen::Vector3f t1 = kDown;
    if (isLegBone(bone)) t1 = kDown - 0.1f * f;
    if (isFootLikeBone(bone)) t1 = f + Eigen::Vector3f{0, 0, 0.1f};
    if (isRightArmBone(bone) || isRightFingerButThumbBone(bone)) t1 = -l;
    if (isLeftArmBone(bone) || isLeftFingerButThumbBone(bone)) t1 = l;
    Eigen::Vector3f t2 = f;  // bones 49..55 and 80..159
    if (isHipsOrLegBone(bone) || isTrunkOrReservedBone(bone)) t2 = l;
    if (isArmBone(bone)) t2 = -f;
    if (isFingerButThumbBone(bone)) t2 = f;
    const bool rightThumb = isRightThumbBone(bone);
    if (isThumbBone(bone)) {
      // The thumb's mounting angles turn the frame [l' f l'xf] of its hand side.
      const Eigen::Vector3f side = rightThumb ? -l : l;
      const Eigen::Vector3f w = side.cross(f);
      const Eigen::Vector3f& angles = thumbAngles_[at(bone)];
      Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
      euler.EulerToMatrix(m, angles.x() * kRadiansPerDegreeMounting,
                          angles.y() * kRadiansPerDegreeMounting,
                          angles.z() * kRadiansPerDegreeMounting, 3);
      Eigen::Matrix3d frame;
      frame.col(0) = toEigen(side);
      frame.col(1) = toEigen(f);
      frame.col(2) = toEigen(w);
      const Eigen::Matrix3d turned = frame * m;
      t1 = {static_cast<float>(turned(0, 0)), static_cast<float>(turned(1, 0)),
            static_cast<float>(turned(2, 0))};
      t2 = {static_cast<float>(turned(0, 1)), static_cast<float>(turned(1, 1)),
            static_cast<float>(turned(2, 1))};
    }
    primaryDirections_[at(bone)] = normalized(rotateByConjugate(q, normalized(t1)));
    secondaryDirections_[at(bone)] = normalized(rotateByConjugate(q, t2));
    tPoseAccelerations_[at(bone)] = rotate(q, MeanAcceleration(kTPose, bone));
  }
}

void BodyModel::ComputeAPoseDirections() {
  const Eigen::Vector3f f = forward_, l = left_;
  for (int bone = 0; bone < kFirstPropBone; ++bone) {
    const QuaternionSample q = MeanQuaternion(kAPose, bone);
    Eigen::Vector3f t1 = kDown;
    if (isLegBone(bone)) t1 = kDown - 0.017f * f;
    if (isFootLikeBone(bone)) t1 = f + Eigen::Vector3f{0, 0, 0.1f};
    if (bone == kRightShoulder) t1 = -l;
    if (bone == kLeftShoulder) t1 = l;
    const Eigen::Vector3f t2 = isArmBone(bone) ? -f : l;
    aPoseDirections1_[at(bone)] = normalized(rotateByConjugate(q, normalized(t1)));
    aPoseDirections2_[at(bone)] = normalized(rotateByConjugate(q, t2));
  }
}

void BodyModel::OrthogonalizeBoneDirections() {
  std::lock_guard<std::mutex> lock(mutex_);
  OrthogonalizeLocked();
}

void BodyModel::OrthogonalizeLocked() {
  // normalized() leaves a zero row zero: bones without directions stay without.
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const Eigen::Vector3f& p = primaryDirections_[at(bone)];
    Eigen::Vector3f& s = secondaryDirections_[at(bone)];
    s = normalized(p.cross(s).cross(p));
  }
}

void BodyModel::BuildBoneRotations() {
  std::lock_guard<std::mutex> lock(mutex_);
  BuildBoneRotationsLocked();
}

void BodyModel::BuildBoneRotationsLocked() {
  const Eigen::Vector3d f = toEigen(forward_), l = toEigen(left_);
  const Eigen::Vector3d up(0, 0, -1), down(0, 0, 1);
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const Eigen::Vector3d p = toEigen(primaryDirections_[at(bone)]);
    const Eigen::Vector3d s = toEigen(secondaryDirections_[at(bone)]);
    Eigen::Matrix3d sensor;
    sensor.col(0) = p;
    sensor.col(1) = s;
    sensor.col(2) = p.cross(s);
    Eigen::Matrix3d target;
    if (bone == kRightFoot || bone == kLeftFoot) {
      target << f, l, up;
    } else if (isRightArmBone(bone)) {
      target << -l, -f, up;
    } else if (isLeftArmBone(bone)) {
      target << l, -f, up;
    } else {
      target << down, l, f;
    }
    const double det = target.determinant();
    // A degenerate forward (a loaded record of zeros) has no inverse; keep the sensor frame.
    boneRotations_[at(bone)] =
        det != 0.0 && std::isfinite(det) ? sensor * target.inverse() : sensor;
  }
}

bool BodyModel::RotateModel(double a, double b) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (calibrated_ == 0) return false;
  rotateModelAngles_[0] = a;
  rotateModelAngles_[1] = b;
  const Eigen::Vector3f f = forward_;
  const float ka = static_cast<float>(a * kRadiansPerDegreeMounting);
  const float kb = static_cast<float>(b * kRadiansPerDegreeMounting);
  const Eigen::Vector3f tilted =
      normalized(kDown - ka * f + kb * Eigen::Vector3f{f.y(), -f.x(), 0.0f});
  for (int bone : {1, 2, 4, 5}) {
    const Eigen::Vector3d r = boneRotations_[at(bone)] * toEigen(tilted);
    primaryDirections_[at(bone)] = normalized(Eigen::Vector3f{
        static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.z())});
  }
  OrthogonalizeLocked();
  return true;
}

void BodyModel::GetPitchAndRoll(double* pitch, double* roll) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pitch != nullptr) *pitch = rotateModelAngles_[0];
  if (roll != nullptr) *roll = rotateModelAngles_[1];
}

}  // namespace ck
