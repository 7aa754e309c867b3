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
  // A pose number within range can still be refused, because the avatar's binding and combination
  // mode decide which poses it can do.
  if (!bindingAllowsPose(a->Binding(), pose, a->CombinationMode())) {
    setLastError(kErrCalibrationPose);
    return 0;
  }
  return 1;
}

CKLIB_API int CkCalibrateAvatar(int avatar, int pose) {
  clearLastError();
  // The pose is tested before the avatar, so a number that is too high gives kErrUnknownType
  // whether or not the avatar exists.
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

CKLIB_API int CkCalibrateAllAvatars(int pose) {
  clearLastError();
  // The highest pose accepted for all avatars at once is kHeadBendPose, a separate limit from the
  // kCalibrationPoseCount test in CkCalibrateAvatar.
  if (pose > kHeadBendPose) {
    setLastError(kErrUnknownType);
    return 0;
  }
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return 0;
  int result = 0;
  // Each call clears the last error and overwrites result, so both describe the last avatar when
  // the loop ends. With no avatars the result stays 0.
  for (int i = 0; i < manager->AvatarCount(); ++i) result = CkCalibrateAvatar(i, pose);
  return result;
}

CKLIB_API int CkLoadCalibrationData(int avatar) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  return a->LoadCalibrationFile();
}

CKLIB_API int CkGetCalibrationData(int avatar, CalibrationData* out) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (out == nullptr) return setLastError(kErrInvalidPointer);
  a->FillCalibrationRecord(out);
  return 0;
}

// The error is cleared first because the final return hands back whatever code is set by then; a
// code left from an earlier call would look like a failure of this one.
CKLIB_API int CkSetCalibrationData(int avatar, const CalibrationData* in) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (in == nullptr) return setLastError(kErrInvalidPointer);
  a->ApplyCalibrationRecord(*in);
  // 0, or the code of a name that was too long to take (the rest of the record still applies).
  return lastErrorCode();
}

CKLIB_API void CkRotateModel(int avatar, float a, float b) {
  clearLastError();
  if (Avatar* av = requireAvatar(avatar)) av->RotateModel(a, b);
}

}  // extern "C"
