// The KMCP frame: 0xFD, type, sequence, source, destination, header and payload, CRC-8, 0xFE.
// Multi-byte fields are little-endian. Message ids name a received frame by its type (bits
// 24-31) and, for data replies, its sub-type and sometimes its source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kmcp {

constexpr std::uint8_t kStartByte = 0xFD;
constexpr std::uint8_t kEndByte = 0xFE;

// Addresses on the link.
constexpr std::uint8_t kHostAddress = 0xA0;
constexpr std::uint8_t kHubAddress = 0xB0;        // legacy receiver and Drivara hub
constexpr std::uint8_t kTamberHubAddress = 0xC0;  // Tamber hub

// Byte positions every frame shares.
constexpr int kTypeOffset = 1;
constexpr int kSequenceOffset = 2;
constexpr int kSourceOffset = 3;
constexpr int kDestinationOffset = 4;
constexpr int kSubTypeOffset = 5;  // data replies (types 4 and 11)
constexpr int kLengthOffset = 6;   // frames whose length travels with them

// Frame types.
enum FrameType : std::uint8_t {
  kCommandFrame = 1,
  kAckFrame = 2,
  kResultFrame = 3,
  kDataFrame = 4,
  kType5Frame = 5,
  kProductionFrame = 6,
  kFirmwareBlockFrame = 7,  // only built
  kMotionFrame = 9,
  kVariableCommandFrame = 10,  // only built
  kLongDataFrame = 11,
  kLongCommandFrame = 16,  // only built
  kCompactMotionFrame = 18,
};

constexpr int kShortFrameLength = 13;          // types 1, 2, 3 and 6
constexpr int kMotionFrameLength = 37;         // type 9
constexpr int kCompactMotionFrameLength = 28;  // type 18
constexpr int kFirmwareBlockFrameLength = 521;
constexpr int kFirmwareBlockLength = 512;

// Message ids of the frames the splitter queues, and the decoder-only decoded motion.
constexpr std::uint32_t kMsgCommandEcho = 0x01000000;
constexpr std::uint32_t kMsgAck = 0x02000000;
constexpr std::uint32_t kMsgResult = 0x03000000;
constexpr std::uint32_t kMsgType5 = 0x05000000;
constexpr std::uint32_t kMsgProduction = 0x06000000;
constexpr std::uint32_t kMsgProduction9 = 0x06090000;  // production message whose byte 8 is 9
constexpr std::uint32_t kMsgMotion = 0x09000000;
constexpr std::uint32_t kMsgDecodedMotion = 0x09000001;  // the same frame, decoded into numbers
constexpr std::uint32_t kMsgCompactMotion = 0x12000000;
constexpr std::uint32_t kMsgRaw = 0;  // any frame, copied whole

// A data reply's id: type 4 or 11 with its sub-type; see MessageId for the source variants.
constexpr std::uint32_t DataMessageId(std::uint8_t type, std::uint8_t subType,
                                      std::uint8_t source = 0) {
  return static_cast<std::uint32_t>(type) << 24 | static_cast<std::uint32_t>(subType) << 16 |
         static_cast<std::uint32_t>(source) << 8;
}

// Whether a device sends frames of this type (the host's own types 7, 10 and 16 are not).
bool IsReceivedFrameType(std::uint8_t type);
// Length of a received frame whose first nine bytes are at `frame`, by its type.
std::size_t ReceivedFrameLength(const std::uint8_t* frame);

// The message id of a complete received frame of `length` bytes.
std::uint32_t MessageId(const std::uint8_t* frame, std::size_t length);

// Whether a type-9 frame's sensor id can be a sensor's: not 0, 0xB0, 0xC0 or 0xFF.
bool IsSensorId(std::uint8_t id);

}  // namespace kmcp
