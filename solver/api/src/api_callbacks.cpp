// Exports that register the callbacks through which frames and samples leave the library.
#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"

using namespace ck;

extern "C" {

// Each registration hands the user pointer and the function together to one callback pair of the
// manager, under the export hold, so that a frame does not meet a new function with an old
// pointer. Without a manager nothing is stored. The post-processing call works on a single avatar
// instead and returns a code.
CKLIB_API void CkRegisterRawSensorDataCallback(void* userData, RawSensorDataCallback callback) {
  atBoundary([&] {
    const ExportHold hold;
    if (MultiAvatarManager* manager = requireManager()) {
      manager->Callbacks().rawSensorData.Set(userData, callback);
    }
  });
}

CKLIB_API void CkRegisterCalibrationProgressHandle(void* userData,
                                                   CalibrationProgressCallback callback) {
  atBoundary([&] {
    const ExportHold hold;
    if (MultiAvatarManager* manager = requireManager()) {
      manager->Callbacks().calibrationProgress.Set(userData, callback);
    }
  });
}

CKLIB_API void RegisterCalculatedNotifyCallback(void* userData, CalculatedNotifyCallback callback) {
  atBoundary([&] {
    const ExportHold hold;
    if (MultiAvatarManager* manager = requireManager()) {
      manager->Callbacks().calculatedNotify.Set(userData, callback);
    }
  });
}

// Returns 0 once the avatar is found: the frame index is passed on unchecked.
CKLIB_API int CkPostProcess(int avatar, int frameIndex) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    a->Outputs().PostProcessFrame(frameIndex);
    return 0;
  });
}

}  // extern "C"
