/*
 * Accepts a full-length sensor packet by type, nonzero sensor id and CRC, cheap tests first.
 */
#include "ck/input/device_packet.h"

#include "ck/input/crc8.h"

namespace ck {

bool isValidSensorPacket(const std::uint8_t* packet) {
  return packet[1] == kSensorPacketType && packet[kSensorIdOffset] != 0 &&
         crc8(packet, kSensorPacketLength - 2) == packet[kSensorPacketLength - 2];
}

}  // namespace ck
