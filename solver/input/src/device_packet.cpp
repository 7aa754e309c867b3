#include "ck/input/device_packet.h"

#include "ck/input/crc8.h"

namespace ck {

int packetLengthOfType(std::uint8_t type) {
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

bool isValidSensorPacket(const std::uint8_t* packet) {
  return packet[1] == kSensorPacketType && packet[kSensorIdOffset] != 0 &&
         crc8(packet, kSensorPacketLength - 2) == packet[kSensorPacketLength - 2];
}

}  // namespace ck
