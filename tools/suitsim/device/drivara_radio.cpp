/*
 * Tracks which channel each sensor listens on by storing only the sensors that were moved, and
 * derives from it who is on air.
 */
#include "suitsim/device/drivara_radio.h"

#include <algorithm>

namespace suitsim {

std::uint8_t DrivaraRadio::channelOf(std::uint8_t sensorId, const DeviceView& device) const {
  const auto found = moved_.find(sensorId);
  // An unmoved sensor stays on the channel from the options, not the hub's current one, so a hub
  // that switches alone loses it.
  return found != moved_.end() ? found->second : device.options.channel;
}

bool DrivaraRadio::onAir(std::uint8_t sensorId, const DeviceView& device) const {
  return channelOf(sensorId, device) == device.channel;
}

std::vector<std::uint8_t> DrivaraRadio::onAirIds(const DeviceView& device) const {
  std::vector<std::uint8_t> ids;
  for (std::uint8_t id : device.sensorIds) {
    if (onAir(id, device)) ids.push_back(id);
  }
  return ids;
}

std::vector<std::uint8_t> DrivaraRadio::moveSensors(std::uint8_t channel,
                                                    const DeviceView& device) {
  const std::vector<std::uint8_t>& stay = device.options.sensorsLeftOnChannel;
  const int times = device.options.leftOnChannelTimes;
  const bool resisting = times < 0 || leftBehindCount_ < times;
  std::vector<std::uint8_t> leftBehind;
  for (std::uint8_t id : onAirIds(device)) {
    if (resisting && std::find(stay.begin(), stay.end(), id) != stay.end()) {
      leftBehind.push_back(id);
    } else {
      moved_[id] = channel;
    }
  }
  // Only a command that left some sensor behind counts: with a limit of 1, the next command moves
  // those still on air.
  if (!leftBehind.empty()) ++leftBehindCount_;
  return leftBehind;
}

}  // namespace suitsim
