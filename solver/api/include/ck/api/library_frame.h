// The frame every export enters through: the one global manager, the lock an export holds for its
// work, the argument checks that the exports share, and the handling of exceptions, which never
// cross the C interface.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "ck/base/last_error.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {

class Avatar;

// The library's one manager: made at load, again by CkLibInit when absent, destroyed by
// CkLibRelease.
extern std::unique_ptr<MultiAvatarManager> g_manager;

// The manager, or null with error 1 between CkLibRelease and the next CkLibInit.
MultiAvatarManager* requireManager();

// The manager's avatar of a valid index, else null with error 500.
Avatar* avatarAt(MultiAvatarManager& manager, int index);

// The avatar of a valid index, else null with error 500 (or 1 when there is no manager).
Avatar* requireAvatar(int index);

// Held by an export for its whole work: the manager's frame road lock (see FrameRoadLock), so
// that no frame is made meanwhile and the avatar list stays as it is. Nothing is held when there
// is no manager.
class ExportHold {
 public:
  ExportHold() {
    if (g_manager) hold_.emplace(*g_manager);
  }
  ExportHold(const ExportHold&) = delete;
  ExportHold& operator=(const ExportHold&) = delete;

 private:
  std::optional<RoadHold> hold_;
};

// Calls that make or re-solve frames, or change the avatar list or the running mode, cannot run
// inside a callback of a frame: the frame would change under the code that is handling it. True,
// with error 30, when the calling thread is inside one.
bool refusedInsideFrame();

// Calls that stop or start the raw playback thread (opening, pre-calculating or closing a
// recording, leaving running mode 1, releasing the library) are refused inside a frame's
// callback and on the playback thread itself, which would wait for itself. True with error 30.
bool refusedWherePlaybackRuns();

// What an export hands out by pointer (texts, paths, offset tables) is a copy kept for the
// calling thread, one per kind and avatar: no other thread's change of the avatar, and no other
// thread's call, can free or rewrite what the caller is reading. It stays valid until the same
// thread asks for the same kind of the same avatar again.
enum class HandedOut {
  kHierarchyText,
  kTPoseOffsets,
  kBvhPath,
  kCalculationPath,
  kRawTextPath,
  kRawPath
};
const char* handOutText(HandedOut kind, int avatar, const char* text);  // null stays null
const float* handOutFloats(HandedOut kind, int avatar, const float* values, std::size_t count);

// The code of the exception being handled, set as the last error and returned: 5 when a thread
// could not start, 3 (memory) for anything else. Called from the handler of every export.
int failedByException() noexcept;

// The same for an export whose failure value is not the code.
template <typename T>
T failedWith(T failValue) noexcept {
  failedByException();
  return failValue;
}

// Whether an export starts by clearing the last error. A few keep it: the packet pushes (called
// per packet), the avatar count, the half-frequency switch, closing the player (documented so)
// and the position-tracking calibration, whose own calls clear it.
enum class LastError { kCleared, kKept };

// The frame of every export: the last error cleared (unless kept), the work, and an exception
// turned into its code (see failedByException), never crossing the C interface. The failure
// value is returned after an exception; atBoundaryWithCode returns the code itself.
template <LastError kStart = LastError::kCleared, typename Work>
void atBoundary(Work work) noexcept {
  try {
    if (kStart == LastError::kCleared) clearLastError();
    work();
  } catch (...) {
    failedByException();
  }
}

template <typename T, LastError kStart = LastError::kCleared, typename Work>
T atBoundary(T failValue, Work work) noexcept {
  try {
    if (kStart == LastError::kCleared) clearLastError();
    return work();
  } catch (...) {
    return failedWith(failValue);
  }
}

// The status of an operation (0, or the code of its failure) as the last error: the library's
// own code returns statuses, and only the exports write them. Returns the status.
inline int reported(int status) { return status != 0 ? setLastError(status) : 0; }

template <typename Work>
int atBoundaryWithCode(Work work) noexcept {
  try {
    clearLastError();
    return work();
  } catch (...) {
    return failedByException();
  }
}

}  // namespace ck
