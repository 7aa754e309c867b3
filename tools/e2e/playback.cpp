/*
 * Replays a raw recording through CkLib and gathers what the solver gives for each frame into one
 * SessionResult. The playback function opens and pre-calculates the file, sizes the result to the
 * frame count, registers two callbacks and waits. One callback fills the slot of the frame that
 * arrives, the other publishes how far playback has come. The buffers must have their full size
 * before the callbacks are registered, because the callbacks write into them without a lock.
 */
#include "e2e/playback.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "CkLib.h"
#include "e2e/bvh_pose.h"

namespace e2e {
namespace {

constexpr int kAvatar = 0;

// Frames arrive on the playback thread; the caller reads them once the last one has been played.
struct Player {
  SessionResult* result = nullptr;
  int firstSample = 0;
  int total = 0;
  std::vector<char> seen;
  // Starts at -1 so that even a recording of one frame, whose last index is 0, is waited for. The
  // release store pairs with the acquire load in the wait loop, which makes the frame writes done
  // before it on that thread visible to the caller.
  std::atomic<int> played{-1};

  void onBvhFrame(const BvhDataFrameHeader& header, const float* data) {
    const int index = header.frameIndex;
    if (index < 0 || index >= total) return;
    SolvedFrame& frame = result->frames[static_cast<size_t>(index)];
    // With firstSample 400, frame 25 of the file becomes sample 425.
    frame.sample = firstSample + index;
    if (!readLastFrame(kAvatar, frame)) return;
    const int skip = header.withReference != 0 ? 6 : 0;
    const int count = header.dataCount - skip;
    // A frame of another width is dropped with its seen mark still 0, which the check after
    // playback turns into an error.
    if (count != result->channelCount) return;
    std::memcpy(&result->bvhChannels[static_cast<size_t>(index) * static_cast<size_t>(count)],
                data + skip, sizeof(float) * static_cast<size_t>(count));
    seen[static_cast<size_t>(index)] = 1;
  }
};

void onBvhData(void* user, int, const void* header, const float* data) {
  static_cast<Player*>(user)->onBvhFrame(*static_cast<const BvhDataFrameHeader*>(header), data);
}

void onPlayed(void* user, int done, int) {
  static_cast<Player*>(user)->played.store(done, std::memory_order_release);
}

}  // namespace

SessionResult playRawRecording(const std::string& path, int firstSample,
                               const PlaybackOptions& options) {
  SessionResult result;
  Player player;
  player.result = &result;
  player.firstSample = firstSample;

  CkSetRunningMode(1);
  if (CkOpenRawDataFile(path.c_str()) != 1) {
    result.error = std::string("the recording did not open: ") + CkGetLastErrorMessage();
    CkSetRunningMode(0);
    return result;
  }
  const char* hierarchy = CkGetBvhInheritanceTxt(kAvatar);
  result.hierarchy = hierarchy != nullptr ? hierarchy : "";
  CkEnableBvhDataBoardcast(1);
  if (options.contactLevel >= 0)
    CkSetFeetContactOptimizationLevel(static_cast<unsigned>(options.contactLevel));
  // Pre-calculation already shows the first frame: the outputs are collected from the playback on.
  const int total = CkPreCalculateRawFile(0);
  if (total <= 0) {
    result.error = std::string("pre-calculation failed: ") + CkGetLastErrorMessage();
    CkCloseRawDataFile();
    CkSetRunningMode(0);
    return result;
  }
  try {
    result.channelCount = BvhSkeleton(result.hierarchy).channelCount();
  } catch (const suitsim::Error& e) {
    result.error = e.what();
  }
  player.total = total;
  player.seen.assign(static_cast<size_t>(total), 0);
  result.frames.resize(static_cast<size_t>(total));
  result.bvhChannels.resize(static_cast<size_t>(total) * static_cast<size_t>(result.channelCount));
  readCalibration(kAvatar, result);
  CkRegisterBvhDataBoardcastHandle(&player, onBvhData);
  CkRegisterRawDataPlayingProgressHandle(&player, onPlayed);
  CkRawDataPlaySetSpeed(options.speed);
  const auto start = std::chrono::steady_clock::now();
  CkRawDataPlayStart();
  while (player.played.load(std::memory_order_acquire) < total - 1) {
    if (std::chrono::steady_clock::now() - start >
        std::chrono::duration<double>(options.timeoutSeconds)) {
      result.error = "playback did not reach the end of the recording";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  CkRawDataPlayPause();
  // Both callbacks were given the address of the local player, so they are unregistered before it
  // goes out of scope.
  CkRegisterRawDataPlayingProgressHandle(nullptr, nullptr);
  CkRegisterBvhDataBoardcastHandle(nullptr, nullptr);
  CkCloseRawDataFile();
  CkSetRunningMode(0);
  // An earlier error, such as the timeout, is kept, since it says more than the missing frame.
  for (char s : player.seen)
    if (s == 0 && result.error.empty()) result.error = "a frame of the recording was not played";
  result.clipSolvedFrames = total;
  return result;
}

}  // namespace e2e
