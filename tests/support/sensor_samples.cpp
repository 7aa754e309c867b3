/*
 * Derives sample values from an integer key by plain arithmetic, so a test can recompute what it
 * sent. deviceFrame turns each sensor and frame id into two keys, and their samples into one
 * encoded frame.
 */
#include "support/sensor_samples.h"

#include <cmath>

namespace testsupport {

tk::SensorSample distinctSample(int key) {
  tk::SensorSample s;
  // At most 1.48 rad, so that w stays above 0.7 where the packet's w is most precise.
  const double angle = 0.02 * (key % 75);
  // The fixed first component keeps the norm from being zero.
  double axis[3] = {1.0, 0.3 * std::sin(key), 0.2 * std::cos(key)};
  const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  s.quaternion[0] = static_cast<float>(std::cos(angle / 2));
  for (int i = 0; i < 3; ++i) {
    s.quaternion[1 + i] = static_cast<float>(std::sin(angle / 2) * axis[i] / norm);
  }
  // The product is taken first: key 75 gives 750 % 700 - 350 = -300.
  s.angularRate[0] = static_cast<float>(10 * key % 700) - 350.0f;
  s.angularRate[1] = 0.5f * key;
  s.angularRate[2] = -3.2f * (key % 50);
  s.acceleration[0] = 0.01f * (key % 300);
  s.acceleration[1] = -0.5f + 0.003f * key;
  s.acceleration[2] = 1.0f;
  return s;
}

tk::SensorFrameSamples sensorFrameSamples(std::uint8_t sensorId, int frameId) {
  tk::SensorFrameSamples s;
  s.sensorId = sensorId;
  // Even keys go to the first half, odd ones to the second: sensor 1 has 16 and 17 in frame 1,
  // then 30 and 31 in frame 2.
  const int key = 2 * (sensorId + 7 * frameId);
  s.first = distinctSample(key);
  s.second = distinctSample(key + 1);
  return s;
}

Bytes deviceFrame(std::uint8_t frameId, const std::vector<std::uint8_t>& sensorIds) {
  std::vector<tk::SensorFrameSamples> sensors;
  for (std::uint8_t id : sensorIds) sensors.push_back(sensorFrameSamples(id, frameId));
  return tk::encodeDeviceFrame(frameId, sensors);
}

}  // namespace testsupport
