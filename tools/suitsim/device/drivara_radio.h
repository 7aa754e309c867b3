// The radio channels of a Drivara hub's sensors. Every sensor starts on the hub's channel. The
// command that moves the sensors (81) reaches only those on the hub's channel, and the sensors the
// options leave behind stay where they are (for as many such commands as the options say); the
// hub lists them as failed. Only the sensors on the hub's channel are on air: they alone are
// listed by a connect and stream.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "suitsim/device/device_family.h"

namespace suitsim {

class DrivaraRadio {
 public:
  bool onAir(std::uint8_t sensorId, const DeviceView& device) const;
  // The sensors on air, in streaming order.
  std::vector<std::uint8_t> onAirIds(const DeviceView& device) const;
  // Moves the sensors on the hub's channel to `channel`; returns those left behind.
  std::vector<std::uint8_t> moveSensors(std::uint8_t channel, const DeviceView& device);

 private:
  std::uint8_t channelOf(std::uint8_t sensorId, const DeviceView& device) const;

  std::map<std::uint8_t, std::uint8_t> moved_;  // sensor id -> channel, once moved
  int leftBehindCount_ = 0;                     // commands the left-behind sensors resisted
};

}  // namespace suitsim
