/*
 * Measures per bone which share of the expected packets arrives. Once per period, the packet
 * counters are emptied into a sliding history, and the sum over the window is set against the
 * expected rate. Sampling runs on an own thread or through SampleNow, with the mutex guarding
 * history, rates and settings while the counters are atomic.
 */
#include "ck/solving/state_tester.h"

#include <limits>

namespace ck {

StateTester::StateTester(Sampling sampling) {
  for (auto& c : counters_) c.store(0, std::memory_order_relaxed);
  if (sampling == Sampling::kOwnThread) thread_ = std::thread(&StateTester::Run, this);
}

StateTester::~StateTester() { SampleByHand(); }

void StateTester::SampleByHand() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  // Joined without the lock, since Run has to take the mutex again to leave its wait. A second
  // call, as from the destructor, finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

void StateTester::SetFrequency(unsigned hz) {
  if (hz == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Also undoes an earlier SetPeriod, so a custom period has to be set after the frequency.
  period_ = kDefaultPeriod;
  const double perSecond = hz * 0.5;
  // Capped before the cast, because converting a double beyond the int range is undefined. 120 Hz
  // gives 60 packets per second.
  expectedPerSecond_ = perSecond > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(perSecond);
}

void StateTester::SetPeriod(std::chrono::milliseconds period) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    period_ = period;
    periodChanged_ = true;
  }
  wake_.notify_all();
}

void StateTester::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& c : counters_) c.store(0, std::memory_order_relaxed);
  rates_.fill(0.0);
  for (auto& h : history_) {
    // Samples are zeroed but kept, so the history's length does not start over.
    for (int& sample : h) sample = 0;
  }
}

void StateTester::ReadRates(float rates[kBoneCount]) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int b = 0; b < kBoneCount; ++b) rates[b] = static_cast<float>(rates_[b]);
}

int StateTester::ExpectedPacketsPerSecond() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return expectedPerSecond_;
}

void StateTester::SampleNow() {
  std::lock_guard<std::mutex> lock(mutex_);
  Sample();
}

void StateTester::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (running_) {
    // Woken early only at shutdown or when the period changes; the deadline keeps it exact.
    periodChanged_ = false;
    const auto deadline = std::chrono::steady_clock::now() + period_;
    // True means stop or a new period: no sample is taken, and the loop either ends or begins a
    // full new period.
    if (wake_.wait_until(lock, deadline, [this] { return !running_ || periodChanged_; })) continue;
    Sample();
  }
}

void StateTester::Sample() {
  const double windowSeconds =
      std::chrono::duration<double>(period_).count() * static_cast<double>(kWindow);
  for (int b = 0; b < kBoneCount; ++b) {
    auto& h = history_[b];
    // Reads and clears in one atomic step, so a packet counted meanwhile falls into the next
    // sample instead of being lost.
    h.push_back(counters_[b].exchange(0, std::memory_order_relaxed));
    if (static_cast<int>(h.size()) <= kWindow) continue;
    h.pop_front();
    int sum = 0;
    for (int sample : h) sum += sample;
    // A frequency of 1 Hz expects no whole packet per second: nothing to measure against.
    rates_[b] = expectedPerSecond_ > 0 ? sum / windowSeconds / expectedPerSecond_ : 0.0;
  }
}

}  // namespace ck
