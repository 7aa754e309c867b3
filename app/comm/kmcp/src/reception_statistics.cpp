/*
 * Keeps received and lost frame counts per sensor and turns them into a reception rate. Count
 * compares a frame's sequence number with the sensor's previous one to find losses, and Rate reads
 * the counters and starts the sensor's timer. That timer also steers Count: once it runs, losses
 * are added only in a non-zero counting mode, until Reset sets it back to 0. Sensor ids start at 1
 * and index the arrays as id - 1, so id 0 is turned away before an access.
 */
#include "reception_statistics.h"

#include <chrono>

namespace kmcp {
namespace {

std::uint64_t WallClockMicroseconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

}  // namespace

ReceptionStatistics::ReceptionStatistics() : clock_(WallClockMicroseconds) {
  lastSequence_.fill(kNoSequence);
}

void ReceptionStatistics::SetClock(MicrosecondClock clock) {
  // An empty clock brings back the wall clock, so Rate can call clock_ without a test.
  clock_ = clock ? std::move(clock) : MicrosecondClock(WallClockMicroseconds);
}

void ReceptionStatistics::Count(std::uint8_t sensorId, std::uint8_t sequence) {
  if (sensorId == 0) return;
  Sensor& s = sensors_[sensorId - 1u];
  s.received.fetch_add(1, std::memory_order_relaxed);
  std::uint16_t& last = lastSequence_[sensorId - 1u];
  const bool counting =
      countingMode_.load(std::memory_order_relaxed) != 0 || s.timerStart.load() == 0;
  // A sensor's first frame has no predecessor and so no gap. Across the wrap, 250 followed by 3
  // gives 3 - 250 + 255 = 8 lost: 251 to 255 and 0 to 2.
  if (counting && last != kNoSequence) {
    // A gap of n sequence numbers is n - 1 lost frames; a repeated number counts a whole turn.
    const int gap = last < sequence ? sequence - last - 1 : sequence - last + 255;
    s.lost.fetch_add(static_cast<std::uint32_t>(gap), std::memory_order_relaxed);
  }
  // Updated even while losses are not counted, so that a later gap is measured from the newest
  // frame.
  last = sequence;
}

std::uint32_t ReceptionStatistics::Received(std::uint8_t sensorId) const {
  return sensorId ? sensors_[sensorId - 1u].received.load(std::memory_order_relaxed) : 0;
}

std::uint32_t ReceptionStatistics::Lost(std::uint8_t sensorId) const {
  return sensorId ? sensors_[sensorId - 1u].lost.load(std::memory_order_relaxed) : 0;
}

float ReceptionStatistics::Rate(std::uint8_t sensorId, bool reset) {
  if (sensorId == 0) return 0;
  Sensor& s = sensors_[sensorId - 1u];
  const double received = s.received.load(std::memory_order_relaxed);
  const double lost = s.lost.load(std::memory_order_relaxed);
  const std::uint32_t frequency = expectedFrequency_.load(std::memory_order_relaxed);
  const std::uint64_t started = s.timerStart.load();
  const std::uint64_t now = clock_();
  float rate = 0;
  // The now > started test matters because a wall clock can be set back, and the unsigned
  // difference would then wrap to a huge time.
  const double seconds = started && now > started ? (now - started) / 1e6 : 0;
  if (frequency != kUnset && frequency != 0 && seconds > 0) {
    rate = static_cast<float>(received / (seconds * frequency));
  } else if (received + lost > 0) {
    // Used until a timer and a frequency are available: 90 received and 10 lost give 0.9.
    rate = static_cast<float>(received / (received + lost));
  } else {
    return 0;  // nothing yet: the timer stays as it is
  }
  s.timerStart.store(now);
  if (reset) {
    s.received.store(0, std::memory_order_relaxed);
    s.lost.store(0, std::memory_order_relaxed);
  }
  return rate;
}

void ReceptionStatistics::Reset() {
  for (Sensor& s : sensors_) {
    s.received.store(0, std::memory_order_relaxed);
    s.lost.store(0, std::memory_order_relaxed);
    s.timerStart.store(0);
  }
  dropped_.store(0, std::memory_order_relaxed);
}

}  // namespace kmcp
