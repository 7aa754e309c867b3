// The playback thread, and seeking and stepping from the caller's thread. Both sides take the
// frame road lock around every frame they show, so the solvers and stored frames see one of them
// at a time; the flags they share are atomic and the thread sleeps on a condition variable, so that
// pausing, stopping and the end of a frame period wake it at once.
#include <chrono>
#include <new>
#include <system_error>

#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {
namespace {

using Clock = std::chrono::steady_clock;

// The manager's foot lock is off while a caller seeks or steps, so that a jump moves the feet.
class FootLockOff {
 public:
  explicit FootLockOff(MultiAvatarManager& manager)
      : flag_(manager.Switches().footLock), saved_(flag_.exchange(0)) {}
  ~FootLockOff() { flag_ = saved_; }
  FootLockOff(const FootLockOff&) = delete;
  FootLockOff& operator=(const FootLockOff&) = delete;

 private:
  std::atomic<std::uint8_t>& flag_;
  std::uint8_t saved_;
};

}  // namespace

bool DataPlayRaw::StartThread() {
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    running_ = 1;
    paused_ = 1;
  }
  try {
    thread_ = std::thread(&DataPlayRaw::ThreadMain, this);
  } catch (const std::system_error&) {
    running_ = 0;
    return false;
  } catch (const std::bad_alloc&) {
    running_ = 0;
    return false;
  }
  return true;
}

bool DataPlayRaw::StopThread() {
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    running_ = 0;
    paused_ = 1;
  }
  wake_.notify_all();
  if (!thread_.joinable()) return true;
  // From one of the thread's own callbacks it cannot wait for itself; it ends as soon as the
  // callback returns and is joined by the next stop.
  if (thread_.get_id() == std::this_thread::get_id()) return false;
  thread_.join();
  return true;
}

void DataPlayRaw::SetPaused(int paused) {
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    paused_ = paused != 0 ? 1 : 0;
  }
  wake_.notify_all();
}

void DataPlayRaw::WaitUntil(Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(waitMutex_);
  wake_.wait_until(lock, deadline, [this] { return running_.load() == 0; });
}

void DataPlayRaw::ThreadMain() {
  threadId_ = std::this_thread::get_id();
  Clock::time_point deadline = Clock::now();
  bool resumed = true;
  while (running_.load() != 0) {
    if (paused_.load() != 0) {
      std::unique_lock<std::mutex> lock(waitMutex_);
      wake_.wait(lock, [this] { return running_.load() == 0 || paused_.load() == 0; });
      resumed = true;
      continue;
    }
    if (resumed) {
      deadline = Clock::now();
      resumed = false;
    }

    unsigned shown = 0;
    unsigned total = 0;
    bool showedFrame = false;
    {
      const RoadHold frames(manager_);
      // A caller may have paused, stopped or moved the position while the thread waited.
      if (paused_.load() != 0 || running_.load() == 0) continue;
      total = total_.load();
      const unsigned position = position_.load();
      if (total == 0 || total == kNoFrames || position >= total) {
        paused_ = 1;
        continue;
      }
      const bool reverse = reverse_.load() != 0;
      if (!(positionShown_.load() && position == lastPlayed_.load())) {
        ShowFrame(position, reverse);
        shown = position;
        showedFrame = true;
      }
      positionShown_ = false;
      lastPlayed_ = position;
      const long long next =
          reverse ? static_cast<long long>(position) - 1 : static_cast<long long>(position) + 1;
      if (next < 0 || next >= static_cast<long long>(total)) {
        // At either end playback pauses on the last frame. Forwards, that frame is the one just
        // shown; backwards, playing on continues from the last frame.
        paused_ = 1;
        position_ = total - 1;
        positionShown_ = !reverse;
      } else {
        position_ = static_cast<unsigned>(next);
      }
    }

    if (showedFrame) {
      Callback progress;
      {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        progress = playingProgress_;
      }
      if (progress.function != nullptr) {
        progress.function(progress.userData, static_cast<int>(shown), static_cast<int>(total));
      }
    }

    // Absolute deadlines keep the pace without drift; a frame that took longer than its period
    // is followed at once by the next one.
    const double period = framePeriod_.load();
    if (period > 0) {
      deadline += std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double, std::milli>(period));
      const Clock::time_point now = Clock::now();
      if (deadline < now) {
        deadline = now;
      } else {
        WaitUntil(deadline);
      }
    } else {
      deadline = Clock::now();
    }
  }
  paused_ = 1;
  threadId_ = std::thread::id();
}

void DataPlayRaw::ShowFrame(unsigned frame, bool reverse) {
  if (!reverse) {
    EmitFrameAt(static_cast<int>(frame));
    RefeedDeviceFrame(frame);
    return;
  }
  RefeedDeviceFrame(frame);
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    manager_.AvatarAt(i)->StoredFrames().ReplayStoredFrame(static_cast<int>(frame));
  }
}

void DataPlayRaw::RefeedDeviceFrame(unsigned frame) {
  // Two stored frames per device frame: the packets go out with the first of the two.
  if (frame % 2 != 0 || referenceAvatar_ < 0 ||
      referenceAvatar_ >= static_cast<int>(frameStarts_.size())) {
    return;
  }
  const std::vector<std::size_t>& starts = frameStarts_[static_cast<std::size_t>(referenceAvatar_)];
  const std::size_t device = frame / 2;
  if (device + 1 >= starts.size()) return;
  const std::size_t begin = starts[device];
  const std::size_t end = starts[device + 1];
  if (end <= begin || end > frameBytes_.size()) return;
  manager_.FeedRawPackets(frameBytes_.data() + begin, static_cast<int>(end - begin), recordSize_);
}

void DataPlayRaw::EmitFrameAt(int frame) {
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    Avatar& avatar = *manager_.AvatarAt(i);
    // Each avatar starts again from its own recorded state; aligning all of them here would put
    // the avatars already shown back before this frame.
    if (frame == 0 && i < avatarCount_) AlignIntegralState(avatar);
    avatar.StoredFrames().ResolveStoredFrame(frame);
  }
}

void DataPlayRaw::RestoreSolversBefore(unsigned frame) {
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    Avatar& avatar = *manager_.AvatarAt(i);
    if (avatar.StoredFrames().StoredFrameCount() == 0) continue;
    avatar.Solving().ResetSmoothing();
    const int mode = avatar.Settings().CombinationMode();
    if (mode == kFullBody || mode == kLowerBody) {
      if (frame > 0) {
        avatar.StoredFrames().RestoreStateBeforeFrame(static_cast<int>(frame) - 1);
      } else {
        avatar.Solving().RestoreSavedIntegralState();
      }
    }
    avatar.StoredFrames().ResolveStoredFrame(static_cast<int>(frame));
    avatar.Solving().ResetFootLock();
  }
}

int DataPlayRaw::SetPlayingPosition(unsigned frame) {
  const RoadHold frames(manager_);
  return SetPlayingPositionLocked(frame);
}

int DataPlayRaw::SetPlayingPositionLocked(unsigned frame) {
  const unsigned total = total_.load();
  if (total == 0 || total == kNoFrames) return 0;
  if (frame > total - 1) frame = total - 1;
  FootLockOff footLockOff(manager_);
  position_ = frame;
  lastPlayed_ = frame;
  RestoreSolversBefore(frame);
  positionShown_ = true;
  return 1;
}

unsigned DataPlayRaw::StepNext() {
  const RoadHold frames(manager_);
  const int wasPaused = paused_.exchange(1);
  const unsigned total = total_.load();
  const unsigned last = lastPlayed_.load();
  position_ = last;
  if (total == 0 || total == kNoFrames || last + 1 >= total) return last;  // stays paused
  const unsigned next = last + 1;
  position_ = next;
  EmitFrameAt(static_cast<int>(next));
  lastPlayed_ = next;
  positionShown_ = true;
  SetPaused(wasPaused);
  return next;
}

unsigned DataPlayRaw::StepPrevious() {
  const RoadHold frames(manager_);
  const int wasPaused = paused_.exchange(1);
  const unsigned last = lastPlayed_.load();
  position_ = last;
  if (last == 0 || !IsPreCalculated()) return 0;  // stays paused
  const unsigned previous = last - 1;
  position_ = previous;
  RestoreSolversBefore(previous);
  lastPlayed_ = previous;
  positionShown_ = true;
  SetPaused(wasPaused);
  return previous;
}

void DataPlayRaw::EnableReversePlay(int flag) {
  const RoadHold frames(manager_);
  const int wasPaused = paused_.exchange(1);
  reverse_ = flag == 1 ? 1 : 0;
  manager_.Switches().reversePlay = flag != 0 ? 1 : 0;
  const unsigned position = lastPlayed_.load();
  if (flag == 1) {
    for (int i = 0; i < manager_.AvatarCount(); ++i) {
      Avatar& avatar = *manager_.AvatarAt(i);
      const int mode = avatar.Settings().CombinationMode();
      if (avatar.StoredFrames().StoredFrameCount() > 0 &&
          (mode == kFullBody || mode == kLowerBody)) {
        avatar.StoredFrames().PlaceFeetFromStoredFrame(static_cast<int>(position));
      }
    }
  } else {
    SetPlayingPositionLocked(position);
  }
  SetPaused(wasPaused);
}

}  // namespace ck
