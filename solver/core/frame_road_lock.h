// The one lock of the library's frame road.
//
// Whoever makes or re-solves frames holds it: the receiver of a push for each routed packet, a
// sample push, the playback thread for each frame it shows, a pre-calculation for its whole run,
// a seek, a step or a contact edit. Every export that reads or changes an avatar or the avatar
// list holds it for its whole work too, so that at any moment one thread works on the avatars and
// no call reaches an avatar that another has removed.
//
// It is re-entrant for the thread that holds it: the client's callbacks run on the thread that
// makes the frame, with the lock held, and may call back into the library on that thread.
// Inner locks (solver, smoothing filter, body model, exporters, player bridge, receiving status,
// last error) are only ever taken inside it; the push's framer mutex is the one lock outside it.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace ck {

class FrameRoadLock {
 public:
  FrameRoadLock() = default;
  FrameRoadLock(const FrameRoadLock&) = delete;
  FrameRoadLock& operator=(const FrameRoadLock&) = delete;

  void lock() {
    if (HeldByThisThread()) {
      ++depth_;
      return;
    }
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }

  // True on the thread that holds the lock: inside an export, or inside a callback of a frame.
  // Only the holder ever stores its own id, so a thread never mistakes another's hold for its own.
  bool HeldByThisThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // touched by the holder only
};

}  // namespace ck
