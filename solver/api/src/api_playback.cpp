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
CKLIB_API int CkOpenRawDataFile(const char* path) {
  return atBoundary<int>(0, [&]() -> int {
    if (refusedWherePlaybackRuns()) return 0;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return 0;
    if (manager->RunningMode() != 1) {
      setLastError(kErrRunningModeFailed);
      return 0;
    }
    // Any open recording is closed by the open (unless the new one cannot be held in memory).
    const Status opened = manager->Playback().Open(path);
    if (!opened.Ok()) {
      setLastError(opened);
      return 0;
    }
    const ExportHold hold;
    return manager->AvatarCount();
  });
}

CKLIB_API void CkCloseRawDataFile(void) {
  atBoundary([&] {
    if (refusedWherePlaybackRuns()) return;
    if (MultiAvatarManager* manager = requireManager()) manager->Playback().Close();
  });
}

CKLIB_API int CkPreCalculateRawFile(int useFcdFile) {
  return atBoundary<int>(0, [&]() -> int {
    if (refusedWherePlaybackRuns()) return 0;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return 0;
    const DataPlayRaw::PreCalculation result = manager->Playback().PreCalculate(useFcdFile);
    // A ".fcd" file that is missing or refused leaves error 19 without failing the call; its
    // load starts from a clean record.
    if (result.fcdLoad) {
      clearLastError();
      setLastError(*result.fcdLoad);
    }
    setLastError(result.failure);
    return result.total;
  });
}

CKLIB_API int CkRawDataPlayStart(void) {
  return atBoundaryWithCode([&]() -> int {
    DataPlayRaw* playback = readyPlayback();
    if (playback == nullptr) return lastErrorCode();
    playback->Play();
    return static_cast<int>(playback->TotalFrames());
  });
}

CKLIB_API int CkRawDataPlayPause(void) {
  return atBoundaryWithCode([&]() -> int {
    DataPlayRaw* playback = readyPlayback();
    if (playback == nullptr) return lastErrorCode();
    return playback->Pause();
  });
}

CKLIB_API int CkRawDataPlayStop(void) {
  return atBoundaryWithCode([&]() -> int {
    if (refusedInsideFrame()) return kErrRunningMode;
    DataPlayRaw* playback = readyPlayback();
    if (playback == nullptr) return lastErrorCode();
    playback->Pause();
    playback->SetPlayingPosition(0);
    return 0;
  });
}

CKLIB_API int CkRawDataPlaySetSpeed(float speed) {
  return atBoundaryWithCode([&]() -> int {
    DataPlayRaw* playback = readyPlayback();
    if (playback == nullptr) return lastErrorCode();
    // A speed that is no number has no pace: refused, the pace stays.
    if (!std::isfinite(speed)) return setLastError(kErrNullParameter);
    // Speed 0 is reported, still stored, and leaves the pace as it was.
    if (speed == 0.0f) setLastError(kErrNullParameter);
    playback->SetSpeed(speed);
    return lastErrorCode();
  });
}

CKLIB_API int CkRawDataPlaySetPlayingPosition(int frame) {
  return atBoundary<int>(0, [&]() -> int {
    if (refusedInsideFrame()) return 0;
    DataPlayRaw* playback = readyPlayback();
    if (playback == nullptr) return 0;
    if (frame < 0 || static_cast<unsigned>(frame) >= playback->TotalFrames()) {
      setLastError(kErrIndexOutOfRange);
      return 0;
    }
    return playback->SetPlayingPosition(static_cast<unsigned>(frame));
  });
}

CKLIB_API int CkRawDataPlayGetPlayingPosition(void) {
  return atBoundary<int>(0, [&]() -> int {
    DataPlayRaw* playback = readyPlayback();
    return playback != nullptr ? static_cast<int>(playback->GetPlayingPosition()) : 0;
  });
}

CKLIB_API int CkRawDataPlayGetTotalFrames(void) {
  return atBoundary<int>(0, [&]() -> int {
    DataPlayRaw* playback = readyPlayback();
    return playback != nullptr ? static_cast<int>(playback->GetTotalFrames()) : 0;
  });
}

CKLIB_API int CkRawDataPlaySetToNext(void) {
  return atBoundary<int>(0, [&]() -> int {
    if (refusedInsideFrame()) return 0;
    DataPlayRaw* playback = readyPlayback();
    return playback != nullptr ? static_cast<int>(playback->StepNext()) : 0;
  });
}

CKLIB_API int CkRawDataPlaySetToPrev(void) {
  return atBoundary<int>(0, [&]() -> int {
    if (refusedInsideFrame()) return 0;
    DataPlayRaw* playback = readyPlayback();
    return playback != nullptr ? static_cast<int>(playback->StepPrevious()) : 0;
  });
}

CKLIB_API int CkRawDataEnableReversePlay(int flag) {
  return atBoundaryWithCode([&]() -> int {
    if (refusedInsideFrame()) return kErrRunningMode;
    DataPlayRaw* playback = readyPlayback();
    if (playback == nullptr) return lastErrorCode();
    playback->EnableReversePlay(flag);
    return 0;
  });
}

CKLIB_API void CkRegisterRawDataPlayingProgressHandle(void* userData, ProgressCallback callback) {
  atBoundary([&] {
    if (MultiAvatarManager* manager = requireManager()) {
      manager->Playback().SetPlayingProgressCallback(userData, callback);
    }
  });
}

CKLIB_API void CkRegisterRawFileLoadingProgressHandle(void* userData, ProgressCallback callback) {
  atBoundary([&] {
    if (MultiAvatarManager* manager = requireManager()) {
      manager->Playback().SetLoadingProgressCallback(userData, callback);
    }
  });
}

}  // extern "C"
