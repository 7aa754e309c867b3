// The firmware a Tamber hub update takes: the images of the sensors and of the hub (each an
// application and a bootloader) and the versions they carry. The caller fills the bundle, owns
// it and keeps it, and everything it points at, alive until the update ends.
//
//   tamber::KMCP_FirmwareImage app{bytes.data(), bytes.size()};
//   tamber::FirmwareVersionParts appVersion{{1, 0, 1, 30}};
//   tamber::KMCP_FirmwareBundle bundle{};
//   bundle.hubApplication = &app;
//   bundle.hubApplicationVersion = &appVersion;
#pragma once

#include <cstdint>

#include "tlcore/comm/equipment/device_records.h"

namespace tamber {

struct KMCP_FirmwareImage {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
};

struct KMCP_FirmwareBundle {
  const KMCP_FirmwareImage* sensorApplication = nullptr;
  const KMCP_FirmwareImage* sensorBootloader = nullptr;
  const KMCP_FirmwareImage* hubApplication = nullptr;
  const KMCP_FirmwareImage* hubBootloader = nullptr;
  const FirmwareVersionParts* sensorApplicationVersion = nullptr;
  const FirmwareVersionParts* sensorBootloaderVersion = nullptr;
  const FirmwareVersionParts* hubApplicationVersion = nullptr;
  const FirmwareVersionParts* hubBootloaderVersion = nullptr;
};

// Kind 'N' the sensors or 'H' the hub; index 1 the application, 0 the bootloader.
constexpr int kApplication = 1;
constexpr int kBootloader = 0;
// The image, or null when the bundle has none (or the kind or index is another).
const KMCP_FirmwareImage* FindFirmwareImage(const KMCP_FirmwareBundle& bundle, char kind,
                                            int index);
// Copies the version to *version; false, *version unchanged, when the bundle has none.
bool FindFirmwareVersion(const KMCP_FirmwareBundle& bundle, char kind, int index,
                         FirmwareVersionParts* version);

}  // namespace tamber

namespace tlcore {
namespace comm {
// Where the four program bytes of the firmware update key are kept: 8 hex digits. A deployment
// replaces the default.
inline const char* FirmwareUpdateKeyBytesKey() {
  return "Settings/Advanced/FirmwareUpdateKeyBytes";
}
inline const char* DefaultFirmwareUpdateKeyBytes() { return "5A3C9E17"; }
}  // namespace comm
}  // namespace tlcore

Q_DECLARE_METATYPE(tamber::KMCP_FirmwareBundle*)
