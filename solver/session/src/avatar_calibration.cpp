// Pose calibration: parsed frames feed the body model until the pose has its samples.
#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {

int Avatar::StartPoseCalibration(int pose) {
  if (pose < 0 || pose >= kCalibrationPoseCount) {
    setLastError(kErrUnknownType);
    setLastError(kErrCalibrationPose);
    return 0;
  }
  if (!bindingAllowsPose(binding_, pose, combinationMode_.load())) {
    setLastError(kErrCalibrationPose);
    return 0;
  }
  calibrationPose_ = pose;
  calibrating_ = 1;
  return 1;
}

void Avatar::OnCalibrationProgress(int pose, double fraction) {
  if (fraction >= 1.0 && calibrating_.load() != 0) {
    calibratedSteps_ |= 1u << calibrationPose_.load();
    footLock_->Reset();
    bodyModel_->ComputeCalibration();
    solver_->ApplyCalibration();
    SetBvhFormat(withDisplacement_, rotationOrder_);
    const BodyCalibration calibration = bodyModel_->Calibration();
    SetCalibrationReference(calibration.primaryDirections.data(),
                            calibration.secondaryDirections.data());
    SaveCalibrationFile();
    calibrating_ = 0;
  }
  const CallbackPair<CalibrationProgressCallback>& callback =
      manager_.Callbacks().calibrationProgress;
  if (callback) callback.function(callback.userData, index_, pose, static_cast<float>(fraction));
}

void Avatar::ResetCalibrationSteps() {
  solver_->ClearIntegralState();
  const RoadHold frames(manager_);
  bodyModel_->ResetCalibrationSteps();
  bodyModel_->SetSuitType(manager_.SensorSuitType());
  calibratedSteps_ = 0;
}

bool Avatar::IsCalibrationStepDone(int pose) const {
  return pose >= 0 && pose < kCalibrationPoseCount && (calibratedSteps_ & (1u << pose)) != 0;
}

}  // namespace ck
