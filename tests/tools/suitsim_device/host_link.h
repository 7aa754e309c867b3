// The host's end of a simulated device in the tests: commands built by the application's codec,
// every byte the device sends split and identified by it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kmcp/commands.h"
#include "kmcp/frame.h"
#include "kmcp/msg_codec.h"
#include "suitsim/device/device_options.h"
#include "suitsim/suitsim.h"
#include "support/kmcp_codec.h"

namespace devicetest {

using kmcptest::Bytes;

struct Message {
  std::uint32_t id;
  Bytes frame;
};

// Splits what the device sends with a codec of the given family, keeping every message.
class HostSide : public kmcptest::CodecHandle {
 public:
  using CodecHandle::CodecHandle;

  MsgCodec** codec() { return handle(); }
  Bytes Command(std::uint32_t code, const Bytes& payload = {}, std::uint8_t destination = 0) {
    return Build(code, payload, destination);
  }

  // Splits bytes from the device; motion frames are counted in the codec's statistics.
  void Take(const std::uint8_t* data, std::size_t n) {
    MsgCodecPush(handle(), data, static_cast<std::uint32_t>(n));
    const std::uint8_t* f = nullptr;
    std::uint64_t length = 0;
    std::uint32_t id;
    while (MsgCodecNextId(handle(), &id) && MsgCodecPeek(handle(), &f, &length)) {
      MsgCodecCountFrame(handle());
      messages.push_back({id, Bytes(f, f + length)});
      MsgCodecPop(handle());
    }
  }

  // The record of a kept frame as a family's decoder makes it.
  static Bytes Decode(const Message& m, std::uint32_t id, std::uint32_t family) {
    return kmcptest::DecodeFrame(m.frame, id, family);
  }

  std::vector<Message> messages;
};

// An open file descriptor to the device: a pseudo-terminal's slave or a socket.
class HostLink : public HostSide {
 public:
  HostLink(int fd, std::uint32_t family) : HostSide(family), fd_(fd) {}
  ~HostLink() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

  void Send(const Bytes& frame) const {
    std::size_t at = 0;
    while (at < frame.size()) {
      const ssize_t n = ::write(fd_, frame.data() + at, frame.size() - at);
      if (n > 0)
        at += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        return;
    }
  }
  Bytes SendCommand(std::uint32_t code, const Bytes& payload = {}, std::uint8_t destination = 0) {
    Bytes frame = Command(code, payload, destination);
    Send(frame);
    return frame;
  }

  // Reads until `done` holds for the messages so far, or `seconds` pass; true when it holds.
  bool ReadUntil(const std::function<bool(const std::vector<Message>&)>& done,
                 double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint8_t buffer[8192];
    while (!done(messages)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) Take(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  int fd_;
};

inline std::size_t CountOf(const std::vector<Message>& messages, std::uint32_t id) {
  std::size_t n = 0;
  for (const Message& m : messages) n += m.id == id;
  return n;
}

// One second of 01_01 without postures, 17 sensors, 48 device frames; made once per program.
inline std::shared_ptr<const suitsim::Recording> ShortRecording() {
  static const std::shared_ptr<const suitsim::Recording> rec = [] {
    suitsim::Options options;
    options.postures = {};
    options.clipLength = 1.0;
    return std::make_shared<const suitsim::Recording>(
        suitsim::simulate(suitsim::clipPath("01_01.bvh"), options));
  }();
  return rec;
}

// A Tamber hub with the given sensors, serial number 42, streaming its clip in a loop.
inline suitsim::DeviceOptions tamberHub(std::vector<std::uint8_t> sensorIds) {
  suitsim::DeviceOptions options;
  options.kind = suitsim::DeviceKind::Tamber;
  options.identity = "CKH01";
  options.sensorIds = std::move(sensorIds);
  options.serial = 42;
  options.loop = true;
  return options;
}

}  // namespace devicetest
