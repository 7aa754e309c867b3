#include "ck/input/device_stream_framer.h"

#include <algorithm>
#include <cstring>

#include "ck/input/crc8.h"
#include "ck/input/device_packet.h"

namespace ck {
namespace {

constexpr std::uint8_t kVariableLengthType = 4;
constexpr int kVariableLengthOffset = 6;
constexpr int kMinVariableLength = 3;
constexpr int kMaxVariableLength = 64;

}  // namespace

DeviceStreamFramer::DeviceStreamFramer() : buffer_(new std::uint8_t[kCapacity]()) {}

DeviceStreamFramer::~DeviceStreamFramer() {
  std::lock_guard<std::mutex> lock(mutex_);
  receiver_ = nullptr;
  buffer_.reset();
}

void DeviceStreamFramer::SetReceiver(IRawBlockParsedHandleDelegate* receiver) {
  std::lock_guard<std::mutex> lock(mutex_);
  receiver_ = receiver;
}

void DeviceStreamFramer::Push(int avatarOrMinus1, const std::uint8_t* data, int length) {
  if (length <= 0 || data == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  while (length > 0) {
    const int n = std::min(length, kCapacity - fill_);
    std::memcpy(buffer_.get() + fill_, data, static_cast<std::size_t>(n));
    const int end = fill_ + n;
    fill_ = 0;
    Scan(avatarOrMinus1, end);
    data += n;
    length -= n;
  }
}

void DeviceStreamFramer::Scan(int avatarOrMinus1, int end) {
  const std::uint8_t* buf = buffer_.get();
  int p = 0;
  while (p < end) {
    if (buf[p] != kPacketStart) {
      ++p;
      continue;
    }
    if (p == end - 1) {
      Keep(p, end);
      return;
    }
    const std::uint8_t type = buf[p + 1];
    int packetLength = 0;
    if (type == kVariableLengthType) {
      // The length byte must be present now; a start whose length byte is still missing is
      // dropped even when the rest of the packet would arrive later.
      if (end - p < kVariableLengthOffset + 1) {
        ++p;
        continue;
      }
      packetLength = buf[p + kVariableLengthOffset];
      if (packetLength > kMaxVariableLength || packetLength < kMinVariableLength) {
        ++p;
        continue;
      }
    } else {
      packetLength = packetLengthOfType(type);
      if (packetLength == 0) {
        ++p;
        continue;
      }
    }
    if (end - p < packetLength) {
      Keep(p, end);
      return;
    }
    if (buf[p + packetLength - 1] != kPacketEnd ||
        crc8(buf + p, static_cast<std::size_t>(packetLength - 2)) != buf[p + packetLength - 2]) {
      ++p;
      continue;
    }
    if (receiver_ != nullptr) receiver_->OnRawBlockParsed(avatarOrMinus1, buf + p, packetLength);
    p += packetLength;
  }
}

void DeviceStreamFramer::Keep(int from, int end) {
  fill_ = end - from;
  std::memmove(buffer_.get(), buffer_.get() + from, static_cast<std::size_t>(fill_));
}

}  // namespace ck
