// Decoding of the two samples that every 37-byte sensor packet carries.
#pragma once

#include <cstdint>

namespace ck {

constexpr int kFrameIdOffset = 2;
constexpr int kPayloadOffset = 4;  // packet bytes 4..34: fifteen 16-bit words and the sign byte
constexpr int kPayloadLength = 31;
constexpr int kSignByteIndex = 30;   // within the payload
constexpr int kSensorIdSlots = 256;  // last-good tables are indexed by sensor id

// Raw length of a unit quaternion: 65000.975 squared.
constexpr double kRawUnitLengthSquared = 4225126750.950625;
// Raw quaternion component -> unit quaternion component, applied as two steps in double.
constexpr double kQuaternionScaleA = 0.153846;
constexpr double kQuaternionScaleB = 0.0001;

struct DecodedSample {
  float quaternion[4];              // w, x, y, z (length about 1.000014)
  std::int16_t rawAcceleration[3];  // counts, -2048..2047
  std::int16_t rawAngularRate[3];   // degrees per second, -3276..3275
};

// The last good raw quaternion {w, X, Y, Z} of every sensor id, used when a sample's vector part
// is too long to be a unit quaternion.
using LastGoodQuaternions = float[kSensorIdSlots][4];

void ResetLastGoodQuaternions(LastGoodQuaternions table);

// payload points at packet byte 4. Both samples use and update the entry of sensorId.
void DecodeSensorPayload(LastGoodQuaternions lastGood, std::uint8_t sensorId,
                         const std::uint8_t* payload, DecodedSample out[2]);

}  // namespace ck
