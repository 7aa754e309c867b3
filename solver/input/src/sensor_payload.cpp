#include "ck/input/sensor_payload.h"

#include <emmintrin.h>  // SSE2, part of every x86-64 processor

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

// The vector part of a sample as floats, and the sum of their squares in single precision: the
// sum fixes the reconstructed w to the last bit.
struct Magnitudes {
  float x, y, z, squares;
};

template <int kIndex>
Magnitudes readMagnitudes(const BitStream& bits) {
  constexpr FieldLayout f = kSample[kIndex];
  const float x = readMagnitude<f.x, f.xLow>(bits);
  const float y = readMagnitude<f.y, f.yLow>(bits);
  const float z = readMagnitude<f.z, f.zLow>(bits);
  return {x, y, z, x * x + y * y + z * z};
}

// Sign masks of the lanes w, x, y, z by index (w negative) * 8 + (sign byte bits of x, y, z).
struct alignas(16) SignMasks {
  std::uint32_t lanes[16][4];
};
constexpr SignMasks makeSignMasks() {
  SignMasks masks{};
  for (unsigned i = 0; i < 16; ++i) {
    for (unsigned lane = 0; lane < 4; ++lane) {
      const unsigned bit = lane == 0 ? 8u : 1u << (lane - 1);
      masks.lanes[i][lane] = (i & bit) != 0 ? 0x80000000u : 0u;
    }
  }
  return masks;
}
constexpr SignMasks kSignMasks = makeSignMasks();

// The raw quaternion {w, X, Y, Z} scaled in two steps, each rounded to single precision as the
// device does; two lanes of double at a time.
__m128 scaleRaw(__m128 raw) {
  const __m128d a = _mm_set1_pd(kQuaternionScaleA);
  const __m128d b = _mm_set1_pd(kQuaternionScaleB);
  __m128d low = _mm_mul_pd(_mm_cvtps_pd(raw), a);
  __m128d high = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(raw, raw)), a);
  low = _mm_mul_pd(_mm_cvtps_pd(_mm_cvtpd_ps(low)), b);
  high = _mm_mul_pd(_mm_cvtps_pd(_mm_cvtpd_ps(high)), b);
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// The rest of a sample once its w is known. Negating before or after the scaling gives the same
// bits (rounding to nearest is symmetric), so every sign is applied at the end in one step.
template <int kIndex>
void finishSample(const BitStream& bits, std::uint8_t signs, const Magnitudes& m, float w,
                  float lastGood[4], DecodedSample& out) {
  constexpr FieldLayout f = kSample[kIndex];
  __m128 raw;
  if (std::isfinite(w)) {
    raw = _mm_setr_ps(w, m.x, m.y, m.z);
    _mm_storeu_ps(lastGood, raw);
  } else {
    raw = _mm_loadu_ps(lastGood);
  }
  const unsigned signIndex = (bits.Read<f.wSign, 1>() << 3) | ((signs >> f.signShift) & 7u);
  const __m128 mask = _mm_load_ps(reinterpret_cast<const float*>(kSignMasks.lanes[signIndex]));
  _mm_storeu_ps(out.quaternion, _mm_xor_ps(scaleRaw(raw), mask));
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
  const Magnitudes first = readMagnitudes<0>(bits);
  const Magnitudes second = readMagnitudes<1>(bits);
  // w = sqrt(unit length squared - squares), in double, for both samples in one instruction.
  const __m128d squares = _mm_cvtps_pd(_mm_setr_ps(first.squares, second.squares, 0.0f, 0.0f));
  const __m128 w =
      _mm_cvtpd_ps(_mm_sqrt_pd(_mm_sub_pd(_mm_set1_pd(kRawUnitLengthSquared), squares)));
  float ws[4];
  _mm_storeu_ps(ws, w);
  finishSample<0>(bits, signs, first, ws[0], lastGood[sensorId], out[0]);
  finishSample<1>(bits, signs, second, ws[1], lastGood[sensorId], out[1]);
}

}  // namespace ck
