// Builds device packets byte by byte, for tests of framing and routing.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// A 37-byte sensor packet (type 9) with the given sensor id; the payload bytes are filled with a
// pattern derived from seed, the CRC-8 and the end byte are correct.
Bytes sensorPacket(std::uint8_t sensorId, std::uint8_t frameId = 0, std::uint8_t seed = 0);

// A packet of any type and length with correct CRC and end byte (length includes both).
Bytes packetOfLength(std::uint8_t type, int length, std::uint8_t seed = 0);

Bytes concat(const std::vector<Bytes>& parts);

}  // namespace testsupport
