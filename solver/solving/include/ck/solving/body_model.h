// How each sensor sits on its bone: per-bone sensor-frame directions, the body's forward and left
// directions and the pose calibration that measures them from the standard postures.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include <Eigen/Core>

#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"

namespace ck {

// Calibration postures, numbered as the C interface numbers them.
enum CalibrationPose : int {
  kTPose = 0,         // arms stretched sideways
  kAPose = 1,         // standing, arms down
  kSPose = 2,         // both knees bent
  kHeadBendPose = 3,  // head bent against the upper back
};
constexpr int kCalibrationPoseCount = 4;

// Told after every calibration sample frame; fraction >= 1 means the pose has all its samples.
class ICalibrationProgressDelegate {
 public:
  virtual void OnCalibrationProgress(int pose, double fraction) = 0;

 protected:
  ~ICalibrationProgressDelegate() = default;
};

// A first-in first-out list of at most `capacity` samples whose storage is reserved once, so that
// collecting samples on the data thread never allocates.
template <typename T>
class SampleRing {
 public:
  explicit SampleRing(int capacity) : items_(static_cast<std::size_t>(capacity)) {}

  int Size() const { return size_; }
  int Capacity() const { return static_cast<int>(items_.size()); }
  void Clear() { head_ = size_ = 0; }
  // Appends; when full the oldest sample makes room.
  void Push(const T& item) {
    const int cap = Capacity();
    items_[static_cast<std::size_t>((head_ + size_) % cap)] = item;
    if (size_ < cap) {
      ++size_;
    } else {
      head_ = (head_ + 1) % cap;
    }
  }
  // k = 0 is the oldest sample held.
  const T& At(int k) const { return items_[static_cast<std::size_t>((head_ + k) % Capacity())]; }

 private:
  std::vector<T> items_;
  int head_ = 0;
  int size_ = 0;
};

using BoneVectors = std::array<Eigen::Vector3f, kBoneCount>;
using QuaternionSample = std::array<float, 4>;  // w, x, y, z

// The calibration results that travel in and out of the model as one piece.
struct BodyCalibration {
  Eigen::Vector3f forward = Eigen::Vector3f::Zero();
  Eigen::Vector3f left = Eigen::Vector3f::Zero();
  BoneVectors primaryDirections = zeroVectors<kBoneCount>();
  BoneVectors secondaryDirections = zeroVectors<kBoneCount>();
  BoneVectors tPoseAccelerations = zeroVectors<kBoneCount>();
};

class BodyModel {
 public:
  BodyModel();
  BodyModel(const BodyModel&) = delete;
  BodyModel& operator=(const BodyModel&) = delete;

  // Not calibrated, and no samples held.
  void Initialize();
  // Drops every sample and resets the pose accelerations; keeps the directions and the flag.
  void ResetCalibrationSteps();
  // The directions of the prop bones for suit type 0, 1 or another type (zero rows).
  void SetSuitType(int type);

  void SetProgressDelegate(ICalibrationProgressDelegate* delegate);

  // One parsed frame each while the pose is being calibrated: 167 quaternions {w, x, y, z} and,
  // for the T and A poses, 167 accelerations in g.
  void AddPose0Samples(const float quaternions[][4], const float accelerations[][3]);
  void AddPose1Samples(const float quaternions[][4], const float accelerations[][3]);
  void AddPose2Samples(const float quaternions[][4]);
  void AddPose3Samples(const float quaternions[][4]);

  // Recomputes forward, left, the directions, accelerations and bone rotations from every pose
  // that holds all its samples, then counts as calibrated.
  void ComputeCalibration();

  // The last two steps of every calibration; also used after loading a model from a file.
  void OrthogonalizeBoneDirections();
  void BuildBoneRotations();

  // Tilts the leg directions by a and b degrees; only acts while calibrated. Returns whether it
  // acted.
  bool RotateModel(double a, double b);
  // The two angles last given to RotateModel.
  void GetPitchAndRoll(double* pitch, double* roll) const;

  // Sample limits and the samples themselves (pose 0..3, bone 0..166, k = 0 the oldest).
  static int SampleLimit(int pose);
  bool IsPoseComplete(int pose) const;
  int QuaternionSampleCount(int pose, int bone) const;
  int AccelerationSampleCount(int pose, int bone) const;  // 0 for poses 2 and 3
  QuaternionSample QuaternionSampleAt(int pose, int bone, int k) const;
  Eigen::Vector3f AccelerationSampleAt(int pose, int bone, int k) const;
  // Appends stored samples (a recording's) to a pose's lists; the quaternion is normalised.
  void AppendQuaternionSample(int pose, int bone, const float q[4]);
  void AppendAccelerationSample(int pose, int bone, const Eigen::Vector3f& acceleration);

  // A consistent copy of the results, and their wholesale replacement: the rotations are rebuilt
  // and the model counts as calibrated.
  BodyCalibration Calibration() const;
  void SetCalibration(const BodyCalibration& calibration);

  // Single-field setters for loaders that restore a stored model piece by piece.
  void SetForward(const Eigen::Vector3f& forward);  // left follows as forward x down
  void SetBoneDirections(int bone, const Eigen::Vector3f& primary,
                         const Eigen::Vector3f& secondary);
  void SetTPoseAcceleration(int bone, const Eigen::Vector3f& acceleration);
  void SetCalibrated(bool calibrated);

  // Readers for the data thread. Calibration writes happen under Lock(); a reader on another
  // thread that needs several fields to agree holds it while reading.
  std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(mutex_); }
  bool IsCalibrated() const { return calibrated_ != 0; }
  Eigen::Vector3f Forward() const { return forward_; }
  Eigen::Vector3f Left() const { return left_; }
  const BoneVectors& PrimaryDirections() const { return primaryDirections_; }
  const BoneVectors& SecondaryDirections() const { return secondaryDirections_; }
  const BoneVectors& TPoseAccelerations() const { return tPoseAccelerations_; }
  // The primary directions the A pose alone measured, before any blend with the T pose.
  const BoneVectors& APoseDirections1() const { return aPoseDirections1_; }
  // Maps each bone's target directions to its sensor-frame directions.
  const Eigen::Matrix3d& BoneRotation(int bone) const {
    return boneRotations_[static_cast<std::size_t>(bone)];
  }

 private:
  using QuaternionLists = std::vector<SampleRing<QuaternionSample>>;
  using AccelerationLists = std::vector<SampleRing<Eigen::Vector3f>>;

  // accelerations is null for the poses that keep none.
  void AddSamples(int pose, const float quaternions[][4], const float (*accelerations)[3]);
  void ResetSamplesLocked();
  void OrthogonalizeLocked();
  void BuildBoneRotationsLocked();
  void SetSuitTypeLocked(int type);

  QuaternionLists& QuaternionsOf(int pose);
  const QuaternionLists& QuaternionsOf(int pose) const;
  AccelerationLists* AccelerationsOf(int pose);
  const AccelerationLists* AccelerationsOf(int pose) const;
  bool PoseCompleteLocked(int pose) const;

  // Calibration steps; each reads forward_ and left_ as they stand.
  QuaternionSample MeanQuaternion(int pose, int bone) const;
  Eigen::Vector3f MeanAcceleration(int pose, int bone) const;
  std::optional<int> ReferencePose() const;
  Eigen::Vector3f SPoseEstimate() const;
  std::optional<Eigen::Vector3f> HeadBendEstimate() const;
  std::optional<Eigen::Vector3f> ArmEstimate() const;
  void MergeEstimate(const Eigen::Vector3f& estimate);
  void ComputeTPoseDirections();
  void ComputeAPoseDirections();

  mutable std::mutex mutex_;

  const int aPoseSampleLimit_;
  const int tPoseSampleLimit_;
  const int sPoseSampleLimit_;
  const int pose3SampleLimit_;
  double rotateModelAngles_[2] = {0.0, 0.0};
  ICalibrationProgressDelegate* progressDelegate_ = nullptr;
  BoneVectors thumbAngles_ = zeroVectors<kBoneCount>();  // degrees
  std::atomic<int> calibrated_{0};
  Eigen::Vector3f forward_{0, 1, 0};
  Eigen::Vector3f left_{1, 0, 0};
  BoneVectors primaryDirections_ = zeroVectors<kBoneCount>();
  BoneVectors secondaryDirections_ = zeroVectors<kBoneCount>();
  BoneVectors tPoseAccelerations_ = zeroVectors<kBoneCount>();
  BoneVectors aPoseDirections1_ = zeroVectors<kBoneCount>();
  BoneVectors aPoseDirections2_ = zeroVectors<kBoneCount>();
  QuaternionLists tPoseQuaternions_;
  AccelerationLists tPoseAccelerationSamples_;
  QuaternionLists aPoseQuaternions_;
  AccelerationLists aPoseAccelerationSamples_;
  QuaternionLists sPoseQuaternions_;
  QuaternionLists pose3Quaternions_;
  std::array<Eigen::Matrix3d, kBoneCount> boneRotations_;
};

}  // namespace ck
