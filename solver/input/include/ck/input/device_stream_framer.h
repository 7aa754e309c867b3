// Cuts the device byte stream, pushed in chunks of any size, into CRC-checked packets.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace ck {

// Receives every intact packet the framer finds.
class IRawBlockParsedHandleDelegate {
 public:
  // packet points into the framer's buffer and is valid only during the call.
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
  // Scans buffer_[0, end); keeps an unfinished packet at the start of the buffer.
  void Scan(int avatarOrMinus1, int end);
  // Moves buffer_[from, end) to the start of the buffer and remembers it for the next pass.
  void Keep(int from, int end);

  std::mutex mutex_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  int fill_ = 0;
  IRawBlockParsedHandleDelegate* receiver_ = nullptr;
};

}  // namespace ck
