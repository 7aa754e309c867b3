// A one-way gate between threads: Open lets every waiter through, now and later. Tests open it
// from inside the code under test (a hook, a callback) so that another thread goes on exactly
// when that point is reached, never after a guessed time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class Latch {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
  }
  // True once open; false when it stays shut for the generous time-out.
  bool Wait(std::chrono::seconds limit = std::chrono::seconds(60)) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return opened_.wait_for(lock, limit, [this] { return open_; });
  }

 private:
  mutable std::mutex mutex_;  // guards open_
  mutable std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace testsupport
