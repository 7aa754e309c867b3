#include "suitsim/device/device_family.h"

namespace suitsim {

std::unique_ptr<DeviceFamily> makeLegacyReceiver();
std::unique_ptr<DeviceFamily> makeDrivaraHub();

std::unique_ptr<DeviceFamily> makeDeviceFamily(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Legacy:
      return makeLegacyReceiver();
    case DeviceKind::Drivara:
      return makeDrivaraHub();
  }
  return nullptr;
}

const std::vector<std::string>& hostCommandNames() {
  static const std::vector<std::string> names = {"identity",
                                                 "start",
                                                 "stop",
                                                 "sleep",
                                                 "power-off",
                                                 "sensor-query",
                                                 "connect",
                                                 "lts-connect",
                                                 "channel-query",
                                                 "channel-switch",
                                                 "hub-firmware",
                                                 "sensor-firmware",
                                                 "frequency-config",
                                                 "compass-data",
                                                 "compass-values",
                                                 "compass-follow-up",
                                                 "all-sensors-mode",
                                                 "all-sensors-check",
                                                 "prepare-calibration",
                                                 "other"};
  return names;
}

}  // namespace suitsim
