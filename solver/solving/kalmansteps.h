// The per-avatar motion solver: one frame of bone samples in, one CalculatedFrame out.
#pragma once

#include <mutex>

#include "CkLib/ck_solver.h"
#include "core/vec3.h"
#include "solving/calculated_frame.h"
#include "solving/standard_bone_table.h"

namespace ck {

class BodyModel;
class SensorBindingTable;
class SegmentMassTable;
struct SensorScaleTable;

// Receives every solved frame.
class ICalculatedFrameHandleDelegate {
 public:
  virtual void OnCalculatedFrame(CalculatedFrame* frame) = 0;

 protected:
  ~ICalculatedFrameHandleDelegate() = default;
};

constexpr int kPartLengthCount = 23;

class Kalmansteps {
 public:
  Kalmansteps();
  virtual ~Kalmansteps();
  Kalmansteps(const Kalmansteps&) = delete;
  Kalmansteps& operator=(const Kalmansteps&) = delete;

  void SetDelegate(ICalculatedFrameHandleDelegate* delegate) { delegate_ = delegate; }
  void SetBodyModel(BodyModel* model) { bodyModel_ = model; }
  void SetScaleTable(const SensorScaleTable* table) { scaleTable_ = table; }
  void SetBindingTable(const SensorBindingTable* table) { bindingTable_ = table; }
  void SetSegmentMassTable(const SegmentMassTable* table) { massTable_ = table; }
  int Initialize();

  void SetKalmanParams(const KalmanParams& params);
  KalmanParams* GetKalmanParams() { return &params_; }
  void SetFrequency(int hz);
  void SetBodyDimensions(const BodyDimensions& dims);
  void ApplyCalibration();
  void ClearIntegralState();

  // Solves one frame and hands the result to the delegate.
  void SolveAndNotify(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                      const float (*rates)[3]);
  int SolveFrame(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                 const float (*rates)[3]);
  // Takes one frame's orientations and turns its vectors into the solver frame, without a solve.
  void SetSensorFrame(const float (*quats)[4], const float (*acc)[3], const float (*rates)[3]);

  void EnableMagneticImmune(int flag) { magneticImmune_ = flag; }
  void SetMagneticImmuneMode(int mode) { magneticImmuneMode_ = mode; }
  int MagneticImmune() const { return magneticImmune_; }
  int MagneticImmuneMode() const { return magneticImmuneMode_; }

  // The arrays behind the published frame, also used by the avatar's frames that are not solved.
  float (*Quaternions())[4] { return quaternions_; }
  float (*GlobalAccelerations())[3] { return reinterpret_cast<float(*)[3]>(globalAccelerations_); }
  float (*GlobalAngularRates())[3] { return reinterpret_cast<float(*)[3]>(globalAngularRates_); }
  double* State() { return state_; }
  double* Covariance() { return covariance_; }
  CalculatedFrame& Frame() { return frame_; }

  // Segment part lengths (metres) and the derived body sizes.
  float firstPart[kPartLengthCount] = {};
  float secondPart[kPartLengthCount] = {};
  float heelHeight = 0.06f;
  float hipWidth = 0.2f;
  float hipHeight = 0;

 private:
  ICalculatedFrameHandleDelegate* delegate_ = nullptr;
  BodyModel* bodyModel_ = nullptr;
  const SensorScaleTable* scaleTable_ = nullptr;
  const SensorBindingTable* bindingTable_ = nullptr;
  const SegmentMassTable* massTable_ = nullptr;
  std::mutex mutex_;
  KalmanParams params_{};
  int magneticImmune_ = 0;
  int magneticImmuneMode_ = 0;
  CalculatedFrame frame_;
  float input_[kBoneCount][4] = {};
  float inputAccelerations_[kBoneCount][3] = {};
  float inputAngularRates_[kBoneCount][3] = {};
  float quaternions_[kBoneCount][4] = {};
  Vec3 globalAccelerations_[kBoneCount];
  Vec3 globalAngularRates_[kBoneCount];
  double state_[kStateSize] = {};
  double covariance_[kCovarianceSide * kCovarianceSide] = {};
};

}  // namespace ck
