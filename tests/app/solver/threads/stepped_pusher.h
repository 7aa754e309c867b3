// A thread that pushes frames only as fast as the test allows it, for the tests that push frames
// on one thread while another changes what they reach. The test hands out pushes a few at a time:
// a real device leaves the solver's locks free between its frames, and a thread pushing back to
// back could hold an unfair mutex for as long as it likes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace appsolvertest {

class SteppedPusher {
 public:
  // push(n) makes the n-th push (n = 0, 1, 2 ...) on the pushing thread; it returns whether the
  // frame reached its receiver.
  explicit SteppedPusher(std::function<bool(long long n)> push)
      : push_(std::move(push)), thread_([this] { Run(); }) {}
  ~SteppedPusher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  SteppedPusher(const SteppedPusher&) = delete;
  SteppedPusher& operator=(const SteppedPusher&) = delete;

  // Lets the thread push that many more frames; returns at once.
  void Allow(int count) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      allowed_ += count;
    }
    changed_.notify_all();
  }
  // Waits until every allowed frame has been pushed; false after a generous time-out.
  bool WaitForAllowedPushes() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(120), [&] { return pushed_ >= allowed_; });
  }
  // The pushes whose frame reached its receiver.
  long long Delivered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
  }

 private:
  void Run() {
    for (long long n = 0;; ++n) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || allowed_ > pushed_; });
        if (stop_) return;
      }
      const bool delivered = push_(n);  // no lock of ours held: the push may block
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++pushed_;
        if (delivered) ++delivered_;
      }
      changed_.notify_all();
    }
  }

  std::function<bool(long long)> push_;
  std::mutex mutex_;  // guards the counters and stop_; the pushing thread and the test's
  std::condition_variable changed_;
  bool stop_ = false;
  long long allowed_ = 0;
  long long pushed_ = 0;
  long long delivered_ = 0;
  std::thread thread_;  // last: starts once the rest is made
};

}  // namespace appsolvertest
