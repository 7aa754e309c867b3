#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "kmcp/crc8.h"
#include "kmcp/frame.h"
#include "kmcp/motion_frame.h"

namespace kmcp {
namespace {

// Words w0..w14 hold one big-endian bit stream: stream bit 0 is bit 15 of w0.
class BitStream {
 public:
  static constexpr int kWords = 15;

  void Load(const std::uint8_t* payload) {
    for (int k = 0; k < kWords; ++k) {
      bits_[2 * k] = payload[2 * k + 1];
      bits_[2 * k + 1] = payload[2 * k];
    }
  }
  void Store(std::uint8_t* payload) const {
    for (int k = 0; k < kWords; ++k) {
      payload[2 * k] = bits_[2 * k + 1];
      payload[2 * k + 1] = bits_[2 * k];
    }
  }
  std::uint32_t Read(int at, int width) const {
    std::uint32_t value = 0;
    for (int i = at; i < at + width; ++i)
      value = value << 1 | ((bits_[i >> 3] >> (7 - (i & 7))) & 1u);
    return value;
  }
  void Write(int at, int width, std::uint32_t value) {
    for (int i = at + width - 1; i >= at; --i, value >>= 1) {
      const auto mask = static_cast<std::uint8_t>(0x80u >> (i & 7));
      bits_[i >> 3] =
          static_cast<std::uint8_t>((value & 1u) ? bits_[i >> 3] | mask : bits_[i >> 3] & ~mask);
    }
  }

 private:
  std::uint8_t bits_[2 * kWords] = {};
};

// Where one sample's fields lie in the stream.
struct SampleLayout {
  int quaternion[3];  // bits 15..1 of the x, y, z magnitudes
  int angularRate;    // three 12-bit fields in a row
  int acceleration;   // three 12-bit fields in a row
  int negativeW;
  // Bit 0 of the magnitudes: in the stream (w14 bits 0-3) or in the low byte of w15.
  int lowBitInStream[3];  // -1: in w15
  int lowBitInW15[3];     // -1: in the stream
  int signInW15[3];
};

constexpr SampleLayout kLayout[2] = {
    {{0, 15, 30}, 45, 81, 162, {239, 238, 237}, {-1, -1, -1}, {2, 3, 4}},
    {{117, 132, 147}, 164, 200, 163, {236, -1, -1}, {-1, 0, 1}, {5, 6, 7}},
};

constexpr int kW15 = 30;  // payload index of w15's low byte (frame byte 34)
constexpr int kFieldMin = -2048, kFieldMax = 2047;
// Squared raw length of a unit quaternion (65000.975 squared).
constexpr double kUnitLengthSquared = 4225126750.950626;

int SignExtend12(std::uint32_t field) {
  return (field & 0x800u) ? static_cast<int>(field) - 0x1000 : static_cast<int>(field);
}

std::int16_t RateOfField(int field) {
  return static_cast<std::int16_t>(std::trunc(field * 16 * 0.1));
}

float ScaleComponent(float c) {
  c = static_cast<float>(static_cast<double>(c) * 0.153846);
  return static_cast<float>(static_cast<double>(c) * 0.0001);
}

// The magnitude whose unpacking gives |c| back: unpacking scales by 0.999999 / 65000, so the
// nearest integer to |c| x 65000 is the magnitude that was sent.
std::uint32_t MagnitudeOf(float c) {
  if (std::isnan(c)) return 0;
  const double scaled = std::fabs(static_cast<double>(c)) * 65000.0;
  return scaled >= 65535.0 ? 65535u : static_cast<std::uint32_t>(std::lround(scaled));
}

// The field that unpacks to exactly this rate when one does; the nearest one otherwise.
int FieldOfRate(int rate) {
  const int centre = static_cast<int>(std::lround(rate / 1.6));
  int best = std::clamp(centre, kFieldMin, kFieldMax);
  for (int field = centre - 1; field <= centre + 1; ++field) {
    if (field < kFieldMin || field > kFieldMax) continue;
    if (std::abs(RateOfField(field) - rate) < std::abs(RateOfField(best) - rate)) best = field;
  }
  return best;
}

std::uint32_t Field12(int value) {
  return static_cast<std::uint32_t>(std::clamp(value, kFieldMin, kFieldMax)) & 0xFFFu;
}

void UnpackSample(const BitStream& bits, const std::uint8_t* payload, const SampleLayout& at,
                  MotionSample* sample) {
  std::uint32_t magnitude[3];
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t low = at.lowBitInStream[k] >= 0 ? bits.Read(at.lowBitInStream[k], 1)
                                                        : (payload[kW15] >> at.lowBitInW15[k]) & 1u;
    magnitude[k] = bits.Read(at.quaternion[k], 15) << 1 | low;
  }
  const float x = static_cast<float>(magnitude[0]), y = static_cast<float>(magnitude[1]),
              z = static_cast<float>(magnitude[2]);
  const float squares = x * x + y * y + z * z;
  const double rest = kUnitLengthSquared - static_cast<double>(squares);
  const float w =
      rest > 0 ? static_cast<float>(std::sqrt(rest)) : std::numeric_limits<float>::quiet_NaN();
  const float magnitudes[4] = {w, x, y, z};
  const bool negative[4] = {bits.Read(at.negativeW, 1) != 0,
                            ((payload[kW15] >> at.signInW15[0]) & 1u) != 0,
                            ((payload[kW15] >> at.signInW15[1]) & 1u) != 0,
                            ((payload[kW15] >> at.signInW15[2]) & 1u) != 0};
  // The sign goes on as a sign bit, so that even an unusable w (NaN) keeps it.
  for (int i = 0; i < 4; ++i)
    sample->quaternion[i] =
        std::copysign(ScaleComponent(magnitudes[i]), negative[i] ? -1.0f : 1.0f);
  for (int k = 0; k < 3; ++k) {
    sample->angularRate[k] = RateOfField(SignExtend12(bits.Read(at.angularRate + 12 * k, 12)));
    sample->acceleration[k] =
        static_cast<std::int16_t>(SignExtend12(bits.Read(at.acceleration + 12 * k, 12)));
  }
}

void PackSample(const MotionSample& sample, const SampleLayout& at, BitStream* bits,
                std::uint8_t* w15) {
  bits->Write(at.negativeW, 1, std::signbit(sample.quaternion[0]) ? 1 : 0);
  for (int k = 0; k < 3; ++k) {
    const float c = sample.quaternion[k + 1];
    const std::uint32_t magnitude = MagnitudeOf(c);
    bits->Write(at.quaternion[k], 15, magnitude >> 1);
    if (at.lowBitInStream[k] >= 0)
      bits->Write(at.lowBitInStream[k], 1, magnitude & 1u);
    else
      *w15 = static_cast<std::uint8_t>(*w15 | (magnitude & 1u) << at.lowBitInW15[k]);
    if (std::signbit(c)) *w15 = static_cast<std::uint8_t>(*w15 | 1u << at.signInW15[k]);
    bits->Write(at.angularRate + 12 * k, 12, Field12(FieldOfRate(sample.angularRate[k])));
    bits->Write(at.acceleration + 12 * k, 12, Field12(sample.acceleration[k]));
  }
}

}  // namespace

void UnpackMotionPayload(const std::uint8_t payload[kMotionPayloadLength], MotionSample* a,
                         MotionSample* b) {
  BitStream bits;
  bits.Load(payload);
  UnpackSample(bits, payload, kLayout[0], a);
  UnpackSample(bits, payload, kLayout[1], b);
}

void PackMotionPayload(const MotionSample& a, const MotionSample& b,
                       std::uint8_t payload[kMotionPayloadLength]) {
  BitStream bits;
  std::uint8_t w15 = 0;
  PackSample(a, kLayout[0], &bits, &w15);
  PackSample(b, kLayout[1], &bits, &w15);
  bits.Store(payload);
  payload[kW15] = w15;
}

std::uint32_t BuildType9Frame(const void* record, void* out, std::uint32_t size) {
  if (!out || size == 0) return kMotionFrameLength;
  if (size < kMotionFrameLength || !record) return 0;
  DecodedMotion motion;
  std::memcpy(&motion, record, sizeof motion);
  if (motion.sampleCount != 2) return 0;
  auto* frame = static_cast<std::uint8_t*>(out);
  frame[0] = kStartByte;
  frame[kTypeOffset] = kMotionFrame;
  frame[kSequenceOffset] = static_cast<std::uint8_t>(motion.sequence & 0xFF);
  frame[kSourceOffset] = motion.sensorId;
  const MotionSample a = motion.samples[0], b = motion.samples[1];
  PackMotionPayload(a, b, frame + 4);
  frame[35] = Crc8(frame, frame + 35);
  frame[36] = kEndByte;
  return kMotionFrameLength;
}

}  // namespace kmcp
