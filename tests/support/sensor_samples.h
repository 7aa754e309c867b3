// Sensor samples and encoded device frames with values that tell every sensor and frame apart.
#pragma once

#include <cstdint>
#include <vector>

#include "packet_encoder/packet_encoder.h"
#include "support/raw_packets.h"

namespace testsupport {

// A unit quaternion, rate and acceleration that differ clearly for every key (rotation of
// (key mod 75) x 0.02 rad about an axis that also depends on the key; w stays above 0.7).
tk::SensorSample distinctSample(int key);

// The two samples of sensor s in device frame f: keys 2 x (s + 7 f) and that + 1, so that both
// halves and every frame differ.
tk::SensorFrameSamples sensorFrameSamples(std::uint8_t sensorId, int frameId);

// One device frame: a packet per sensor with the samples above.
Bytes deviceFrame(std::uint8_t frameId, const std::vector<std::uint8_t>& sensorIds);

// The library's reading of an encoded quaternion component: the raw unit length is
// 65000.975 and the decoding divides by 65000.065, so every component comes back 1.000014 times
// longer.
constexpr float kDecodedQuaternionScale = 1.000014f;

}  // namespace testsupport
