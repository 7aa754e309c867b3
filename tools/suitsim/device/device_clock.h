// The device's time: the steady clock for a running simulator, a clock the test moves by hand
// for checking the schedule.
#pragma once

#include <atomic>
#include <chrono>

namespace suitsim {

class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  // Seconds of device time.
  virtual double now() const = 0;
  // Real milliseconds the device may sleep while it waits `seconds` of device time.
  virtual int realWaitMs(double seconds) const = 0;
};

class SteadyDeviceClock : public DeviceClock {
 public:
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  int realWaitMs(double seconds) const override {
    if (!(seconds < 3600)) return 3600 * 1000;  // nothing due: a long wait (infinity included)
    return seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0) + 1;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Time stands still until the test moves it; the device looks at it again every few real
// milliseconds.
class ManualDeviceClock : public DeviceClock {
 public:
  double now() const override { return seconds_.load(); }
  int realWaitMs(double) const override { return 2; }
  void set(double seconds) { seconds_.store(seconds); }

 private:
  std::atomic<double> seconds_{0};
};

}  // namespace suitsim
