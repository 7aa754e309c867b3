// Elapsed time in microseconds on the monotonic clock, and a busy wait that meets a frame period
// to the microsecond (raw playback paces its frames with it).
#pragma once

#include <cstdint>

namespace ck {

class PrecisionTimer {
 public:
  // The counter and its counts per second; tests hand their own.
  struct Counter {
    std::int64_t (*read)() = nullptr;
    std::int64_t (*frequency)() = nullptr;
  };

  PrecisionTimer();
  explicit PrecisionTimer(Counter counter);

  // Takes the wall-clock base (seconds since 1970 and the local milliseconds, in microseconds)
  // and the counter's start.
  void Start();
  // Wall-clock base plus the microseconds elapsed since Start.
  std::int64_t NowMicroseconds();
  // Spins until the given microseconds have passed and returns the microseconds that did; 0 at
  // once for a value <= 0. Leaves the timer's own fields alone.
  double SpinWaitMicroseconds(double microseconds) const;

  std::int64_t Frequency() const { return frequency_; }
  std::int64_t LastElapsedMicroseconds() const { return lastElapsed_; }
  std::int64_t WallClockBaseMicroseconds() const { return wallClockBase_; }

  // Microseconds of a counter difference, truncated, without overflowing for long runs.
  static std::int64_t ToMicroseconds(std::int64_t counts, std::int64_t frequency);

 private:
  Counter counter_;
  std::int64_t frequency_ = 0;
  std::int64_t startCount_ = 0;
  std::int64_t lastCount_ = 0;
  std::int64_t lastElapsed_ = 0;
  std::int64_t wallClockBase_ = 0;
};

}  // namespace ck
