// Pose calibration: parsed frames feed the body model until the pose has its samples.
#include "ck/session/avatar_calibration.h"

#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {

// The body model belongs to this object. Registering as its progress delegate closes the loop:
// samples go in through CollectPoseSamples and progress comes back through OnCalibrationProgress.
AvatarCalibration::AvatarCalibration(Avatar& avatar, MultiAvatarManager& manager)
    : avatar_(avatar), manager_(manager), bodyModel_(std::make_unique<BodyModel>()) {
  bodyModel_->Initialize();
  bodyModel_->SetSuitType(manager_.SensorSuitType());
  bodyModel_->SetProgressDelegate(this);
}

AvatarCalibration::~AvatarCalibration() = default;

// A pose out of range, or one the sensor binding does not allow in the current combination mode,
// is refused and leaves a running calibration as it was.
int AvatarCalibration::StartPoseCalibration(int pose) {
  if (pose < 0 || pose >= kCalibrationPoseCount ||
      !bindingAllowsPose(avatar_.Input().Binding(), pose, avatar_.Settings().CombinationMode())) {
    return kErrCalibrationPose;
  }
  // The pose is stored before the flag. CollectPoseSamples tests the flag first, so a parser
  // thread that sees it set also finds the new pose.
  calibrationPose_ = pose;
  calibrating_ = 1;
  return 0;
}

// Returns true when calibration has taken the frame, which tells AvatarInput::OnRawPackParsed not
// to solve it.
bool AvatarCalibration::CollectPoseSamples(const float (*quaternions)[4],
                                           const float (*accelerations)[3]) {
  if (calibrating_.load() == 0) return false;
  switch (calibrationPose_.load()) {
    case 0:
      bodyModel_->AddPose0Samples(quaternions, accelerations);
      break;
    case 1:
      bodyModel_->AddPose1Samples(quaternions, accelerations);
      break;
    case 2:
      // Poses 2 and 3 work from orientations alone, so the accelerations are not passed on.
      bodyModel_->AddPose2Samples(quaternions);
      break;
    case 3:
      bodyModel_->AddPose3Samples(quaternions);
      break;
    default:
      break;
  }
  return true;
}

void AvatarCalibration::OnCalibrationProgress(int pose, double fraction) {
  // The flag test makes the closing work run once: a further report of a full fraction finds it
  // cleared and just reaches the callback.
  if (fraction >= 1.0 && calibrating_.load() != 0) {
    // One bit per pose: finishing pose 2 sets bit 2, value 4, and keeps the bits of poses done
    // earlier.
    calibratedSteps_ |= 1u << calibrationPose_.load();
    AvatarSolving& solving = avatar_.Solving();
    solving.ResetFootLock();
    // The order matters: the result has to be computed before the solver can take it over, and the
    // output format is rebuilt after the solver has it.
    bodyModel_->ComputeCalibration();
    solving.ApplyCalibration();
    avatar_.Outputs().RebuildCurrentFormat();
    const BodyCalibration calibration = bodyModel_->Calibration();
    SetCalibrationReference(calibration.primaryDirections.data(),
                            calibration.secondaryDirections.data());
    SaveCalibrationFile();
    // Cleared last, so that frames parsed during the steps above still count as calibration frames
    // and are not solved.
    calibrating_ = 0;
  }
  const CallbackPair<CalibrationProgressCallback>& callback =
      manager_.Callbacks().calibrationProgress;
  if (callback) {
    callback.function(callback.userData, avatar_.Index(), pose, static_cast<float>(fraction));
  }
}

void AvatarCalibration::ResetCalibrationSteps() {
  avatar_.Solving().ClearIntegralState();
  // Keeps live solves out while the body model loses its steps, since OnRawPackParsed solves under
  // the same hold.
  const RoadHold frames(manager_);
  bodyModel_->ResetCalibrationSteps();
  bodyModel_->SetSuitType(manager_.SensorSuitType());
  calibratedSteps_ = 0;
}

bool AvatarCalibration::IsCalibrationStepDone(int pose) const {
  // The range test comes first because it keeps the shift count valid. An unknown pose simply
  // reads as not done.
  return pose >= 0 && pose < kCalibrationPoseCount && (calibratedSteps_ & (1u << pose)) != 0;
}

void AvatarCalibration::SetSuitType(int type) { bodyModel_->SetSuitType(type); }

void AvatarCalibration::GetPitchAndRoll(double* pitch, double* roll) const {
  bodyModel_->GetPitchAndRoll(pitch, roll);
}

void AvatarCalibration::RotateModel(double a, double b) { bodyModel_->RotateModel(a, b); }

}  // namespace ck
