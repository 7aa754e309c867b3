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
// No packet is longer: a packet that starts among the kept bytes ends within this many bytes
// after their first.
constexpr int kMaxPacketLength = kMaxVariableLength;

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

// The stream is scanned in passes of at most kCapacity bytes, counted from the first byte kept
// from the pass before (or from the end of that pass when nothing was kept). A pass decides with
// the bytes up to its own end only: a packet reaching past it waits for the next pass, and a
// type-4 start whose length byte lies past it is dropped. The pushed bytes are scanned where they
// lie; only the bytes kept at the end of a push are copied, and the next push copies just enough
// of its bytes behind them to finish any packet that starts among them.
void DeviceStreamFramer::Push(int avatarOrMinus1, const std::uint8_t* data, int length) {
  if (length <= 0 || data == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  int passEnd = std::min(length, kCapacity - fill_);
  int p = 0;
  if (fill_ > 0) {
    const int kept = fill_;
    const int joined = kept + std::min(passEnd, kMaxPacketLength);
    std::memcpy(buffer_.get() + kept, data, static_cast<std::size_t>(joined - kept));
    fill_ = 0;
    const Stop stop = Scan(avatarOrMinus1, buffer_.get(), 0, kept, joined);
    if (stop.waiting) {
      // Only when the joined bytes are the whole push: a packet starting among the kept bytes
      // fits in kMaxPacketLength more.
      Keep(buffer_.get() + stop.at, joined - stop.at);
      return;
    }
    p = stop.at - kept;
  }
  for (;;) {
    const Stop stop = Scan(avatarOrMinus1, data, p, passEnd, passEnd);
    p = stop.at;
    if (passEnd == length) {
      if (stop.waiting) Keep(data + p, length - p);
      return;
    }
    // The next pass starts at the waiting packet, or where this one ended.
    passEnd = std::min(length, p + kCapacity);
  }
}

DeviceStreamFramer::Stop DeviceStreamFramer::Scan(int avatarOrMinus1, const std::uint8_t* bytes,
                                                  int from, int stop, int end) {
  int p = from;
  while (p < stop) {
    if (bytes[p] != kPacketStart) {
      const void* next =
          std::memchr(bytes + p + 1, kPacketStart, static_cast<std::size_t>(stop - p - 1));
      if (next == nullptr) return {stop, false};
      p = static_cast<int>(static_cast<const std::uint8_t*>(next) - bytes);
    }
    if (p == end - 1) return {p, true};
    const std::uint8_t type = bytes[p + 1];
    int packetLength = 0;
    if (type == kVariableLengthType) {
      // The length byte must be within the pass; a start whose length byte lies past it is
      // dropped even when the rest of the packet would arrive later.
      if (end - p < kVariableLengthOffset + 1) {
        ++p;
        continue;
      }
      packetLength = bytes[p + kVariableLengthOffset];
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
    if (end - p < packetLength) return {p, true};
    if (bytes[p + packetLength - 1] != kPacketEnd ||
        crc8(bytes + p, static_cast<std::size_t>(packetLength - 2)) !=
            bytes[p + packetLength - 2]) {
      ++p;
      continue;
    }
    if (receiver_ != nullptr) receiver_->OnRawBlockParsed(avatarOrMinus1, bytes + p, packetLength);
    p += packetLength;
  }
  return {p, false};
}

void DeviceStreamFramer::Keep(const std::uint8_t* from, int count) {
  fill_ = count;
  std::memmove(buffer_.get(), from, static_cast<std::size_t>(count));
}

}  // namespace ck
