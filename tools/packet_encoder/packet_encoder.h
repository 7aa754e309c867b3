// Writes the suit's 37-byte sensor packets from samples in physical units: the inverse of the
// library's packet decoding, for tests, benchmarks and the suit simulator. Its bit layout, scales
// and check byte are its own, not the library's, so that the round-trip tests through the
// library's decoder catch a fault on either side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk {

constexpr int kSensorPacketBytes = 37;
using SensorPacket = std::array<std::uint8_t, kSensorPacketBytes>;

// One sample of one sensor.
struct SensorSample {
  float quaternion[4] = {1, 0, 0, 0};  // w, x, y, z; unit length
  float angularRate[3] = {};           // degrees per second
  float acceleration[3] = {};          // g
};

// The fields of one sample as the packet carries them.
struct RawSensorSample {
  std::uint16_t x = 0, y = 0, z = 0;  // vector-part magnitudes; 65000.975 is unit length
  bool negativeW = false, negativeX = false, negativeY = false, negativeZ = false;
  std::int16_t gyro[3] = {};          // 12-bit fields; the device reads trunc(1.6 x field) deg/s
  std::int16_t acceleration[3] = {};  // 12-bit counts
};

// Which sample of the packet: the second has no room for bit 0 of y and z.
enum class SampleSlot { kFirst, kSecond };

// The raw fields whose decoding comes closest to the sample. Angular rates and accelerations
// beyond the 12-bit fields saturate; acceleratorType 0, 1 or 2 selects 256, 128 or 1365 counts
// per g (another type writes zero acceleration).
RawSensorSample toRawSample(const SensorSample& sample, int acceleratorType, SampleSlot slot);

// The packet with both samples' raw fields; bit 0 of the second sample's y and z is dropped.
SensorPacket encodeRawSensorPacket(std::uint8_t frameId, std::uint8_t sensorId,
                                   const RawSensorSample& first, const RawSensorSample& second);

SensorPacket encodeSensorPacket(std::uint8_t frameId, std::uint8_t sensorId,
                                const SensorSample& first, const SensorSample& second,
                                int acceleratorType = 0);

// What the library decodes from a 12-bit rate field, in degrees per second.
int decodedAngularRate(int field);

// The two samples of one sensor in one device frame.
struct SensorFrameSamples {
  std::uint8_t sensorId = 1;
  int acceleratorType = 0;
  SensorSample first;
  SensorSample second;
};

// Appends one packet per sensor, in the given order, all with the device frame id.
void appendDeviceFrame(std::vector<std::uint8_t>& stream, std::uint8_t frameId,
                       const SensorFrameSamples* sensors, std::size_t count);
std::vector<std::uint8_t> encodeDeviceFrame(std::uint8_t frameId,
                                            const std::vector<SensorFrameSamples>& sensors);

}  // namespace tk
