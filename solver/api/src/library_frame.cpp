#include "ck/api/library_frame.h"

#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"

namespace ck {
namespace {

// Failures found where no export waits for a status (see reportFailure) are recorded at once, on
// the thread that found them, as the record has always been written: process-wide.
void recordFailure(const Status& status) { setLastError(status); }

// Installed before the manager is made, so that nothing it does is lost.
[[maybe_unused]] const FailureSink g_previousSink = setFailureSink(&recordFailure);

}  // namespace

std::unique_ptr<MultiAvatarManager> g_manager = std::make_unique<MultiAvatarManager>();

MultiAvatarManager* requireManager() {
  if (!g_manager) setLastError(1);
  return g_manager.get();
}

Avatar* avatarAt(MultiAvatarManager& manager, int index) {
  Avatar* avatar = manager.AvatarAt(index);
  if (avatar == nullptr) setLastError(kErrAvatarIndex);
  return avatar;
}

Avatar* requireAvatar(int index) {
  MultiAvatarManager* manager = requireManager();
  return manager != nullptr ? avatarAt(*manager, index) : nullptr;
}

namespace {

using HandOutKey = std::pair<int, int>;  // kind, avatar

}  // namespace

const char* handOutText(HandedOut kind, int avatar, const char* text) {
  if (text == nullptr) return nullptr;
  thread_local std::map<HandOutKey, std::string> texts;
  std::string& copy = texts[HandOutKey(static_cast<int>(kind), avatar)];
  copy = text;
  return copy.c_str();
}

const float* handOutFloats(HandedOut kind, int avatar, const float* values, std::size_t count) {
  thread_local std::map<HandOutKey, std::vector<float>> tables;
  std::vector<float>& copy = tables[HandOutKey(static_cast<int>(kind), avatar)];
  copy.assign(values, values + count);
  copy.reserve(1);  // never a null pointer, also for an empty table
  return copy.data();
}

bool refusedInsideFrame() {
  if (!g_manager || !g_manager->Road().HeldByThisThread()) return false;
  setLastError(kErrRunningMode);
  return true;
}

bool refusedWherePlaybackRuns() {
  if (refusedInsideFrame()) return true;
  if (!g_manager || !g_manager->Playback().OnPlaybackThread()) return false;
  setLastError(kErrRunningMode);
  return true;
}

int failedByException() noexcept {
  int code = kErrAllocation;
  try {
    throw;
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::resource_unavailable_try_again) code = kErrThreadStart;
  } catch (...) {
  }
  try {
    return setLastError(code);
  } catch (...) {
    return code;
  }
}

}  // namespace ck
