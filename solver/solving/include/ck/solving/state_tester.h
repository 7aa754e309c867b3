// Measures per bone how completely the packets of its sensor arrive, as a sliding rate.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ck/base/standard_bone_table.h"

namespace ck {

class StateTester {
 public:
  static constexpr int kWindow = 10;  // samples summed per rate
  static constexpr std::chrono::milliseconds kDefaultPeriod{300};

  // kManual starts no thread: the owner (a test) takes each sample with SampleNow.
  enum class Sampling { kOwnThread, kManual };

  explicit StateTester(Sampling sampling = Sampling::kOwnThread);
  ~StateTester();
  StateTester(const StateTester&) = delete;
  StateTester& operator=(const StateTester&) = delete;

  // Ignored for 0. Every packet carries two samples, so a sensor sends hz / 2 packets a second.
  void SetFrequency(unsigned hz);
  // The sampling period (the rate spans kWindow periods); for tests that cannot wait seconds.
  void SetPeriod(std::chrono::milliseconds period);
  // Zeroes counters, rates and every sample of the histories (which keep their length).
  void Reset();

  // Called by the pushing thread for each packet (or sample) of a bound sensor.
  void Count(int bone) { counters_[bone].fetch_add(1, std::memory_order_relaxed); }

  // 1.0 when every expected packet arrived over the window, 0 until the first window is full.
  void ReadRates(float rates[kBoneCount]) const;
  int ExpectedPacketsPerSecond() const;

  // Ends one sampling period now: what the thread does every period.
  void SampleNow();
  // Stops the sampling thread; from then on only SampleNow ends a period (for tests).
  void SampleByHand();

 private:
  void Run();
  void Sample();

  std::array<std::atomic<int>, kBoneCount> counters_{};
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable wake_;
  bool running_ = true;
  bool periodChanged_ = false;
  int expectedPerSecond_ = 48;
  std::chrono::milliseconds period_ = kDefaultPeriod;
  std::array<std::deque<int>, kBoneCount> history_;
  std::array<double, kBoneCount> rates_{};
  std::thread thread_;
};

}  // namespace ck
