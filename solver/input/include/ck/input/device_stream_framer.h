// Cuts the device byte stream, pushed in chunks of any size, into CRC-checked packets.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace ck {

// Receives every intact packet the framer finds.
class IRawBlockParsedHandleDelegate {
 public:
  // packet points into the pushed bytes or the framer's buffer and is valid only during the call.
  virtual int OnRawBlockParsed(int avatarOrMinus1, const std::uint8_t* packet, int length) = 0;

 protected:
  ~IRawBlockParsedHandleDelegate() = default;
};

class DeviceStreamFramer {
 public:
  static constexpr int kCapacity = 2048;

  DeviceStreamFramer();
  ~DeviceStreamFramer();
  DeviceStreamFramer(const DeviceStreamFramer&) = delete;
  DeviceStreamFramer& operator=(const DeviceStreamFramer&) = delete;

  void SetReceiver(IRawBlockParsedHandleDelegate* receiver);

  // Holds the framer's mutex for the whole push, the receiver's work included. avatarOrMinus1 is
  // passed on unchanged with every packet.
  void Push(int avatarOrMinus1, const std::uint8_t* data, int length);

 private:
  // Where a scan stopped: at the first start position past its range, or (waiting) at a packet
  // that reaches past the end of the pass.
  struct Stop {
    int at;
    bool waiting;
  };
  // Scans the start positions [from, stop) of bytes known up to end, the end of the pass
  // (stop <= end), and hands on every intact packet where it lies.
  Stop Scan(int avatarOrMinus1, const std::uint8_t* bytes, int from, int stop, int end);
  // Copies count bytes (fewer than a packet) to the start of the buffer for the next push.
  void Keep(const std::uint8_t* from, int count);

  // Guards every member below; held for a whole push, the receiver's work included. Any thread
  // may push; a receiver must not push again from inside the call.
  std::mutex mutex_;
  std::unique_ptr<std::uint8_t[]> buffer_;  // the kept bytes and the start of the next push
  int fill_ = 0;                            // bytes kept from the push before
  IRawBlockParsedHandleDelegate* receiver_ = nullptr;
};

}  // namespace ck
