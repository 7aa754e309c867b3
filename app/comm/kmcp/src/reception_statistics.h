// What each sensor sent: frames received, frames lost to gaps in its sequence numbers, and the
// receiving rate; and, for the whole link, the packets its transport dropped unread. The owner of
// the link counts frames on its I/O thread while another thread may read rates; the counters and
// timers are atomic for that, the last sequence numbers belong to the counting thread alone.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "kmcp/msg_codec.h"

namespace kmcp {

class ReceptionStatistics {
 public:
  static constexpr int kSensors = 255;  // ids 1..255

  ReceptionStatistics();

  void SetCountingMode(std::uint32_t mode) { countingMode_ = mode; }
  void SetExpectedFrequency(std::uint32_t framesPerSecond) { expectedFrequency_ = framesPerSecond; }
  void SetClock(MicrosecondClock clock);

  // One frame of a sensor with its sequence number; sensor id 0 is not counted.
  void Count(std::uint8_t sensorId, std::uint8_t sequence);
  std::uint32_t Received(std::uint8_t sensorId) const;
  std::uint32_t Lost(std::uint8_t sensorId) const;
  float Rate(std::uint8_t sensorId, bool reset);
  void CountDropped(std::uint64_t packets) {
    dropped_.fetch_add(packets, std::memory_order_relaxed);
  }
  std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }
  // Clears the counters and stops the timers; the last sequence numbers stay.
  void Reset();

 private:
  static constexpr std::uint32_t kUnset = 0xFFFFFFFF;
  static constexpr std::uint16_t kNoSequence = 0xFFFF;

  struct Sensor {
    std::atomic<std::uint32_t> received{0};
    std::atomic<std::uint32_t> lost{0};
    std::atomic<std::uint64_t> timerStart{0};  // microseconds; 0 = not started
  };

  std::atomic<std::uint32_t> countingMode_{1};
  std::atomic<std::uint32_t> expectedFrequency_{kUnset};
  std::array<Sensor, kSensors> sensors_;
  std::array<std::uint16_t, kSensors> lastSequence_;
  std::atomic<std::uint64_t> dropped_{0};
  MicrosecondClock clock_;
};

}  // namespace kmcp
