/*
 * Holds what the device families share: the factory that picks one by kind, the payload of the
 * identity reply, the default form of a compass reply and the list of command names. The payload
 * builders only lay out bytes and keep no state, so a family can call them at any point of an
 * answer. Numbers of several bytes go out low byte first.
 */
#include "suitsim/device/device_family.h"

namespace suitsim {

// Declared here and not in the header, so that callers go through makeDeviceFamily(). A new kind
// needs its enumerator, a factory declared here and a case in the switch.
std::unique_ptr<DeviceFamily> makeLegacyReceiver();
std::unique_ptr<DeviceFamily> makeDrivaraHub();
std::unique_ptr<DeviceFamily> makeTamberHub();

// The payload has nine bytes whatever the options hold. Serial 1 with identity KCH01 gives 1, 0,
// 0, 0 and then the characters 1, 0, H, C, K.
std::vector<std::uint8_t> identityPayload(const DeviceOptions& options) {
  const std::uint32_t serial = options.serial;
  std::vector<std::uint8_t> p = {
      static_cast<std::uint8_t>(serial), static_cast<std::uint8_t>(serial >> 8),
      static_cast<std::uint8_t>(serial >> 16), static_cast<std::uint8_t>(serial >> 24)};
  const std::string& letters = options.identity;
  // Counting down from 4 reverses the text. A short identity is padded with spaces, which
  // therefore come first: KCH gives two spaces, then H, C, K. Characters after the fifth are left
  // out.
  for (int i = 4; i >= 0; --i)
    p.push_back(static_cast<std::uint8_t>(
        static_cast<std::size_t>(i) < letters.size() ? letters[static_cast<std::size_t>(i)] : ' '));
  return p;
}

// Used by a family that does not override it. The source stays 0, which stands for the device's
// own address.
DataReply DeviceFamily::compassReply(const std::int16_t field[3]) const {
  DataReply reply{0x08, {}};
  for (int k = 0; k < 3; ++k) {
    // Taken as unsigned first, so the shift brings in no sign bits: -2 becomes 0xFFFE and is sent
    // as FE, then FF.
    const auto v = static_cast<std::uint16_t>(field[k]);
    reply.payload.push_back(static_cast<std::uint8_t>(v & 0xFF));
    reply.payload.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return reply;
}

// The caller owns the new family, which starts with fresh state. A value outside the enumeration
// yields null.
std::unique_ptr<DeviceFamily> makeDeviceFamily(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Legacy:
      return makeLegacyReceiver();
    case DeviceKind::Drivara:
      return makeDrivaraHub();
    case DeviceKind::Tamber:
      return makeTamberHub();
  }
  return nullptr;
}

// The strings must match what a family's name() returns, letter for letter, for a fault rule to be
// written against them; a new name there belongs here too. The list is built on the first call,
// and the reference stays valid afterwards.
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
                                                 "hub-version",
                                                 "wifi-query",
                                                 "host-query",
                                                 "routers",
                                                 "update-key",
                                                 "set-wifi",
                                                 "set-wifi-long",
                                                 "set-host",
                                                 "sensor-list",
                                                 "sensor-serials",
                                                 "correctness",
                                                 "resume",
                                                 "command-48",
                                                 "command-55",
                                                 "command-63",
                                                 "command-66",
                                                 "command-67",
                                                 "compass-start",
                                                 "compass-follow-up-2",
                                                 "sensor-mode",
                                                 "mode-7-follow-up",
                                                 "calibrate",
                                                 "command-0x20000010",
                                                 "command-0x20000013",
                                                 "firmware-size",
                                                 "firmware-block",
                                                 "firmware-commit",
                                                 "other"};
  return names;
}

}  // namespace suitsim
