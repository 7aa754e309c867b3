/*
 * Builds packets as start byte, type, payload, CRC-8 and end byte. sensorPacket starts from a
 * general packet and puts its ids into the payload.
 */
#include "support/raw_packets.h"

#include "ck/input/crc8.h"

namespace testsupport {

// The length must be at least 4, or the CRC and end byte would overwrite the start byte or type.
Bytes packetOfLength(std::uint8_t type, int length, std::uint8_t seed) {
  Bytes p(static_cast<std::size_t>(length), 0);
  p[0] = 0xFD;
  p[1] = type;
  for (int i = 2; i < length - 2; ++i) {
    // Avoid start and end bytes inside the payload so that scans cannot resynchronise on them.
    std::uint8_t v = static_cast<std::uint8_t>(seed * 31 + i * 7);
    if (v == 0xFD || v == 0xFE) v = 0x11;
    p[static_cast<std::size_t>(i)] = v;
  }
  p[static_cast<std::size_t>(length - 2)] =
      ck::crc8(p.data(), static_cast<std::size_t>(length - 2));
  p[static_cast<std::size_t>(length - 1)] = 0xFE;
  return p;
}

Bytes sensorPacket(std::uint8_t sensorId, std::uint8_t frameId, std::uint8_t seed) {
  Bytes p = packetOfLength(9, 37, seed);
  p[2] = frameId;
  p[3] = sensorId;
  // The ids were written after the first CRC was taken, so it is computed again over the 35 bytes
  // before it.
  p[35] = ck::crc8(p.data(), 35);
  return p;
}

Bytes concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace testsupport
