#include "packet_encoder/packet_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "packet_encoder/packet_framing.h"

namespace tk {
namespace {

// The sensor packet: start mark, type, device frame id, sensor id, 30 bytes of payload words,
// the sign byte, the check byte and the end mark.
constexpr std::uint8_t kSensorPacketType = 9;
constexpr int kFrameIdByte = 2;
constexpr int kSensorIdByte = 3;
constexpr int kPayloadByte = 4;
constexpr int kSignByte = 34;
constexpr int kCheckByte = 35;
constexpr int kEndByte = 36;

constexpr int kFieldMin = -2048;
constexpr int kFieldMax = 2047;
// The raw length of a unit quaternion is 65000.975; the device's reader rebuilds w from the
// square, written out so that the reconstruction below matches it to the last bit.
constexpr double kRawUnitLengthSquared = 4225126750.950625;
const double kRawUnit = std::sqrt(kRawUnitLengthSquared);
// Accelerometer types 0, 1 and 2.
constexpr double kCountsPerG[3] = {256.0, 128.0, 1365.0};

// The 240 payload bits as a big-endian bit string; written back as little-endian words.
class BitWriter {
 public:
  void Write(int pos, int n, std::uint32_t value) {
    for (int i = 0; i < n; ++i) {
      if ((value >> (n - 1 - i)) & 1u) {
        const int bit = pos + i;
        bytes_[bit >> 3] |= static_cast<std::uint8_t>(0x80u >> (bit & 7));
      }
    }
  }
  void CopyWordsTo(std::uint8_t* payload) const {
    for (int i = 0; i < 15; ++i) {
      payload[2 * i] = bytes_[2 * i + 1];
      payload[2 * i + 1] = bytes_[2 * i];
    }
  }

 private:
  std::uint8_t bytes_[30] = {};
};

// The reader's reconstruction of the raw w from the vector part; NaN when too long.
float decodedRawW(std::uint16_t x, std::uint16_t y, std::uint16_t z) {
  const float fx = x, fy = y, fz = z;
  const float squares = fx * fx + fy * fy + fz * fz;
  return static_cast<float>(std::sqrt(kRawUnitLengthSquared - squares));
}

// Candidate magnitudes around target: its two neighbours on the grid of step 1 or 2. Wider
// searches were tried; they cost x, y and z more than they gain for w.
constexpr int kCandidates = 2;
void candidates(double target, int step, std::uint16_t out[kCandidates]) {
  const int low = static_cast<int>(std::floor(std::max(target, 0.0) / step)) * step;
  for (int i = 0; i < kCandidates; ++i) {
    out[i] = static_cast<std::uint16_t>(std::min(low + i * step, 65534));
  }
}

// Chooses the vector part whose decoding, w included, is closest to the quaternion (smallest
// largest error in raw units). The device sends no w: it is rebuilt from the vector part, so its
// precision falls as |w| does; for |w| >= 0.7 every component decodes within 2e-5 of the input
// times the raw unit length.
void encodeQuaternion(const float q[4], SampleSlot slot, RawSensorSample& raw) {
  const double target[4] = {std::fabs(q[0]) * kRawUnit, std::fabs(q[1]) * kRawUnit,
                            std::fabs(q[2]) * kRawUnit, std::fabs(q[3]) * kRawUnit};
  const int yzStep = slot == SampleSlot::kSecond ? 2 : 1;
  std::uint16_t cx[kCandidates], cy[kCandidates], cz[kCandidates];
  candidates(target[1], 1, cx);
  candidates(target[2], yzStep, cy);
  candidates(target[3], yzStep, cz);

  double best = std::numeric_limits<double>::infinity();
  for (std::uint16_t x : cx) {
    for (std::uint16_t y : cy) {
      for (std::uint16_t z : cz) {
        const float w = decodedRawW(x, y, z);
        if (!std::isfinite(w)) continue;
        const double error = std::max({std::fabs(w - target[0]), std::fabs(x - target[1]),
                                       std::fabs(y - target[2]), std::fabs(z - target[3])});
        if (error < best) {
          best = error;
          raw.x = x;
          raw.y = y;
          raw.z = z;
        }
      }
    }
  }
  raw.negativeW = q[0] < 0;
  raw.negativeX = q[1] < 0;
  raw.negativeY = q[2] < 0;
  raw.negativeZ = q[3] < 0;
}

std::int16_t rateField(float degreesPerSecond) {
  const int centre = static_cast<int>(std::lround(degreesPerSecond / 1.6));
  int best = std::min(std::max(centre, kFieldMin), kFieldMax);
  for (int f = centre - 1; f <= centre + 1; ++f) {
    if (f < kFieldMin || f > kFieldMax) continue;
    if (std::fabs(decodedAngularRate(f) - degreesPerSecond) <
        std::fabs(decodedAngularRate(best) - degreesPerSecond)) {
      best = f;
    }
  }
  return static_cast<std::int16_t>(best);
}

std::int16_t accelerationField(float g, int acceleratorType) {
  if (acceleratorType < 0 || acceleratorType > 2) return 0;
  const long counts = std::lround(static_cast<double>(g) * kCountsPerG[acceleratorType]);
  return static_cast<std::int16_t>(std::min<long>(std::max<long>(counts, kFieldMin), kFieldMax));
}

std::uint32_t field12(std::int16_t value) { return static_cast<std::uint32_t>(value) & 0xFFFu; }

}  // namespace

int decodedAngularRate(int field) { return static_cast<int>(std::trunc(field * 16 * 0.1)); }

RawSensorSample toRawSample(const SensorSample& sample, int acceleratorType, SampleSlot slot) {
  RawSensorSample raw;
  encodeQuaternion(sample.quaternion, slot, raw);
  for (int i = 0; i < 3; ++i) {
    raw.gyro[i] = rateField(sample.angularRate[i]);
    raw.acceleration[i] = accelerationField(sample.acceleration[i], acceleratorType);
  }
  return raw;
}

SensorPacket encodeRawSensorPacket(std::uint8_t frameId, std::uint8_t sensorId,
                                   const RawSensorSample& s1, const RawSensorSample& s2) {
  BitWriter bits;
  bits.Write(0, 15, s1.x >> 1);
  bits.Write(15, 15, s1.y >> 1);
  bits.Write(30, 15, s1.z >> 1);
  for (int i = 0; i < 3; ++i) {
    bits.Write(45 + 12 * i, 12, field12(s1.gyro[i]));
    bits.Write(81 + 12 * i, 12, field12(s1.acceleration[i]));
  }
  bits.Write(117, 15, s2.x >> 1);
  bits.Write(132, 15, s2.y >> 1);
  bits.Write(147, 15, s2.z >> 1);
  bits.Write(162, 1, s1.negativeW ? 1 : 0);
  bits.Write(163, 1, s2.negativeW ? 1 : 0);
  for (int i = 0; i < 3; ++i) {
    bits.Write(164 + 12 * i, 12, field12(s2.gyro[i]));
    bits.Write(200 + 12 * i, 12, field12(s2.acceleration[i]));
  }
  bits.Write(236, 1, s2.x & 1u);
  bits.Write(237, 1, s1.z & 1u);
  bits.Write(238, 1, s1.y & 1u);
  bits.Write(239, 1, s1.x & 1u);

  SensorPacket packet{};
  packet[0] = kFrameStartMark;
  packet[1] = kSensorPacketType;
  packet[kFrameIdByte] = frameId;
  packet[kSensorIdByte] = sensorId;
  bits.CopyWordsTo(packet.data() + kPayloadByte);
  std::uint8_t signs = 0;
  const bool negative[6] = {s1.negativeX, s1.negativeY, s1.negativeZ,
                            s2.negativeX, s2.negativeY, s2.negativeZ};
  for (int i = 0; i < 6; ++i) {
    if (negative[i]) signs |= static_cast<std::uint8_t>(1u << (2 + i));
  }
  packet[kSignByte] = signs;
  packet[kCheckByte] = checkByte(packet.data(), kCheckByte);
  packet[kEndByte] = kFrameEndMark;
  return packet;
}

SensorPacket encodeSensorPacket(std::uint8_t frameId, std::uint8_t sensorId,
                                const SensorSample& first, const SensorSample& second,
                                int acceleratorType) {
  return encodeRawSensorPacket(frameId, sensorId,
                               toRawSample(first, acceleratorType, SampleSlot::kFirst),
                               toRawSample(second, acceleratorType, SampleSlot::kSecond));
}

void appendDeviceFrame(std::vector<std::uint8_t>& stream, std::uint8_t frameId,
                       const SensorFrameSamples* sensors, std::size_t count) {
  stream.reserve(stream.size() + count * kSensorPacketBytes);
  for (std::size_t i = 0; i < count; ++i) {
    const SensorFrameSamples& s = sensors[i];
    const SensorPacket packet =
        encodeSensorPacket(frameId, s.sensorId, s.first, s.second, s.acceleratorType);
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
}

std::vector<std::uint8_t> encodeDeviceFrame(std::uint8_t frameId,
                                            const std::vector<SensorFrameSamples>& sensors) {
  std::vector<std::uint8_t> stream;
  appendDeviceFrame(stream, frameId, sensors.data(), sensors.size());
  return stream;
}

}  // namespace tk
