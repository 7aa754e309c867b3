#include "ck/input/sensor_payload.h"

#include <cmath>

namespace ck {
namespace {

// The fifteen little-endian words read most significant bit first form one 240-bit stream. A
// field of up to 16 bits lies within two neighbouring words; with its place known at compile
// time its read is two loads and two shifts.
class BitStream {
 public:
  explicit BitStream(const std::uint8_t* payload) : payload_(payload) {}

  template <int kPos, int kBits>
  std::uint32_t Read() const {
    static_assert(kBits >= 1 && kBits <= 16 && kPos >= 0 && kPos + kBits <= 240);
    constexpr int kWord = kPos / 16;
    std::uint32_t window = Word(kWord) << 16;
    if constexpr ((kPos % 16) + kBits > 16) window |= Word(kWord + 1);
    return (window << (kPos % 16)) >> (32 - kBits);
  }

 private:
  std::uint32_t Word(int i) const {
    return std::uint32_t{payload_[2 * i]} | (std::uint32_t{payload_[2 * i + 1]} << 8);
  }

  const std::uint8_t* payload_;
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

template <int kHigh, int kLow>
std::uint16_t readMagnitude(const BitStream& bits) {
  const std::uint32_t value = bits.Read<kHigh, 15>() << 1;
  if constexpr (kLow >= 0) {
    return static_cast<std::uint16_t>(value | bits.Read<kLow, 1>());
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

// Rate and acceleration of one axis: 12-bit fields at gyro + 12 x axis and acc + 12 x axis.
template <int kGyro, int kAcc, int kAxis = 0>
void readRates(const BitStream& bits, DecodedSample& out) {
  // The 12-bit rate sits in the top of a 16-bit word; the device's unit is 0.1 of that word,
  // truncated toward zero as the device does. A multiple of sixteen times 0.1 lies too far from
  // a whole number for rounding to cross one, so the integer division (which truncates toward
  // zero) gives the same count as the product in double precision, without the conversions.
  const int word = signExtend12(bits.Read<kGyro + 12 * kAxis, 12>()) * 16;
  out.rawAngularRate[kAxis] = static_cast<std::int16_t>(word / 10);
  out.rawAcceleration[kAxis] = signExtend12(bits.Read<kAcc + 12 * kAxis, 12>());
  if constexpr (kAxis < 2) readRates<kGyro, kAcc, kAxis + 1>(bits, out);
}

// One template per sample: with the layout known at compile time every field read is a fixed
// load and shift.
template <int kIndex>
void decodeSample(const BitStream& bits, std::uint8_t signs, float lastGood[4],
                  DecodedSample& out) {
  constexpr FieldLayout f = kSample[kIndex];
  const std::uint16_t x = readMagnitude<f.x, f.xLow>(bits);
  const std::uint16_t y = readMagnitude<f.y, f.yLow>(bits);
  const std::uint16_t z = readMagnitude<f.z, f.zLow>(bits);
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
  if (bits.Read<f.wSign, 1>() != 0) raw[0] = -raw[0];
  for (int i = 0; i < 4; ++i) out.quaternion[i] = scaleComponent(raw[i]);
  for (int i = 0; i < 3; ++i) {
    if (signs & (1u << (f.signShift + i))) out.quaternion[1 + i] = -out.quaternion[1 + i];
  }

  readRates<f.gyro, f.acc>(bits, out);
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
