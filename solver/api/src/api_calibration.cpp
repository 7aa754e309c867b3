// Exports of the pose calibration.
#include <cmath>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/solving/calibration_file.h"

using namespace ck;

extern "C" {

// Lets a caller ask whether a pose can be calibrated, start a calibration for one avatar or for
// all of them, clear its steps, and move the calibration record in and out. The export hold is
// taken before anything else, and the changes themselves go through the avatar's Calibration().
// Two return conventions live side by side: the pose calls give 1 for success and 0 for refusal,
// while the reset, load, get and set calls give 0 for success or an error code.
CKLIB_API int CkCanCalibratePose(int avatar, int pose) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return 0;
    if (pose < 0 || pose >= kCalibrationPoseCount) {
      setLastError(kErrUnknownType);
      setLastError(kErrCalibrationPose);
      return 0;
    }
    if (!bindingAllowsPose(a->Input().Binding(), pose, a->Settings().CombinationMode())) {
      setLastError(kErrCalibrationPose);
      return 0;
    }
    return 1;
  });
}

CKLIB_API int CkCalibrateAvatar(int avatar, int pose) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    if (pose >= kCalibrationPoseCount) {
      setLastError(kErrUnknownType);
      return 0;
    }
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return 0;
    // Turns the convention round: a reported code of 0 becomes the 1 that callers of the pose
    // exports read as success, and any other code becomes 0.
    return reported(a->Calibration().StartPoseCalibration(pose)) == 0 ? 1 : 0;
  });
}

CKLIB_API int CkResetCalibrationSteps(int avatar) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    a->Calibration().ResetCalibrationSteps();
    return 0;
  });
}

CKLIB_API int CkCalibrateAllAvatars(int pose) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    if (pose > kHeadBendPose) {
      setLastError(kErrUnknownType);
      return 0;
    }
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return 0;
    int result = 0;
    // CkCalibrateAvatar takes the export hold again while this call still has it, so the hold must
    // allow nesting on one thread. The result is that of the highest avatar index, and 0 when
    // there are no avatars.
    for (int i = 0; i < manager->AvatarCount(); ++i) result = CkCalibrateAvatar(i, pose);
    return result;
  });
}

CKLIB_API int CkLoadCalibrationData(int avatar) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    const int status = reported(a->Calibration().LoadCalibrationFile());
    // A name too long to take is reported, but the file's calibration was applied.
    return status == kErrAvatarNameTooLong ? 0 : status;
  });
}

CKLIB_API int CkGetCalibrationData(int avatar, CalibrationData* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (out == nullptr) return setLastError(kErrInvalidPointer);
    a->Calibration().FillCalibrationRecord(out);
    return 0;
  });
}

CKLIB_API int CkSetCalibrationData(int avatar, const CalibrationData* in) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    // This test has to stay ahead of the soundness check, which dereferences the pointer.
    if (in == nullptr) return setLastError(kErrInvalidPointer);
    // The record a calibration file would be refused for is refused here, with nothing applied.
    if (!isSoundCalibrationRecord(*in)) return setLastError(kErrUnknownType);
    // 0, or the code of a name that was too long to take (the rest of the record still applies).
    return reported(a->Calibration().ApplyCalibrationRecord(*in));
  });
}

CKLIB_API void CkRotateModel(int avatar, float a, float b) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* av = requireAvatar(avatar);
    if (av == nullptr) return;
    // One NaN or infinite argument refuses the whole call, so the model is not turned by the other
    // value alone.
    if (!std::isfinite(a) || !std::isfinite(b)) {
      setLastError(kErrUnknownType);
      return;
    }
    av->Calibration().RotateModel(a, b);
  });
}

}  // extern "C"
