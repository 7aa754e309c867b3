// The command pipe record: a 16-byte header and a payload; requests and replies alike.
//   0-1 head mark 0xFF 0xAA, 2-3 reserved, 4-5 command id (uint16), 6-9 payload length (int32),
//   10-13 reserved, 14-15 tail mark 0xFF 0xBB; numbers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bds {

constexpr std::size_t kRecordHeaderSize = 16;
constexpr std::int32_t kMaxRecordPayload = 100000;

inline std::int32_t recordLength(const std::uint8_t* header) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(header[6]) | static_cast<std::uint32_t>(header[7]) << 8 |
      static_cast<std::uint32_t>(header[8]) << 16 | static_cast<std::uint32_t>(header[9]) << 24);
}

inline void setRecordLength(std::uint8_t* header, std::int32_t length) {
  const auto value = static_cast<std::uint32_t>(length);
  for (int i = 0; i < 4; ++i) header[6 + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline bool recordMarksRight(const std::uint8_t* header) {
  return header[0] == 0xFF && header[1] == 0xAA && header[14] == 0xFF && header[15] == 0xBB;
}

}  // namespace bds
