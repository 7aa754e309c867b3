// Exports of raw recordings and their playback.
#include <cmath>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/data_play_raw.h"

using namespace ck;

namespace {

// The playback of a pre-calculated recording in running mode 1; null with error 30 or 31.
DataPlayRaw* readyPlayback() {
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return nullptr;
  if (manager->RunningMode() != 1) {
    setLastError(kErrRunningMode);
    return nullptr;
  }
  if (!manager->Playback().IsPreCalculated()) {
    setLastError(kErrNoRawFile);
    return nullptr;
  }
  return &manager->Playback();
}

}  // namespace

extern "C" {

// Opening, pre-calculating and closing stop or start the playback thread, which they join
// outside the frame road lock: they hold no export hold, DataPlayRaw takes the lock itself.
CKLIB_API int CkOpenRawDataFile(const char* path) try {
  clearLastError();
  if (refusedWherePlaybackRuns()) return 0;
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return 0;
  if (manager->RunningMode() != 1) {
    setLastError(kErrRunningModeFailed);
    return 0;
  }
  // Any open recording is closed by the open (unless the new one cannot be held in memory).
  if (manager->Playback().Open(path) == 0) return 0;
  const ExportHold hold;
  return manager->AvatarCount();
} catch (...) {
  return failedWith(0);
}

CKLIB_API void CkCloseRawDataFile(void) try {
  clearLastError();
  if (refusedWherePlaybackRuns()) return;
  if (MultiAvatarManager* manager = requireManager()) manager->Playback().Close();
} catch (...) {
  failedByException();
}

CKLIB_API int CkPreCalculateRawFile(int useFcdFile) try {
  clearLastError();
  if (refusedWherePlaybackRuns()) return 0;
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return 0;
  // A ".fcd" file that is missing or refused leaves error 19 without failing the call.
  return manager->Playback().PreCalculate(useFcdFile);
} catch (...) {
  return failedWith(0);
}

CKLIB_API int CkRawDataPlayStart(void) try {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  playback->Play();
  return static_cast<int>(playback->TotalFrames());
} catch (...) {
  return failedByException();
}

CKLIB_API int CkRawDataPlayPause(void) try {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  return playback->Pause();
} catch (...) {
  return failedByException();
}

CKLIB_API int CkRawDataPlayStop(void) try {
  clearLastError();
  if (refusedInsideFrame()) return kErrRunningMode;
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  playback->Pause();
  playback->SetPlayingPosition(0);
  return 0;
} catch (...) {
  return failedByException();
}

CKLIB_API int CkRawDataPlaySetSpeed(float speed) try {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  // A speed that is no number has no pace: refused, the pace stays.
  if (!std::isfinite(speed)) return setLastError(kErrNullParameter);
  // Speed 0 is reported, still stored, and leaves the pace as it was.
  if (speed == 0.0f) setLastError(kErrNullParameter);
  playback->SetSpeed(speed);
  return lastErrorCode();
} catch (...) {
  return failedByException();
}

CKLIB_API int CkRawDataPlaySetPlayingPosition(int frame) try {
  clearLastError();
  if (refusedInsideFrame()) return 0;
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return 0;
  if (frame < 0 || static_cast<unsigned>(frame) >= playback->TotalFrames()) {
    setLastError(kErrIndexOutOfRange);
    return 0;
  }
  return playback->SetPlayingPosition(static_cast<unsigned>(frame));
} catch (...) {
  return failedWith(0);
}

CKLIB_API int CkRawDataPlayGetPlayingPosition(void) try {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  return playback != nullptr ? static_cast<int>(playback->GetPlayingPosition()) : 0;
} catch (...) {
  return failedWith(0);
}

CKLIB_API int CkRawDataPlayGetTotalFrames(void) try {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  return playback != nullptr ? static_cast<int>(playback->GetTotalFrames()) : 0;
} catch (...) {
  return failedWith(0);
}

CKLIB_API int CkRawDataPlaySetToNext(void) try {
  clearLastError();
  if (refusedInsideFrame()) return 0;
  DataPlayRaw* playback = readyPlayback();
  return playback != nullptr ? static_cast<int>(playback->StepNext()) : 0;
} catch (...) {
  return failedWith(0);
}

CKLIB_API int CkRawDataPlaySetToPrev(void) try {
  clearLastError();
  if (refusedInsideFrame()) return 0;
  DataPlayRaw* playback = readyPlayback();
  return playback != nullptr ? static_cast<int>(playback->StepPrevious()) : 0;
} catch (...) {
  return failedWith(0);
}

CKLIB_API int CkRawDataEnableReversePlay(int flag) try {
  clearLastError();
  if (refusedInsideFrame()) return kErrRunningMode;
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  playback->EnableReversePlay(flag);
  return 0;
} catch (...) {
  return failedByException();
}

CKLIB_API void CkRegisterRawDataPlayingProgressHandle(void* userData,
                                                      ProgressCallback callback) try {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) {
    manager->Playback().SetPlayingProgressCallback(userData, callback);
  }
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterRawFileLoadingProgressHandle(void* userData,
                                                      ProgressCallback callback) try {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) {
    manager->Playback().SetLoadingProgressCallback(userData, callback);
  }
} catch (...) {
  failedByException();
}

}  // extern "C"
