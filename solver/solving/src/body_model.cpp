// The body model's samples: set-up, the pose sample rings and their means, and the calibration
// record in and out. The directions computed from the samples are in body_model_calibration.cpp.
#include "ck/solving/body_model.h"

#include <cmath>

#include "body_model_defaults.h"
#include "ck/base/quaternion.h"

namespace ck {
namespace {

// The z axis points down in this frame. The vector also stands in for an acceleration mean that
// has no samples.
const Eigen::Vector3f kDown{0, 0, 1};

std::size_t at(int bone) { return static_cast<std::size_t>(bone); }

}  // namespace

// Each pose gets one ring per bone, created with the size from SampleLimit. PoseCompleteLocked
// compares against the same number, so ring size and completion count have to stay tied to that
// one function. Acceleration rings exist for the T pose and the A pose alone.
BodyModel::BodyModel()
    : aPoseSampleLimit_(SampleLimit(kAPose)),
      tPoseSampleLimit_(SampleLimit(kTPose)),
      sPoseSampleLimit_(SampleLimit(kSPose)),
      pose3SampleLimit_(SampleLimit(kHeadBendPose)),
      tPoseQuaternions_(kBoneCount, SampleRing<QuaternionSample>(SampleLimit(kTPose))),
      tPoseAccelerationSamples_(kBoneCount, SampleRing<Eigen::Vector3f>(SampleLimit(kTPose))),
      aPoseQuaternions_(kBoneCount, SampleRing<QuaternionSample>(SampleLimit(kAPose))),
      aPoseAccelerationSamples_(kBoneCount, SampleRing<Eigen::Vector3f>(SampleLimit(kAPose))),
      sPoseQuaternions_(kBoneCount, SampleRing<QuaternionSample>(SampleLimit(kSPose))),
      pose3Quaternions_(kBoneCount, SampleRing<QuaternionSample>(SampleLimit(kHeadBendPose))) {
  fillDefaultThumbAngles(thumbAngles_);
  fillDefaultBoneDirections(primaryDirections_, secondaryDirections_);
  tPoseAccelerations_.fill(kDown);
  boneRotations_.fill(Eigen::Matrix3d::Identity());
}

// Number of frames that completes a pose. AddSamples divides by this value, so a new pose needs
// its own case here before samples are added for it.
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

// Clears the calibrated flag as well as the samples. The bone directions, forward and left keep
// their values.
void BodyModel::Initialize() {
  std::lock_guard<std::mutex> lock(mutex_);
  calibrated_ = 0;
  ResetSamplesLocked();
}

// Unlike Initialize, this leaves calibrated_ alone, so a calibration already computed or loaded
// stays marked as valid while its samples are dropped.
void BodyModel::ResetCalibrationSteps() {
  std::lock_guard<std::mutex> lock(mutex_);
  ResetSamplesLocked();
}

// The caller holds mutex_. It is a plain std::mutex that must not be locked twice by one thread,
// which is why the public methods lock and the Locked ones do not.
void BodyModel::ResetSamplesLocked() {
  for (QuaternionLists* lists :
       {&tPoseQuaternions_, &aPoseQuaternions_, &sPoseQuaternions_, &pose3Quaternions_}) {
    for (auto& ring : *lists) ring.Clear();
  }
  for (AccelerationLists* lists : {&tPoseAccelerationSamples_, &aPoseAccelerationSamples_}) {
    for (auto& ring : *lists) ring.Clear();
  }
  tPoseAccelerations_.fill(kDown);
}

void BodyModel::SetSuitType(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetSuitTypeLocked(type);
}

// Sets the prop bones from kFirstPropBone upwards and leaves the body bones untouched. A type
// other than 0 or 1 gives them zero vectors, meaning no direction. The caller holds mutex_.
void BodyModel::SetSuitTypeLocked(int type) {
  Eigen::Vector3f primary = Eigen::Vector3f::Zero(), secondary = Eigen::Vector3f::Zero();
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

// Reuses the const overload so that the choice of rings is written once. Casting the const away is
// legal because this overload runs on a non-const object.
BodyModel::QuaternionLists& BodyModel::QuaternionsOf(int pose) {
  return const_cast<QuaternionLists&>(static_cast<const BodyModel*>(this)->QuaternionsOf(pose));
}

// Any value besides the first three poses ends up at the pose 3 rings, so a pose number from
// outside has to be range-checked before the call.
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

// Null means that the pose keeps no accelerations, as with the S pose and the head bend.
const BodyModel::AccelerationLists* BodyModel::AccelerationsOf(int pose) const {
  if (pose == kTPose) return &tPoseAccelerationSamples_;
  if (pose == kAPose) return &aPoseAccelerationSamples_;
  return nullptr;
}

void BodyModel::AddPose0Samples(const float quaternions[][4], const float accelerations[][3]) {
  AddSamples(kTPose, quaternions, accelerations);
}

void BodyModel::AddPose1Samples(const float quaternions[][4], const float accelerations[][3]) {
  AddSamples(kAPose, quaternions, accelerations);
}

void BodyModel::AddPose2Samples(const float quaternions[][4]) {
  AddSamples(kSPose, quaternions, nullptr);
}

void BodyModel::AddPose3Samples(const float quaternions[][4]) {
  AddSamples(kHeadBendPose, quaternions, nullptr);
}

// Adds one frame, a sample for each bone, to the rings of a pose. New samples make the earlier
// result outdated, so calibrated_ is cleared first. A null accelerations pointer stores the
// quaternions alone.
void BodyModel::AddSamples(int pose, const float quaternions[][4],
                           const float (*accelerations)[3]) {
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
      // Normalizing before storing gives each frame the same weight in MeanQuaternion.
      toWxyz(normalizedOrIdentity(fromWxyz(q)), q);
      lists[at(bone)].Push({q[0], q[1], q[2], q[3]});
      if (accelerationLists != nullptr && accelerations != nullptr) {
        (*accelerationLists)[at(bone)].Push(vec3(accelerations[bone]));
      }
    }
    // The pointer is copied under the lock because SetProgressDelegate may replace it from another
    // thread.
    delegate = progressDelegate_;
    // Bone 0 can speak for the others because this loop pushes to all bones together. After a
    // reset, the 50th T-pose frame reports 50 / 100 = 0.5 and the 50th S-pose frame 50 / 200 =
    // 0.25.
    fraction = static_cast<double>(lists[0].Size()) / SampleLimit(pose);
  }
  // Outside the lock: the delegate completes the pose by calling back into ComputeCalibration.
  if (delegate != nullptr) delegate->OnCalibrationProgress(pose, fraction);
}

// Judges the whole pose by the ring of kRightUpLeg. When samples are appended bone by bone, the
// pose therefore counts as complete once that bone is full, whatever the others hold. The caller
// holds mutex_.
bool BodyModel::PoseCompleteLocked(int pose) const {
  if (pose < 0 || pose >= kCalibrationPoseCount) return false;
  return QuaternionsOf(pose)[at(kRightUpLeg)].Size() == SampleLimit(pose);
}

bool BodyModel::IsPoseComplete(int pose) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return PoseCompleteLocked(pose);
}

// An unknown pose or bone gives 0, so a loop over the count simply does not run.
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

// Pose, bone and k are used as given; k has to be below QuaternionSampleCount for the same pose
// and bone.
QuaternionSample BodyModel::QuaternionSampleAt(int pose, int bone, int k) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return QuaternionsOf(pose)[at(bone)].At(k);
}

Eigen::Vector3f BodyModel::AccelerationSampleAt(int pose, int bone, int k) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const AccelerationLists* lists = AccelerationsOf(pose);
  return lists != nullptr ? (*lists)[at(bone)].At(k) : Eigen::Vector3f::Zero();
}

// Fills a single bone's ring. Unlike AddSamples it neither clears calibrated_ nor reports
// progress, so the caller has to start ComputeCalibration itself when the samples are in.
void BodyModel::AppendQuaternionSample(int pose, int bone, const float q[4]) {
  if (pose < 0 || pose >= kCalibrationPoseCount || !isValidBone(bone)) return;
  float n[4] = {q[0], q[1], q[2], q[3]};
  toWxyz(normalizedOrIdentity(fromWxyz(n)), n);
  std::lock_guard<std::mutex> lock(mutex_);
  QuaternionsOf(pose)[at(bone)].Push({n[0], n[1], n[2], n[3]});
}

// The pose needs no range check here: AccelerationsOf returns null for poses without accelerations
// and the sample is dropped.
void BodyModel::AppendAccelerationSample(int pose, int bone, const Eigen::Vector3f& acceleration) {
  if (!isValidBone(bone)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  AccelerationLists* lists = AccelerationsOf(pose);
  if (lists != nullptr) (*lists)[at(bone)].Push(acceleration);
}

// Averages the components in double and scales the result back to unit length. Samples (1, 0, 0,
// 0) and (0, 1, 0, 0) average to (0.5, 0.5, 0, 0) and become about (0.707, 0.707, 0, 0). An empty
// ring gives the identity. It takes no lock, as ComputeCalibration already holds it.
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
  toWxyz(normalizedOrIdentity(fromWxyz(q)), q);
  return {q[0], q[1], q[2], q[3]};
}

// Valid for the T pose and the A pose only, since the list pointer is dereferenced without a test.
// The mean keeps its magnitude and is not normalized. The caller holds mutex_.
Eigen::Vector3f BodyModel::MeanAcceleration(int pose, int bone) const {
  const SampleRing<Eigen::Vector3f>& ring = (*AccelerationsOf(pose))[at(bone)];
  if (ring.Size() == 0) return kDown;
  double x = 0, y = 0, z = 0;
  for (int k = 0; k < ring.Size(); ++k) {
    x += ring.At(k).x();
    y += ring.At(k).y();
    z += ring.At(k).z();
  }
  const double n = ring.Size();
  return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
}

// Copies everything under one lock so that the directions and forward belong to the same
// calibration. The bone rotations are left out because SetCalibration can rebuild them.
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
  // The rotations derive from the directions, forward and left, so they are rebuilt after all of
  // these are set and before the model is marked calibrated.
  BuildBoneRotationsLocked();
  calibrated_ = 1;
}

// Derives left by a quarter turn in the horizontal plane: forward (0, 1, 0) gives left (1, 0, 0).
// The bone rotations are not updated here; BuildBoneRotations does that.
void BodyModel::SetForward(const Eigen::Vector3f& forward) {
  std::lock_guard<std::mutex> lock(mutex_);
  forward_ = forward;
  left_ = {forward.y(), -forward.x(), 0.0f};
}

void BodyModel::SetBoneDirections(int bone, const Eigen::Vector3f& primary,
                                  const Eigen::Vector3f& secondary) {
  if (!isValidBone(bone)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  primaryDirections_[at(bone)] = primary;
  secondaryDirections_[at(bone)] = secondary;
}

void BodyModel::SetTPoseAcceleration(int bone, const Eigen::Vector3f& acceleration) {
  if (!isValidBone(bone)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  tPoseAccelerations_[at(bone)] = acceleration;
}

void BodyModel::SetCalibrated(bool calibrated) { calibrated_ = calibrated ? 1 : 0; }

}  // namespace ck
