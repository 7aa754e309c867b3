// Layout constants of the device packets that the library reads.
#pragma once

#include <cstdint>

namespace ck {

constexpr std::uint8_t kPacketStart = 0xFD;
constexpr std::uint8_t kPacketEnd = 0xFE;
constexpr std::uint8_t kSensorPacketType = 9;
constexpr int kSensorPacketLength = 37;  // start byte and end byte included
constexpr int kRoutedRecordLength = 38;  // a sensor packet plus the index of its avatar
constexpr int kSensorIdOffset = 3;

// Length of a packet by its type byte (the byte after the start), 0 when the type never starts a
// packet. Type 4 carries its own length and is handled by the framer. Inline: the framer asks at
// every packet start.
inline int packetLengthOfType(std::uint8_t type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 6:
      return 13;
    case 5:
      return 17;
    case 9:
    case 50:
      return 37;
    default:
      return 0;
  }
}

// True for a type-9 packet with a non-zero sensor id whose CRC-8 matches.
bool isValidSensorPacket(const std::uint8_t* packet);

// The same answer for a packet the framer handed on: its length follows from its type and the
// framer has checked its CRC-8 already, so only the type and the sensor id are left to look at.
inline bool isFramedSensorPacket(const std::uint8_t* framed) {
  return framed[1] == kSensorPacketType && framed[kSensorIdOffset] != 0;
}

}  // namespace ck
