/*
 * Unpacks three-byte firmware versions for two device families and orders the four-part form.
 */
#include "kmcp/records.h"

namespace kmcp {

namespace tamber {

FirmwareVersionParts UnpackFirmwareVersion(const std::uint8_t bytes[3]) {
  return {{static_cast<std::uint16_t>(bytes[1] >> 4), static_cast<std::uint16_t>(bytes[0] >> 4),
           static_cast<std::uint16_t>(bytes[0] & 15), bytes[2]}};
}

int CompareFirmwareVersion(const FirmwareVersionParts& a, const FirmwareVersionParts& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace tamber

namespace drivara {

// Keeps that low half as a fifth part: 3.1.2.5.4.
VersionParts UnpackVersion(const std::uint8_t bytes[3]) {
  return {{static_cast<std::uint8_t>(bytes[1] >> 4), static_cast<std::uint8_t>(bytes[0] >> 4),
           static_cast<std::uint8_t>(bytes[0] & 15), bytes[2],
           static_cast<std::uint8_t>(bytes[1] & 15)}};
}

}  // namespace drivara

}  // namespace kmcp
