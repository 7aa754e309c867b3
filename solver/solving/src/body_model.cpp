#include "ck/solving/body_model.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <cmath>

#include "body_model_defaults.h"
#include "ck/base/euler_converter.h"
#include "ck/base/quaternion.h"

namespace ck {
namespace {

constexpr Vec3 kDown{0, 0, 1};
constexpr Vec3 kDefaultForward{0, 1, 0};
constexpr double kDegreesToRadians = 0.017453292500000002;

// Blend of the T-pose and A-pose directions when both poses are collected.
constexpr float kTPoseWeight = 3.0f;
constexpr float kAPoseWeight = 7.0f;

std::size_t at(int bone) { return static_cast<std::size_t>(bone); }

bool inRange(int bone, int first, int last) { return bone >= first && bone <= last; }

bool isFinger(int bone) { return inRange(bone, 25, 48) || inRange(bone, 56, 79); }

bool isLegBone(int bone) { return bone == 1 || bone == 2 || bone == 4 || bone == 5; }

bool isFootLikeBone(int bone) { return bone == 3 || bone == 6 || bone == 21 || bone == 22; }

Vec3 rotate(const QuaternionSample& q, const Vec3& v) { return Quaternion::Rotate(q.data(), v); }

Vec3 rotateByConjugate(const QuaternionSample& q, const Vec3& v) {
  const float c[4] = {q[0], -q[1], -q[2], -q[3]};
  return Quaternion::Rotate(c, v);
}

bool isFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Eigen::Vector3d toEigen(const Vec3& v) { return {v.x, v.y, v.z}; }

// A posture that does not bend leaves only rounding noise in its sum of cross products: below this
// mean size per frame (about 0.006 degrees of bend) the sum carries no direction.
constexpr float kNoBendPerFrame = 1e-4f;

bool hasDirection(const Vec3& sum, int frames) {
  return frames > 0 && length(sum) > kNoBendPerFrame * static_cast<float>(frames);
}

// Horizontal direction perpendicular to n, turned from n the way forward is turned from left.
Vec3 forwardFromLeftLike(const Vec3& sum) {
  const Vec3 n = normalized(sum);
  return {-n.y, n.x, 0.0f};
}

}  // namespace

BodyModel::BodyModel()
    : aPoseSampleLimit_(SampleLimit(kAPose)),
      tPoseSampleLimit_(SampleLimit(kTPose)),
      sPoseSampleLimit_(SampleLimit(kSPose)),
      pose3SampleLimit_(SampleLimit(kHeadBendPose)),
      tPoseQuaternions_(kBoneCount, SampleRing<QuaternionSample>(SampleLimit(kTPose))),
      tPoseAccelerationSamples_(kBoneCount, SampleRing<Vec3>(SampleLimit(kTPose))),
      aPoseQuaternions_(kBoneCount, SampleRing<QuaternionSample>(SampleLimit(kAPose))),
      aPoseAccelerationSamples_(kBoneCount, SampleRing<Vec3>(SampleLimit(kAPose))),
      sPoseQuaternions_(kBoneCount, SampleRing<QuaternionSample>(SampleLimit(kSPose))),
      pose3Quaternions_(kBoneCount, SampleRing<QuaternionSample>(SampleLimit(kHeadBendPose))) {
  fillDefaultThumbAngles(thumbAngles_);
  fillDefaultBoneDirections(primaryDirections_, secondaryDirections_);
  tPoseAccelerations_.fill(kDown);
  aPoseAccelerations_.fill(kDown);
  boneRotations_.fill(Eigen::Matrix3d::Identity());
}

int BodyModel::SampleLimit(int pose) {
  switch (pose) {
    case kTPose:
    case kAPose:
      return 100;
    case kSPose:
    case kHeadBendPose:
      return 200;
    default:
      return 0;
  }
}

void BodyModel::Initialize() {
  std::lock_guard<std::mutex> lock(mutex_);
  calibrated_ = 0;
  ResetSamplesLocked();
}

void BodyModel::ResetCalibrationSteps() {
  std::lock_guard<std::mutex> lock(mutex_);
  ResetSamplesLocked();
}

void BodyModel::ResetSamplesLocked() {
  for (QuaternionLists* lists :
       {&tPoseQuaternions_, &aPoseQuaternions_, &sPoseQuaternions_, &pose3Quaternions_}) {
    for (auto& ring : *lists) ring.Clear();
  }
  for (AccelerationLists* lists : {&tPoseAccelerationSamples_, &aPoseAccelerationSamples_}) {
    for (auto& ring : *lists) ring.Clear();
  }
  tPoseAccelerations_.fill(kDown);
  aPoseAccelerations_.fill(kDown);
}

void BodyModel::SetSuitType(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetSuitTypeLocked(type);
}

void BodyModel::SetSuitTypeLocked(int type) {
  Vec3 primary, secondary;
  if (type == 0) {
    primary = {0, 1, 0};
    secondary = {1, 0, 0};
  } else if (type == 1) {
    primary = {1, 0, 0};
    secondary = {0, -1, 0};
  }
  for (int bone = kFirstPropBone; bone < kBoneCount; ++bone) {
    primaryDirections_[at(bone)] = primary;
    secondaryDirections_[at(bone)] = secondary;
  }
}

void BodyModel::SetProgressDelegate(ICalibrationProgressDelegate* delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  progressDelegate_ = delegate;
}

BodyModel::QuaternionLists& BodyModel::QuaternionsOf(int pose) {
  return const_cast<QuaternionLists&>(static_cast<const BodyModel*>(this)->QuaternionsOf(pose));
}

const BodyModel::QuaternionLists& BodyModel::QuaternionsOf(int pose) const {
  switch (pose) {
    case kTPose:
      return tPoseQuaternions_;
    case kAPose:
      return aPoseQuaternions_;
    case kSPose:
      return sPoseQuaternions_;
    default:
      return pose3Quaternions_;
  }
}

BodyModel::AccelerationLists* BodyModel::AccelerationsOf(int pose) {
  return const_cast<AccelerationLists*>(static_cast<const BodyModel*>(this)->AccelerationsOf(pose));
}

const BodyModel::AccelerationLists* BodyModel::AccelerationsOf(int pose) const {
  if (pose == kTPose) return &tPoseAccelerationSamples_;
  if (pose == kAPose) return &aPoseAccelerationSamples_;
  return nullptr;
}

void BodyModel::AddPose0Samples(const float quaternions[][4], const Vec3 accelerations[]) {
  AddSamples(kTPose, quaternions, accelerations, nullptr);
}

void BodyModel::AddPose1Samples(const float quaternions[][4], const Vec3 accelerations[]) {
  AddSamples(kAPose, quaternions, accelerations, nullptr);
}

void BodyModel::AddPose0Samples(const float quaternions[][4], const float accelerations[][3]) {
  AddSamples(kTPose, quaternions, nullptr, accelerations);
}

void BodyModel::AddPose1Samples(const float quaternions[][4], const float accelerations[][3]) {
  AddSamples(kAPose, quaternions, nullptr, accelerations);
}

void BodyModel::AddPose2Samples(const float quaternions[][4]) {
  AddSamples(kSPose, quaternions, nullptr, nullptr);
}

void BodyModel::AddPose3Samples(const float quaternions[][4]) {
  AddSamples(kHeadBendPose, quaternions, nullptr, nullptr);
}

void BodyModel::AddSamples(int pose, const float quaternions[][4], const Vec3* accelerations,
                           const float (*accelerationArrays)[3]) {
  ICalibrationProgressDelegate* delegate = nullptr;
  double fraction = 0.0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calibrated_ = 0;
    QuaternionLists& lists = QuaternionsOf(pose);
    AccelerationLists* accelerationLists = AccelerationsOf(pose);
    for (int bone = 0; bone < kBoneCount; ++bone) {
      float q[4] = {quaternions[bone][0], quaternions[bone][1], quaternions[bone][2],
                    quaternions[bone][3]};
      Quaternion::Normalize(q);
      lists[at(bone)].Push({q[0], q[1], q[2], q[3]});
      if (accelerationLists != nullptr && accelerations != nullptr) {
        (*accelerationLists)[at(bone)].Push(accelerations[bone]);
      }
      if (accelerationLists != nullptr && accelerationArrays != nullptr) {
        const float* a = accelerationArrays[bone];
        (*accelerationLists)[at(bone)].Push(Vec3{a[0], a[1], a[2]});
      }
    }
    delegate = progressDelegate_;
    fraction = static_cast<double>(lists[0].Size()) / SampleLimit(pose);
  }
  // Outside the lock: the delegate completes the pose by calling back into ComputeCalibration.
  if (delegate != nullptr) delegate->OnCalibrationProgress(pose, fraction);
}

bool BodyModel::PoseCompleteLocked(int pose) const {
  if (pose < 0 || pose >= kCalibrationPoseCount) return false;
  return QuaternionsOf(pose)[at(kRightUpLeg)].Size() == SampleLimit(pose);
}

bool BodyModel::IsPoseComplete(int pose) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return PoseCompleteLocked(pose);
}

int BodyModel::QuaternionSampleCount(int pose, int bone) const {
  if (pose < 0 || pose >= kCalibrationPoseCount || !isValidBone(bone)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return QuaternionsOf(pose)[at(bone)].Size();
}

int BodyModel::AccelerationSampleCount(int pose, int bone) const {
  if (pose < 0 || pose >= kCalibrationPoseCount || !isValidBone(bone)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const AccelerationLists* lists = AccelerationsOf(pose);
  return lists != nullptr ? (*lists)[at(bone)].Size() : 0;
}

QuaternionSample BodyModel::QuaternionSampleAt(int pose, int bone, int k) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return QuaternionsOf(pose)[at(bone)].At(k);
}

Vec3 BodyModel::AccelerationSampleAt(int pose, int bone, int k) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const AccelerationLists* lists = AccelerationsOf(pose);
  return lists != nullptr ? (*lists)[at(bone)].At(k) : Vec3{};
}

void BodyModel::AppendQuaternionSample(int pose, int bone, const float q[4]) {
  if (pose < 0 || pose >= kCalibrationPoseCount || !isValidBone(bone)) return;
  float n[4] = {q[0], q[1], q[2], q[3]};
  Quaternion::Normalize(n);
  std::lock_guard<std::mutex> lock(mutex_);
  QuaternionsOf(pose)[at(bone)].Push({n[0], n[1], n[2], n[3]});
}

void BodyModel::AppendAccelerationSample(int pose, int bone, const Vec3& acceleration) {
  if (!isValidBone(bone)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  AccelerationLists* lists = AccelerationsOf(pose);
  if (lists != nullptr) (*lists)[at(bone)].Push(acceleration);
}

QuaternionSample BodyModel::MeanQuaternion(int pose, int bone) const {
  const SampleRing<QuaternionSample>& ring = QuaternionsOf(pose)[at(bone)];
  double sum[4] = {0, 0, 0, 0};
  for (int k = 0; k < ring.Size(); ++k) {
    for (int c = 0; c < 4; ++c) sum[c] += ring.At(k)[static_cast<std::size_t>(c)];
  }
  float q[4] = {1, 0, 0, 0};
  if (ring.Size() > 0) {
    for (int c = 0; c < 4; ++c) q[c] = static_cast<float>(sum[c] / ring.Size());
  }
  Quaternion::Normalize(q);
  return {q[0], q[1], q[2], q[3]};
}

Vec3 BodyModel::MeanAcceleration(int pose, int bone) const {
  const SampleRing<Vec3>& ring = (*AccelerationsOf(pose))[at(bone)];
  if (ring.Size() == 0) return kDown;
  double x = 0, y = 0, z = 0;
  for (int k = 0; k < ring.Size(); ++k) {
    x += ring.At(k).x;
    y += ring.At(k).y;
    z += ring.At(k).z;
  }
  const double n = ring.Size();
  return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
}

std::optional<int> BodyModel::ReferencePose() const {
  if (PoseCompleteLocked(kTPose)) return kTPose;
  if (PoseCompleteLocked(kAPose)) return kAPose;
  return std::nullopt;
}

// Each thigh against its shank: with the knees bent forward their cross product points left.
Vec3 BodyModel::SPoseEstimate() const {
  const std::optional<int> reference = ReferencePose();
  if (!reference) return kDefaultForward;
  constexpr int kLegs[4] = {1, 2, 4, 5};
  Vec3 boneDown[4];
  for (int j = 0; j < 4; ++j)
    boneDown[j] = rotateByConjugate(MeanQuaternion(*reference, kLegs[j]), kDown);
  Vec3 sum;
  const int frames = sPoseQuaternions_[at(kLegs[0])].Size();
  for (int k = 0; k < frames; ++k) {
    Vec3 a[4];
    for (int j = 0; j < 4; ++j) a[j] = rotate(sPoseQuaternions_[at(kLegs[j])].At(k), boneDown[j]);
    sum += cross(a[0], a[1]) + cross(a[2], a[3]);
  }
  if (!hasDirection(sum, frames)) return kDefaultForward;
  return forwardFromLeftLike(sum);
}

// The head bent forward against the upper back: Spine2's down direction crossed with the head's
// points left.
std::optional<Vec3> BodyModel::HeadBendEstimate() const {
  const std::optional<int> reference = ReferencePose();
  if (!reference) return std::nullopt;
  const Vec3 headDown = rotateByConjugate(MeanQuaternion(*reference, kHead), kDown);
  const Vec3 spineDown = rotateByConjugate(MeanQuaternion(*reference, kSpine2), kDown);
  Vec3 sum;
  const int frames = pose3Quaternions_[at(kHead)].Size();
  for (int k = 0; k < frames; ++k) {
    const Vec3 a = rotate(pose3Quaternions_[at(kHead)].At(k), headDown);
    const Vec3 b = rotate(pose3Quaternions_[at(kSpine2)].At(k), spineDown);
    sum += cross(b, a);
  }
  if (!hasDirection(sum, frames)) return std::nullopt;
  return forwardFromLeftLike(sum);
}

// The arms' A-pose down directions as they lie in the T pose point right (right arm) and left
// (left arm); their difference points right, and forward is turned from it.
std::optional<Vec3> BodyModel::ArmEstimate() const {
  auto w = [this](int bone) {
    const Vec3 aPoseDown = rotateByConjugate(MeanQuaternion(kAPose, bone), kDown);
    return rotate(MeanQuaternion(kTPose, bone), aPoseDown);
  };
  const Vec3 d = w(kRightArm) + w(kRightForeArm) - w(kLeftArm) - w(kLeftForeArm);
  const Vec3 flat{d.y, -d.x, 0.0f};
  if (length(flat) == 0.0f) return std::nullopt;
  const Vec3 estimate = normalized(flat);
  if (!isFinite(estimate)) return std::nullopt;
  return estimate;
}

void BodyModel::MergeEstimate(const Vec3& estimate) {
  if (forward_.x == kDefaultForward.x && forward_.y == kDefaultForward.y &&
      forward_.z == kDefaultForward.z) {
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
  left_ = {forward_.y, -forward_.x, 0.0f};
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
      if (isFinger(bone)) continue;
      Vec3& p = primaryDirections_[at(bone)];
      Vec3& s = secondaryDirections_[at(bone)];
      p = normalized((kTPoseWeight * p + kAPoseWeight * aPoseDirections1_[at(bone)]) * 0.1f);
      s = normalized((kTPoseWeight * s + kAPoseWeight * aPoseDirections2_[at(bone)]) * 0.1f);
    }
  }
  OrthogonalizeLocked();
  BuildBoneRotationsLocked();
  calibrated_ = 1;
}

void BodyModel::ComputeTPoseDirections() {
  const Vec3 f = forward_, l = left_;
  const Vec3 footTarget = normalized(f - Vec3{0, 0, 0.1f});
  const EulerConverter euler;
  for (int bone = 0; bone < kFirstPropBone; ++bone) {
    const QuaternionSample q = MeanQuaternion(kTPose, bone);
    Vec3 t1 = kDown;
    if (isLegBone(bone)) t1 = kDown - 0.1f * f;
    if (isFootLikeBone(bone)) t1 = f + Vec3{0, 0, 0.1f};
    if (inRange(bone, 7, 10) || inRange(bone, 29, 48)) t1 = -l;
    if (inRange(bone, 11, 14) || inRange(bone, 60, 79)) t1 = l;
    Vec3 t2 = f;  // bones 49..55 and 80..159
    if (inRange(bone, 0, 6) || inRange(bone, 15, 24)) t2 = l;
    if (inRange(bone, 7, 14)) t2 = -f;
    if (inRange(bone, 29, 48) || inRange(bone, 60, 79)) t2 = f;
    const bool rightThumb = inRange(bone, 25, 28);
    if (rightThumb || inRange(bone, 56, 59)) {
      // The thumb's mounting angles turn the frame [l' f l'xf] of its hand side.
      const Vec3 side = rightThumb ? -l : l;
      const Vec3 w = cross(side, f);
      const Vec3& angles = thumbAngles_[at(bone)];
      Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
      euler.EulerToMatrix(m, angles.x * kDegreesToRadians, angles.y * kDegreesToRadians,
                          angles.z * kDegreesToRadians, 3);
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
    if (bone == kRightFoot) rightFootTPose_ = rotateByConjugate(q, footTarget);
    if (bone == kLeftFoot) leftFootTPose_ = rotateByConjugate(q, footTarget);
    tPoseAccelerations_[at(bone)] = rotate(q, MeanAcceleration(kTPose, bone));
  }
}

void BodyModel::ComputeAPoseDirections() {
  const Vec3 f = forward_, l = left_;
  const Vec3 footTarget = normalized(f - Vec3{0, 0, 0.1f});
  for (int bone = 0; bone < kFirstPropBone; ++bone) {
    const QuaternionSample q = MeanQuaternion(kAPose, bone);
    Vec3 t1 = kDown;
    if (isLegBone(bone)) t1 = kDown - 0.017f * f;
    if (isFootLikeBone(bone)) t1 = f + Vec3{0, 0, 0.1f};
    if (bone == kRightShoulder) t1 = -l;
    if (bone == kLeftShoulder) t1 = l;
    const Vec3 t2 = inRange(bone, 7, 14) ? -f : l;
    aPoseDirections1_[at(bone)] = normalized(rotateByConjugate(q, normalized(t1)));
    aPoseDirections2_[at(bone)] = normalized(rotateByConjugate(q, t2));
    if (bone == kRightFoot) rightFootAPose_ = rotateByConjugate(q, footTarget);
    if (bone == kLeftFoot) leftFootAPose_ = rotateByConjugate(q, footTarget);
    aPoseAccelerations_[at(bone)] = rotate(q, MeanAcceleration(kAPose, bone));
  }
}

void BodyModel::OrthogonalizeBoneDirections() {
  std::lock_guard<std::mutex> lock(mutex_);
  OrthogonalizeLocked();
}

void BodyModel::OrthogonalizeLocked() {
  // normalized() leaves a zero row zero: bones without directions stay without.
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const Vec3& p = primaryDirections_[at(bone)];
    Vec3& s = secondaryDirections_[at(bone)];
    s = normalized(cross(cross(p, s), p));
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
    } else if (inRange(bone, 7, 10)) {
      target << -l, -f, up;
    } else if (inRange(bone, 11, 14)) {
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
  const Vec3 f = forward_;
  const float ka = static_cast<float>(a * kDegreesToRadians);
  const float kb = static_cast<float>(b * kDegreesToRadians);
  const Vec3 tilted = normalized(kDown - ka * f + kb * Vec3{f.y, -f.x, 0.0f});
  for (int bone : {1, 2, 4, 5}) {
    const Eigen::Vector3d r = boneRotations_[at(bone)] * toEigen(tilted);
    primaryDirections_[at(bone)] = normalized(
        Vec3{static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.z())});
  }
  OrthogonalizeLocked();
  return true;
}

void BodyModel::GetPitchAndRoll(double* pitch, double* roll) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pitch != nullptr) *pitch = rotateModelAngles_[0];
  if (roll != nullptr) *roll = rotateModelAngles_[1];
}

BodyCalibration BodyModel::Calibration() const {
  std::lock_guard<std::mutex> lock(mutex_);
  BodyCalibration c;
  c.forward = forward_;
  c.left = left_;
  c.primaryDirections = primaryDirections_;
  c.secondaryDirections = secondaryDirections_;
  c.tPoseAccelerations = tPoseAccelerations_;
  return c;
}

void BodyModel::SetCalibration(const BodyCalibration& c) {
  std::lock_guard<std::mutex> lock(mutex_);
  forward_ = c.forward;
  left_ = c.left;
  primaryDirections_ = c.primaryDirections;
  secondaryDirections_ = c.secondaryDirections;
  tPoseAccelerations_ = c.tPoseAccelerations;
  BuildBoneRotationsLocked();
  calibrated_ = 1;
}

void BodyModel::SetForward(const Vec3& forward) {
  std::lock_guard<std::mutex> lock(mutex_);
  forward_ = forward;
  left_ = {forward.y, -forward.x, 0.0f};
}

void BodyModel::SetBoneDirections(int bone, const Vec3& primary, const Vec3& secondary) {
  if (!isValidBone(bone)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  primaryDirections_[at(bone)] = primary;
  secondaryDirections_[at(bone)] = secondary;
}

void BodyModel::SetTPoseAcceleration(int bone, const Vec3& acceleration) {
  if (!isValidBone(bone)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  tPoseAccelerations_[at(bone)] = acceleration;
}

void BodyModel::SetCalibrated(bool calibrated) { calibrated_ = calibrated ? 1 : 0; }

}  // namespace ck
