// A transport for the protocol tests: it answers every frame the protocol writes as the test's
// script says, and keeps its own clock in milliseconds. A wait for input with nothing to come
// uses up its whole time at once; a stream hands out one chunk per wait or look, each moving the
// clock on, so "bytes keep arriving" takes no real time.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kmcp/frame.h"
#include "kmcp/motion_frame.h"
#include "packet_encoder/link_frames.h"
#include "tlcore/comm/io/io_device.h"

namespace protocoltest {

using Bytes = std::vector<std::uint8_t>;

class ScriptedDevice : public tlcore::comm::internal::IODevice {
 public:
  // Called with each written frame; it queues the device's answer with Send.
  std::function<void(const Bytes& frame, ScriptedDevice& device)> onWrite;
  // The next chunk of an endless stream, or nothing; each chunk takes streamStepMs.
  std::function<Bytes()> stream;
  int streamStepMs = 10;
  bool failWrites = false;
  bool unplugged = false;

  std::vector<Bytes> written;
  std::int64_t now = 0;

  void Send(const Bytes& bytes) { inbox_.insert(inbox_.end(), bytes.begin(), bytes.end()); }
  std::function<std::int64_t()> Clock() {
    return [this] { return now; };
  }

  std::int64_t BytesAvailable() override {
    Refill();
    return static_cast<std::int64_t>(inbox_.size());
  }
  bool HasNoTimeoutError() override { return !timedOut_; }
  bool Write(const char* data, std::int64_t length) override {
    written.emplace_back(data, data + length);
    if (failWrites) return false;
    if (onWrite) onWrite(written.back(), *this);
    return true;
  }
  bool WaitForReadyRead(int milliseconds) override {
    if (BytesAvailable() > 0) return true;
    timedOut_ = !unplugged;
    if (!unplugged) now += milliseconds;
    return false;
  }
  std::int64_t Read(char* buffer, std::int64_t maximum) override {
    const auto n = std::min<std::int64_t>(maximum, static_cast<std::int64_t>(inbox_.size()));
    for (std::int64_t i = 0; i < n; ++i) {
      buffer[i] = static_cast<char>(inbox_.front());
      inbox_.pop_front();
    }
    return n;
  }
  std::string GetName() override { return "script"; }
  int GetType() override { return kSerialPort; }

 private:
  void Refill() {
    if (!inbox_.empty() || !stream) return;
    const Bytes chunk = stream();
    if (chunk.empty()) return;
    now += streamStepMs;
    Send(chunk);
  }

  std::deque<std::uint8_t> inbox_;
  bool timedOut_ = false;
};

// The frames a device sends the host (0xA0).
inline Bytes ack(std::uint8_t sequence, bool refused = false) {
  return tk::encodeLinkFrame(2, sequence, 0xB0, 0xA0,
                             {0, 0, 0, 0, 0, static_cast<std::uint8_t>(refused ? 1 : 0)});
}
inline Bytes result(std::uint8_t sequence, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return tk::encodeLinkFrame(3, sequence, 0xB0, 0xA0, {0, 0, 0, a, b, c});
}
inline Bytes production(std::uint8_t sequence, std::uint8_t mark, std::uint8_t high,
                        std::uint8_t low) {
  return tk::encodeLinkFrame(6, sequence, 0xB0, 0xA0, {0, 0, 0, mark, high, low});
}
inline Bytes data(std::uint8_t sequence, std::uint8_t subType, const Bytes& payload,
                  std::uint8_t source = 0xB0) {
  return tk::encodeDataReply(sequence, source, 0xA0, subType, payload);
}
// A motion frame of a sensor, its two samples told apart by `value`.
inline Bytes motion(std::uint8_t sensor, std::uint8_t sequence, int value = 0) {
  kmcp::DecodedMotion record{};
  record.sensorId = sensor;
  record.sequence = sequence;
  record.sampleCount = 2;
  for (int s = 0; s < 2; ++s) {
    kmcp::MotionSample& m = record.samples[s];
    m.quaternion[0] = 1;
    m.acceleration[0] = static_cast<std::int16_t>(16 * (value * 2 + s));
    m.acceleration[1] = static_cast<std::int16_t>(16 * sensor);
    m.angularRate[2] = static_cast<std::int16_t>(value % 2000);
  }
  Bytes frame(kmcp::kMotionFrameLength);
  kmcp::BuildType9Frame(&record, frame.data(), static_cast<std::uint32_t>(frame.size()));
  return frame;
}
inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace protocoltest
