// The legacy suit's receiver: it lists its sensors, streams after the start command and answers
// the identity query with a production message.
#include "suitsim/device/command_names.h"
#include "suitsim/device/device_family.h"

namespace suitsim {
namespace {

class LegacyReceiver : public DeviceFamily {
 public:
  std::uint8_t address() const override { return 0xB0; }

  std::string name(const HostCommand& c) const override {
    if (const char* common = commonCommandName(c)) return common;
    if (commandBytes(c, {0x01, 0x03, 0x01})) return "sensor-query";
    return "other";
  }

  Answer answer(const HostCommand& c, const DeviceView& device) override {
    Answer a;
    const std::string n = name(c);
    if (n == "identity") {
      // It knows no identity query: it says what it is in a production message, unacknowledged.
      a.acknowledge = false;
      a.result = Answer::Result::None;
      a.production = true;
    } else if (n == "sensor-query") {
      a.result = Answer::Result::Data;
      a.dataSubType = 0x70;
      a.data = device.sensorIds;
      a.resultCount = static_cast<std::uint8_t>(device.sensorIds.size());
    } else if (n == "start") {
      a.stream = Answer::Stream::Start;
    } else if (n == "stop" || n == "sleep" || n == "power-off") {
      a.stream = Answer::Stream::Stop;
    }
    return a;
  }
};

}  // namespace

std::unique_ptr<DeviceFamily> makeLegacyReceiver() { return std::make_unique<LegacyReceiver>(); }

}  // namespace suitsim
