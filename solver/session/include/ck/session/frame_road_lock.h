// The one lock of the library's frame road.
//
// Whoever makes or re-solves frames holds it: a push for its whole chunk of bytes, a sample push,
// the playback thread for each frame it shows, a pre-calculation for its whole run, a seek, a step
// or a contact edit. Every export that reads or changes an avatar or the avatar list holds it for
// its whole work too, so that at any moment one thread works on the avatars and no call reaches an
// avatar that another has removed.
//
// It is re-entrant for the thread that holds it: the client's callbacks run on the thread that
// makes the frame, with the lock held, and may call back into the library on that thread.
// It is fair: threads get it in the order they asked for it, so that a thread calling the library
// in a tight loop cannot keep a pushing device thread waiting.
// Every other lock of the library (the framer's, the solver's, the smoothing filter's, the body
// model's, the exporters', the player bridge's, the receiving status's, the last error's) is only
// ever taken inside it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
    std::unique_lock<std::mutex> guard(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    turn_.wait(guard, [this, ticket] { return serving_ == ticket; });
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      ++serving_;
    }
    turn_.notify_all();
  }

  // True on the thread that holds the lock: inside an export, or inside a callback of a frame.
  // Only the holder ever stores its own id, so a thread never mistakes another's hold for its own.
  bool HeldByThisThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

 private:
  std::mutex mutex_;  // guards the two ticket counters
  std::condition_variable turn_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // touched by the holder only
};

}  // namespace ck
