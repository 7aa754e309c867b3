/*
 * Builds outgoing command frames in a single buffer that the generator owns and reuses. Build
 * finds the command's table row, checks the payload against its frame type, sizes and clears the
 * buffer and writes the header. The flag bits in the code then place payload and destination, the
 * family hook adjusts the result, and the CRC and end byte close the frame. length_ ties the steps
 * together: SetByte and the length fields depend on it, and Last reports it. A returned pointer
 * refers to the shared buffer, so the next successful build invalidates the frame it points to.
 */
#include "command_generator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kmcp/crc8.h"
#include "kmcp/frame.h"

namespace kmcp {
namespace {

constexpr std::uint32_t kPayloadOffset = 7;
constexpr std::uint32_t kLongPayloadOffset = 8;  // type 16: its length takes bytes 6-7
constexpr std::uint32_t kMaxSizedLength = 255;   // type 10: the length is one byte
constexpr std::uint32_t kMaxLongLength = 65535;  // type 16: the length is two bytes

bool IsTextRule(std::uint32_t code) {
  return code == kCmdSetWifiRouter || code == kCmdSetHostAddress || code == kCmdSetWifiRouterLong;
}

}  // namespace

std::optional<std::uint32_t> CommandPayload::U32() const {
  if (!bytes || length < 4) return std::nullopt;
  // Low byte first: 01 02 00 00 reads as 513. The top byte is cast before its shift, because as a
  // promoted int a value of 0x80 or more would be shifted into the sign bit.
  return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
         static_cast<std::uint32_t>(bytes[3]) << 24;
}

CmdGeneratorBase::CmdGeneratorBase(std::uint8_t defaultDestination, bool buildsLongFrames)
    : defaultDestination_(defaultDestination), buildsLongFrames_(buildsLongFrames) {}

std::uint32_t CmdGeneratorBase::FrameLength(const CommandRow& row,
                                            std::uint32_t payloadLength) const {
  switch (row.frameType) {
    case kCommandFrame:
      return kShortFrameLength;
    case kVariableCommandFrame:
      // A non-zero header[1] fixes the length. Otherwise 9 counts the seven bytes ahead of the
      // payload plus CRC and end byte, so 3 payload bytes make a 12-byte frame.
      return row.header[1] ? row.header[1] : payloadLength + 9;
    case kLongCommandFrame:
      return payloadLength + 10;
    case kFirmwareBlockFrame:
      return kFirmwareBlockFrameLength;
    default:
      return 0;
  }
}

// A payload that goes into the frame must fit the frame's payload area; a frame sized by its
// payload must stay within what its length field can say.
bool CmdGeneratorBase::PayloadFits(const CommandRow& row, std::uint32_t code,
                                   std::uint32_t payloadLength) const {
  const std::uint32_t length = FrameLength(row, payloadLength);
  switch (row.frameType) {
    case kCommandFrame:
      // Without the payload flag nothing is copied, so the payload's size does not matter here.
      return !(code & kCommandPayloadFlag) || payloadLength <= 4;
    case kVariableCommandFrame:
      if (!row.header[1]) return payloadLength >= 2 && length <= kMaxSizedLength;
      // A fixed length of 21 leaves 12 payload bytes. The limit applies only where the payload is
      // copied by flag or split as text; other commands read just single bytes from it.
      return !((code & kCommandPayloadFlag) || IsTextRule(code)) || payloadLength <= length - 9;
    case kLongCommandFrame:
      return length <= kMaxLongLength;
    case kFirmwareBlockFrame:
      return payloadLength <= kFirmwareBlockLength;
    default:
      return false;
  }
}

bool CmdGeneratorBase::PrepareBuffer(std::uint32_t length) {
  if (capacity_ < length) {
    // The nothrow form turns a failed allocation into a null result from Build, and the old buffer
    // and capacity stay as they were.
    std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[length]);
    if (!grown) return false;
    buffer_ = std::move(grown);
    capacity_ = length;
  }
  std::memset(buffer_.get(), 0, length);  // no byte of an earlier frame stays behind
  return true;
}

void CmdGeneratorBase::WriteHeader(const CommandRow& row) {
  std::uint8_t* f = buffer_.get();
  f[0] = kStartByte;
  f[kTypeOffset] = row.frameType;
  if (row.frameType == kFirmwareBlockFrame) {
    // Low byte first: block 258 is sent as 2, 1. Block frames leave sequence_ untouched.
    f[2] = static_cast<std::uint8_t>(blockCounter_);
    f[3] = static_cast<std::uint8_t>(blockCounter_ >> 8);
    ++blockCounter_;
    f[4] = kHostAddress;
    f[5] = defaultDestination_;
    for (int i = 0; i < 5; ++i) f[6 + i] = row.header[1 + i];
    return;
  }
  // Building any other frame type restarts the block numbering, so the blocks of one transfer must
  // be built without another command between them.
  blockCounter_ = 0;
  f[kSequenceOffset] = sequence_++;
  f[kSourceOffset] = kHostAddress;
  f[kDestinationOffset] = defaultDestination_;
  if (row.frameType == kLongCommandFrame) {
    SetByte(5, row.header[0]);
    SetByte(6, static_cast<std::uint8_t>(length_));
    SetByte(7, static_cast<std::uint8_t>(length_ >> 8));
    return;
  }
  // SetByte cuts this copy at the payload's end: with a 2-byte payload the frame has 11 bytes, and
  // the table bytes meant for 9 and 10 are dropped.
  for (std::uint32_t i = 0; i < 6; ++i) SetByte(5 + i, row.header[i]);
  if (row.frameType == kVariableCommandFrame)
    SetByte(kLengthOffset, static_cast<std::uint8_t>(length_));
}

const std::uint8_t* CmdGeneratorBase::Build(std::uint32_t code, std::uint32_t* length,
                                            const void* payload, std::uint32_t payloadLength,
                                            std::uint8_t destination) {
  // Cleared first, so that after any early return Last gives null instead of an older frame.
  length_ = 0;
  const CommandRow* row = FindCommandRow(code & kCommandRowMask);
  if (!row || !length) return nullptr;
  const bool longType =
      row->frameType == kFirmwareBlockFrame || row->frameType == kLongCommandFrame;
  if (longType && !buildsLongFrames_) return nullptr;
  // A null payload counts as empty, which also refuses a variable frame sized by its payload,
  // since that needs at least two bytes.
  if (!payload) payloadLength = 0;
  if (!PayloadFits(*row, code, payloadLength)) return nullptr;
  const std::uint32_t frameLength = FrameLength(*row, payloadLength);
  if (!PrepareBuffer(frameLength)) return nullptr;
  // Must be set before WriteHeader: SetByte ignores every write while length_ is 0, and the length
  // fields are filled from it.
  length_ = frameLength;
  WriteHeader(*row);

  const CommandPayload p{static_cast<const std::uint8_t*>(payload), payloadLength};
  if ((code & kCommandPayloadFlag) && p.bytes) {
    const std::uint32_t at =
        row->frameType == kLongCommandFrame ? kLongPayloadOffset : kPayloadOffset;
    for (std::uint32_t i = 0; i < p.length; ++i) SetByte(at + i, p.bytes[i]);
  }
  // Firmware block frames have their own header layout with the destination in byte 5, so this
  // offset would hit another field there.
  if ((code & kCommandDestinationFlag) && row->frameType != kFirmwareBlockFrame)
    SetByte(kDestinationOffset, destination);
  // Runs after the flag copies so that a family can override them, and before the CRC so that its
  // bytes are covered.
  ApplyFamilyRule(code, p, destination);

  std::uint8_t* f = buffer_.get();
  f[frameLength - 2] = Crc8(f, f + frameLength - 2);
  f[frameLength - 1] = kEndByte;
  *length = frameLength;
  return f;
}

const std::uint8_t* CmdGeneratorBase::Last(std::uint32_t* length) const {
  if (!length_ || !length) return nullptr;
  *length = length_;
  return buffer_.get();
}

void CmdGeneratorBase::TakeOver(CmdGeneratorBase& previous) {
  buffer_ = std::move(previous.buffer_);
  capacity_ = previous.capacity_;
  length_ = previous.length_;
  sequence_ = previous.sequence_;
  // Zeroed along with the moved buffer, so the old generator would allocate again rather than
  // clear through a null pointer.
  previous.capacity_ = previous.length_ = 0;
}

void CmdGeneratorBase::SetByte(std::uint32_t at, std::uint8_t value) {
  // The last two bytes belong to the CRC and the end byte: in a 13-byte frame, 10 is the highest
  // index written.
  if (at + 2 < length_) buffer_[at] = value;
}

void CmdGeneratorBase::WriteTextPair(std::uint32_t at, const CommandPayload& payload) {
  if (!payload.bytes) return;
  const std::uint8_t* begin = payload.bytes;
  const std::uint8_t* end = begin + payload.length;
  // Only the first colon splits: "ab:c" at byte 7 gives a, b, 0, c, 0 in bytes 7 to 11. Without a
  // colon the whole text is the first part and the second is empty.
  const std::uint8_t* colon = std::find(begin, end, ':');
  for (const std::uint8_t* c = begin; c < colon; ++c) SetByte(at++, *c);
  SetByte(at++, 0);
  for (const std::uint8_t* c = colon < end ? colon + 1 : end; c < end; ++c) SetByte(at++, *c);
  SetByte(at, 0);
}

}  // namespace kmcp
