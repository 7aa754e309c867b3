// The Drivara hub: it connects its radio-linked sensors and streams from the end of the connect
// exchange, and answers the hub and sensor queries of its protocol.
//
// Several rows of the command table build the same bytes, and the host sends codes without the
// payload and destination flags as the row's fixed bytes to 0xB0 whatever mode or sensor it
// means. The hub cannot tell those frames apart and answers each by what it most often is:
// 01 03 01 (connect, sensor mode, pushbutton configuration) as a connect; 01 02 01 to 0xB0
// (LTS connect) as a connect, to 0 as the calibration preparation; 01 02 00 (stop, 47, 76) as
// a stop; 01 03 07 (sleep, 40) as a sleep; 01 00 02 (power off, 75) as a power off; 01 03 06
// (frequency configuration, 11) as a frequency configuration; the rest as a plain command that
// is done. A sensor-mode command thus meets the connect's data answer, which a command waiting
// for a plain result takes for a failure.
#include <array>
#include <cstring>
#include <map>

#include "suitsim/device/command_names.h"
#include "suitsim/device/device_family.h"
#include "suitsim/device/drivara_radio.h"
#include "suitsim/device/hub_logic.h"

namespace suitsim {
namespace {

// Firmware versions as the hub packs them, three bytes each (see the 21-byte version reply).
constexpr std::uint8_t kHubVersions[12] = {0x21, 0x13, 0x05, 0x00, 0x00, 0x00,
                                           0x30, 0x22, 0x01, 0x12, 0x31, 0x07};
constexpr std::uint8_t kSensorVersion[12] = {0x12, 0x21, 0x03, 0x00, 0x00, 0x00,
                                             0x10, 0x21, 0x02, 0x11, 0x21, 0x04};

class DrivaraHub : public DeviceFamily {
 public:
  std::uint8_t address() const override { return 0xB0; }

  std::string name(const HostCommand& c) const override {
    if (c.type() == 10 && c.byte(5) == 0x0B) return "compass-values";
    if (const char* common = commonCommandName(c)) return common;
    if (commandBytes(c, {0x01, 0x02, 0x01}))
      return c.destination() == 0 ? "prepare-calibration" : "lts-connect";
    if (commandBytes(c, {0x01, 0x03, 0x01})) return "connect";
    if (commandBytes(c, {0x02, 0x12})) return "channel-query";
    if (commandBytes(c, {0x03, 0x05, 0x01})) return "channel-switch";
    if (commandBytes(c, {0x02, 0x01, 0x02})) return "hub-firmware";
    if (commandBytes(c, {0x01, 0x03, 0x02})) return "sensor-firmware";
    if (commandBytes(c, {0x01, 0x03, 0x06})) return "frequency-config";
    if (commandBytes(c, {0x01, 0x03, 0x0A})) return "compass-data";
    if (commandBytes(c, {0x01, 0x03, 0x0C, 0x00, 0x01})) return "all-sensors-mode";
    if (commandBytes(c, {0x01, 0x03, 0x00, 0x02}) || commandBytes(c, {0x02, 0x59}) ||
        commandBytes(c, {0x01, 0x02, 0x02}))
      return "all-sensors-check";
    if (commandBytes(c, {0x01, 0x04, 0x02})) return "compass-follow-up";
    return "other";
  }

  Answer answer(const HostCommand& c, const DeviceView& device) override {
    Answer a;
    const std::string n = name(c);
    const std::vector<std::uint8_t>& ids = device.sensorIds;
    auto data = [&a](std::uint8_t subType, std::vector<std::uint8_t> payload, std::size_t count) {
      a.withData(subType, std::move(payload), count);
    };
    if (n == "identity") {
      data(0x15, identityPayload(device.options), 1);
    } else if (n == "connect" || n == "lts-connect") {
      const std::vector<std::uint8_t> onAir = radio_.onAirIds(device);
      data(0x75, onAir, onAir.size());
      a.stream = Answer::Stream::Start;
    } else if (n == "start") {
      a.stream = Answer::Stream::Start;
    } else if (n == "stop" || n == "sleep" || n == "power-off") {
      a.stream = Answer::Stream::Stop;
      a.compass = false;
    } else if (n == "channel-query") {
      data(0x12, {device.channel}, 1);
    } else if (n == "channel-switch") {
      a.channel = c.byte(8);
    } else if (n == "frequency-config") {
      // Byte 8: the channel; the sensors left behind are listed, when there are any.
      const std::vector<std::uint8_t> failed = radio_.moveSensors(c.byte(8), device);
      if (!failed.empty()) data(0x73, failed, failed.size());
    } else if (n == "hub-firmware") {
      data(0x01, std::vector<std::uint8_t>(kHubVersions, kHubVersions + 12), 1);
    } else if (n == "sensor-firmware") {
      std::vector<std::uint8_t> groups;
      for (std::uint8_t id : ids) {
        groups.push_back(id);
        groups.insert(groups.end(), kSensorVersion, kSensorVersion + 12);
      }
      data(0x71, groups, ids.size());
    } else if (n == "all-sensors-mode") {
      data(0x7A, ids, ids.size());
    } else if (n == "all-sensors-check") {
      data(0x79, ids, ids.size());
    } else if (n == "compass-values") {
      // Twelve floats from frame byte 7: the matrix row after row, then the centre.
      std::array<float, 12> values{};
      if (c.frame.size() >= 7 + sizeof values) {
        std::memcpy(values.data(), c.frame.data() + 7, sizeof values);
        compassValues_[c.destination()] = values;
      }
    } else if (n == "compass-data") {
      // Byte 8: 1 or 3 start the compass samples, 4 stops them.
      if (c.byte(8) == 1 || c.byte(8) == 3) a.compass = true;
      if (c.byte(8) == 4) a.compass = false;
    }
    return a;
  }

  bool onAir(std::uint8_t sensorId, const DeviceView& device) const override {
    return radio_.onAir(sensorId, device);
  }

  void addStatus(DeviceStatus& status) const override { status.compassValues = compassValues_; }

 private:
  DrivaraRadio radio_;
  std::map<std::uint8_t, std::array<float, 12>> compassValues_;
};

}  // namespace

std::unique_ptr<DeviceFamily> makeDrivaraHub() { return std::make_unique<DrivaraHub>(); }

}  // namespace suitsim
