// Exports of the pose calibration.
#include "CkLib.h"
#include "api/library_frame.h"
#include "core/avatar.h"

using namespace ck;

extern "C" {

CKLIB_API int CkCanCalibratePose(int avatar, int pose) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return 0;
  if (pose < 0 || pose >= kCalibrationPoseCount) {
    setLastError(kErrUnknownType);
    setLastError(kErrCalibrationPose);
    return 0;
  }
  if (!bindingAllowsPose(a->Binding(), pose, a->CombinationMode())) {
    setLastError(kErrCalibrationPose);
    return 0;
  }
  return 1;
}

CKLIB_API int CkCalibrateAvatar(int avatar, int pose) {
  clearLastError();
  if (pose >= kCalibrationPoseCount) {
    setLastError(kErrUnknownType);
    return 0;
  }
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return 0;
  return a->StartPoseCalibration(pose);
}

CKLIB_API int CkResetCalibrationSteps(int avatar) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  a->ResetCalibrationSteps();
  return 0;
}

}  // extern "C"
