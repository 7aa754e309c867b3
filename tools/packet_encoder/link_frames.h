// The device's side of the link framing: the frames a suit, receiver or hub sends (0xFD, type,
// sequence, source, destination, body, CRC-8, 0xFE) and the reading of the frames the host
// sends. This is the simulator's own framing, written apart from the application's codec so
// that each checks the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk {

using LinkBytes = std::vector<std::uint8_t>;

// A frame whose bytes 5.. are `body`.
LinkBytes encodeLinkFrame(std::uint8_t type, std::uint8_t sequence, std::uint8_t source,
                          std::uint8_t destination, const LinkBytes& body);

// A type-4 data reply: sub-type at byte 5, the frame's length at byte 6, payload from byte 7.
LinkBytes encodeDataReply(std::uint8_t sequence, std::uint8_t source, std::uint8_t destination,
                          std::uint8_t subType, const LinkBytes& payload);

// Cuts the host's bytes, pushed in chunks of any size, into its intact frames: types 1 (13
// bytes), 7 (521), 10 (length in byte 6) and 16 (length in bytes 6-7). Bytes that start no intact
// frame are dropped one at a time.
class HostFrameReader {
 public:
  void push(const std::uint8_t* data, std::size_t length);
  // The next complete frame, oldest first; false when none is complete.
  bool next(LinkBytes& frame);

 private:
  LinkBytes pending_;
  std::size_t start_ = 0;
};

}  // namespace tk
