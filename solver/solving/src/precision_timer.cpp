/*
 * Turns a raw monotonic counter into microsecond timestamps on the wall clock's scale, and offers
 * a busy wait on the same counter. Start reads the wall clock once and notes the counter's value
 * and frequency; NowMicroseconds then adds the counter's progress to that base, so it needs Start
 * first, and later wall clock adjustments do not reach it. The wait takes its own start count and
 * leaves the Start state alone.
 */
#include "ck/solving/precision_timer.h"

#include "platform/clock.h"

namespace ck {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

PrecisionTimer::PrecisionTimer()
    : PrecisionTimer(Counter{&platform::monotonicCounter, &platform::monotonicFrequency}) {}

PrecisionTimer::PrecisionTimer(Counter counter) : counter_(counter) {}

// 25,000,000 counts at 10,000,000 per second give 2 whole seconds and 5,000,000 counts left, so
// 2,000,000 + 500,000 microseconds.
std::int64_t PrecisionTimer::ToMicroseconds(std::int64_t counts, std::int64_t frequency) {
  if (frequency <= 0) return 0;
  // Whole seconds and the remainder apart: counts x 1,000,000 alone overflows after hours on a
  // nanosecond counter.
  return counts / frequency * kMicrosecondsPerSecond +
         counts % frequency * kMicrosecondsPerSecond / frequency;
}

void PrecisionTimer::Start() {
  const platform::LocalTime now = platform::localTimeNow();
  wallClockBase_ = now.unixSeconds * kMicrosecondsPerSecond + now.millisecond * 1000;
  frequency_ = counter_.frequency();
  startCount_ = counter_.read();
  lastCount_ = startCount_;
  lastElapsed_ = 0;
}

std::int64_t PrecisionTimer::NowMicroseconds() {
  lastCount_ = counter_.read();
  lastElapsed_ = ToMicroseconds(lastCount_ - startCount_, frequency_);
  return lastElapsed_ + wallClockBase_;
}

double PrecisionTimer::SpinWaitMicroseconds(double microseconds) const {
  // Written as a negation so that NaN, which fails each comparison, also returns at once.
  if (!(microseconds > 0)) return 0;
  const std::int64_t frequency = counter_.frequency();
  if (frequency <= 0) return 0;
  const std::int64_t start = counter_.read();
  double elapsed = 0;
  do {
    elapsed = static_cast<double>(ToMicroseconds(counter_.read() - start, frequency));
  } while (elapsed < microseconds);
  return elapsed;
}

}  // namespace ck
