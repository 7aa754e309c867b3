/*
 * Classifies a received frame from its raw header bytes: whether its type is accepted, how long it
 * is and which message id it carries. The functions hold no state and check no bounds, so the
 * caller must already have the header bytes they read. A type accepted by IsReceivedFrameType
 * needs a case in ReceivedFrameLength too, or its length comes out as 0.
 */
#include "kmcp/frame.h"

namespace kmcp {

bool IsReceivedFrameType(std::uint8_t type) {
  switch (type) {
    case kCommandFrame:
    case kAckFrame:
    case kResultFrame:
    case kDataFrame:
    case kType5Frame:
    case kProductionFrame:
    case kMotionFrame:
    case kLongDataFrame:
    case kCompactMotionFrame:
      return true;
    default:
      return false;
  }
}

std::size_t ReceivedFrameLength(const std::uint8_t* frame) {
  switch (frame[kTypeOffset]) {
    case kCommandFrame:
    case kAckFrame:
    case kResultFrame:
    case kProductionFrame:
      return kShortFrameLength;
    case kDataFrame:
      // The sender's own figure, returned unchecked; it can be smaller than a header.
      return frame[kLengthOffset];
    case kType5Frame:
      return 17;
    case kMotionFrame:
      return kMotionFrameLength;
    case kLongDataFrame:
      // Low byte first: 0x2C 0x01 means 300.
      return static_cast<std::size_t>(frame[kLengthOffset] | frame[kLengthOffset + 1] << 8);
    case kCompactMotionFrame:
      return kCompactMotionFrameLength;
    default:
      return 0;
  }
}

std::uint32_t MessageId(const std::uint8_t* frame, std::size_t length) {
  const std::uint8_t type = frame[kTypeOffset];
  if (type == kProductionFrame) return frame[8] == 9 ? kMsgProduction9 : kMsgProduction;
  // Other frame types have no sub-type, so the type alone in the top byte is the id.
  if (type != kDataFrame && type != kLongDataFrame) return static_cast<std::uint32_t>(type) << 24;
  const std::uint8_t subType = frame[kSubTypeOffset];
  if (subType == 0 || subType == 0x71) {
    return DataMessageId(type, subType, frame[kSourceOffset]);
  }
  // The Drivara hub's firmware version reply shares sub-type 1 with the Tamber hub's, and only
  // its length tells them apart.
  if (subType == 1 && length == 21) return DataMessageId(type, subType, kHubAddress);
  return DataMessageId(type, subType);
}

bool IsSensorId(std::uint8_t id) {
  return id != 0 && id != kHubAddress && id != kTamberHubAddress && id != 0xFF;
}

}  // namespace kmcp
