#include "ck/input/sensor_payload.h"

#include <cmath>

namespace ck {
namespace {

// The fifteen little-endian words read most significant bit first form one 240-bit stream;
// reordering each word's bytes turns it into a plain big-endian bit string.
class BitStream {
 public:
  explicit BitStream(const std::uint8_t* payload) {
    for (int i = 0; i < 15; ++i) {
      bytes_[2 * i] = payload[2 * i + 1];
      bytes_[2 * i + 1] = payload[2 * i];
    }
  }

  // n <= 16 bits starting at stream bit pos, first bit most significant.
  std::uint32_t Read(int pos, int n) const {
    const int byte = pos >> 3;
    const std::uint32_t window = (std::uint32_t{bytes_[byte]} << 24) |
                                 (std::uint32_t{bytes_[byte + 1]} << 16) |
                                 (std::uint32_t{bytes_[byte + 2]} << 8) | bytes_[byte + 3];
    return (window << (pos & 7)) >> (32 - n);
  }

 private:
  std::uint8_t bytes_[34] = {};  // 30 stream bytes and room for a 4-byte window at the end
};

struct FieldLayout {
  int x, xLow, y, yLow, z, zLow;  // start of the 15 high bits and position of bit 0 (-1: none)
  int wSign;
  int gyro, acc;  // start of the three 12-bit fields of each
  int signShift;  // first bit of x, y, z in the sign byte
};

constexpr FieldLayout kSample[2] = {
    {0, 239, 15, 238, 30, 237, 162, 45, 81, 2},
    {117, 236, 132, -1, 147, -1, 163, 164, 200, 5},
};

template <int kLow>
std::uint16_t readMagnitude(const BitStream& bits, int high) {
  const std::uint32_t value = bits.Read(high, 15) << 1;
  if constexpr (kLow >= 0) {
    return static_cast<std::uint16_t>(value | bits.Read(kLow, 1));
  } else {
    return static_cast<std::uint16_t>(value);
  }
}

std::int16_t signExtend12(std::uint32_t field) {
  return static_cast<std::int16_t>(static_cast<std::int32_t>(field << 20) >> 20);
}

float scaleComponent(float c) {
  c = static_cast<float>(static_cast<double>(c) * kQuaternionScaleA);
  return static_cast<float>(static_cast<double>(c) * kQuaternionScaleB);
}

// One template per sample: with the layout known at compile time every field read is a fixed
// load and shift.
template <int kIndex>
void decodeSample(const BitStream& bits, std::uint8_t signs, float lastGood[4],
                  DecodedSample& out) {
  constexpr FieldLayout f = kSample[kIndex];
  const std::uint16_t x = readMagnitude<f.xLow>(bits, f.x);
  const std::uint16_t y = readMagnitude<f.yLow>(bits, f.y);
  const std::uint16_t z = readMagnitude<f.zLow>(bits, f.z);
  const float fx = x, fy = y, fz = z;
  // The sum is single precision on purpose: it fixes the reconstructed w to the last bit.
  const float squares = fx * fx + fy * fy + fz * fz;
  const float w = static_cast<float>(std::sqrt(kRawUnitLengthSquared - squares));

  float raw[4];
  if (std::isfinite(w)) {
    raw[0] = w;
    raw[1] = fx;
    raw[2] = fy;
    raw[3] = fz;
    for (int i = 0; i < 4; ++i) lastGood[i] = raw[i];
  } else {
    for (int i = 0; i < 4; ++i) raw[i] = lastGood[i];
  }
  if (bits.Read(f.wSign, 1) != 0) raw[0] = -raw[0];
  for (int i = 0; i < 4; ++i) out.quaternion[i] = scaleComponent(raw[i]);
  for (int i = 0; i < 3; ++i) {
    if (signs & (1u << (f.signShift + i))) out.quaternion[1 + i] = -out.quaternion[1 + i];
  }

  for (int i = 0; i < 3; ++i) {
    // The 12-bit rate sits in the top of a 16-bit word; the device's unit is 0.1 of that word.
    // The conversion to int truncates toward zero, as the device does.
    const int word = signExtend12(bits.Read(f.gyro + 12 * i, 12)) * 16;
    out.rawAngularRate[i] = static_cast<std::int16_t>(static_cast<int>(word * 0.1));
    out.rawAcceleration[i] = signExtend12(bits.Read(f.acc + 12 * i, 12));
  }
}

}  // namespace

void ResetLastGoodQuaternions(LastGoodQuaternions table) {
  for (int s = 0; s < kSensorIdSlots; ++s) {
    table[s][0] = 1.0f;
    table[s][1] = table[s][2] = table[s][3] = 0.0f;
  }
}

void DecodeSensorPayload(LastGoodQuaternions lastGood, std::uint8_t sensorId,
                         const std::uint8_t* payload, DecodedSample out[2]) {
  const BitStream bits(payload);
  const std::uint8_t signs = payload[kSignByteIndex];
  decodeSample<0>(bits, signs, lastGood[sensorId], out[0]);
  decodeSample<1>(bits, signs, lastGood[sensorId], out[1]);
}

}  // namespace ck
