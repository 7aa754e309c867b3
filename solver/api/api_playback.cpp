// Exports of raw recordings and their playback.
#include "CkLib.h"
#include "api/library_frame.h"
#include "output/data_play_raw.h"

using namespace ck;

namespace {

// The playback of a pre-calculated recording in running mode 1; null with error 30 or 31.
DataPlayRaw* readyPlayback() {
  // The first check that fails decides the code, so in mode 0 with nothing loaded the caller
  // learns of the running mode, not of the recording. Exports clear the last error before calling
  // this, then either read the code back with lastErrorCode() or return 0.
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

// Returns the number of avatars, or 0 on failure. It checks the mode itself because
// readyPlayback() also asks for a pre-calculated recording, which cannot be expected before a file
// is open.
CKLIB_API int CkOpenRawDataFile(const char* path) {
  clearLastError();
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return 0;
  if (manager->RunningMode() != 1) {
    setLastError(kErrRunningModeFailed);
    return 0;
  }
  DataPlayRaw& playback = manager->Playback();
  // The earlier recording is closed before the new path is tried, so a failed open does not bring
  // it back.
  playback.Close();
  if (playback.Open(path) == 0) return 0;
  return manager->AvatarCount();
}

// No mode check here: a recording can be closed in whatever mode the manager is in.
CKLIB_API void CkCloseRawDataFile(void) {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) manager->Playback().Close();
}

// Goes through requireManager(), since readyPlayback() would refuse the very call that makes a
// recording ready.
CKLIB_API int CkPreCalculateRawFile(int useFcdFile) {
  clearLastError();
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return 0;
  // A ".fcd" file that is missing or refused leaves error 19 without failing the call.
  return manager->Playback().PreCalculate(useFcdFile);
}

// Once playback is told to start, the result is the frame count; a refused call returns the code
// set by readyPlayback().
CKLIB_API int CkRawDataPlayStart(void) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  playback->Play();
  return static_cast<int>(playback->TotalFrames());
}

CKLIB_API int CkRawDataPlayPause(void) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  return playback->Pause();
}

CKLIB_API int CkRawDataPlayStop(void) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  // Paused before the rewind, so that running playback does not move the position on from frame 0
  // again.
  playback->Pause();
  playback->SetPlayingPosition(0);
  return 0;
}

CKLIB_API int CkRawDataPlaySetSpeed(float speed) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  // Speed 0 is reported, still stored, and leaves the pace as it was.
  if (speed == 0.0f) setLastError(kErrNullParameter);
  playback->SetSpeed(speed);
  // Returns the last error instead of a plain 0, so that the report of speed 0 reaches the caller.
  // A negative speed is passed on without a report.
  return lastErrorCode();
}

CKLIB_API int CkRawDataPlaySetPlayingPosition(int frame) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return 0;
  // With 100 frames, 0 to 99 are accepted and 100 is refused; an empty recording accepts no
  // position.
  if (frame < 0 || static_cast<unsigned>(frame) >= playback->TotalFrames()) {
    setLastError(kErrIndexOutOfRange);
    return 0;
  }
  return playback->SetPlayingPosition(static_cast<unsigned>(frame));
}

// A result of 0 can be the first frame or a refusal; after a refusal the last error is set.
CKLIB_API int CkRawDataPlayGetPlayingPosition(void) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  return playback != nullptr ? static_cast<int>(playback->GetPlayingPosition()) : 0;
}

CKLIB_API int CkRawDataPlayGetTotalFrames(void) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  return playback != nullptr ? static_cast<int>(playback->GetTotalFrames()) : 0;
}

CKLIB_API int CkRawDataPlaySetToNext(void) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  return playback != nullptr ? static_cast<int>(playback->StepNext()) : 0;
}

CKLIB_API int CkRawDataPlaySetToPrev(void) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  return playback != nullptr ? static_cast<int>(playback->StepPrevious()) : 0;
}

CKLIB_API int CkRawDataEnableReversePlay(int flag) {
  clearLastError();
  DataPlayRaw* playback = readyPlayback();
  if (playback == nullptr) return lastErrorCode();
  playback->EnableReversePlay(flag);
  return 0;
}

// Needs only the manager, so the callback can be registered in either mode and before a recording
// is open.
CKLIB_API void CkRegisterRawDataPlayingProgressHandle(void* userData, ProgressCallback callback) {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) {
    manager->Playback().SetPlayingProgressCallback(userData, callback);
  }
}

CKLIB_API void CkRegisterRawFileLoadingProgressHandle(void* userData, ProgressCallback callback) {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) {
    manager->Playback().SetLoadingProgressCallback(userData, callback);
  }
}

}  // extern "C"
