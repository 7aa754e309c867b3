// Motion frames: the 37-byte frame decoded and built again, and the compact 28-byte frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "kmcp/frame.h"
#include "kmcp/motion_frame.h"
#include "packet_encoder/packet_encoder.h"
#include "test_frames.h"

namespace {

using namespace kmcptest;

// The bytes take the same road as received data: pushed into a codec, split into a message, then
// decoded as a record. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value, so a record of the wrong size fails the test and an all-zero motion is
// returned.
kmcp::DecodedMotion decodeMotion(const Bytes& frame) {
  Codec codec(kmcp::kDrivara);
  codec.Push(frame);
  const Bytes record = codec.Decode(kmcp::kMsgDecodedMotion);
  kmcp::DecodedMotion motion{};
  EXPECT_EQ(record.size(), sizeof motion);
  if (record.size() == sizeof motion) std::memcpy(&motion, record.data(), sizeof motion);
  return motion;
}

Bytes build(const kmcp::DecodedMotion& motion) {
  Bytes frame(37);
  EXPECT_EQ(kmcp::BuildType9Frame(&motion, frame.data(), 37), 37u);
  return frame;
}

// A motion frame of the given payload bytes 4-34 from sensor 7.
Bytes motionFrame(const Bytes& payload, std::uint8_t sequence = 1) {
  // Type, sequence and sensor make three bytes and the payload 31. The start byte, CRC and end
  // byte added by frame() bring the total to 37.
  Bytes b{9, sequence, 7};
  b.insert(b.end(), payload.begin(), payload.end());
  return frame(b);
}

TEST(KmcpMotionFrame, IdentityQuaternionAtRest) {
  kmcp::DecodedMotion motion{};
  motion.sensorId = 3;
  motion.sequence = 5;
  motion.sampleCount = 2;
  // Only w is set. The payload has no room for its size, just for its sign, so the identity
  // rotation with zero rates and accelerations packs to 31 zero bytes.
  for (kmcp::MotionSample& s : motion.samples) s.quaternion[0] = 1.0f;
  const Bytes frame = build(motion);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), Bytes({0xFD, 9, 5, 3}));
  EXPECT_EQ(Bytes(frame.begin() + 4, frame.begin() + 35), Bytes(31, 0));
  // The CRC over bytes 0-34 is a literal here, so a change in the CRC routine cannot hide by
  // changing both sides of the comparison.
  EXPECT_EQ(frame[35], 0x67);
  EXPECT_EQ(frame[36], 0xFE);
}

// Every bit of the payload is a field, and building is the exact inverse of decoding: whatever
// frame comes in goes out the same, so re-encoded frames carry exactly what the device sent.
TEST(KmcpMotionFrame, DecodeThenBuildGivesTheSameFrame) {
  std::mt19937 random(15);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 500; ++n) {
    // The 31 bytes are 248 bits, 124 for each of two samples: three 16-bit magnitudes, four signs
    // and six 12-bit counts. Random bytes also reach magnitudes whose squares sum to more than
    // one, which no unit quaternion has, and these must survive too.
    Bytes payload(31);
    for (std::uint8_t& b : payload) b = static_cast<std::uint8_t>(byte(random));
    const Bytes frame = motionFrame(payload, static_cast<std::uint8_t>(n));
    const kmcp::DecodedMotion motion = decodeMotion(frame);
    ASSERT_EQ(build(motion), frame) << "frame " << n;
    const kmcp::DecodedMotion again = decodeMotion(build(motion));
    // Comparing bytes rather than values also tells minus zero from zero, and so catches a lost
    // sign on a component of size zero.
    ASSERT_EQ(std::memcmp(&again, &motion, sizeof motion), 0) << "frame " << n;
  }
}

// Each field over its whole range: every quaternion magnitude, every 12-bit value.
TEST(KmcpMotionFrame, EveryFieldValueSurvivesDecodeAndBuild) {
  kmcp::MotionSample a{}, b{};
  std::uint8_t payload[kmcp::kMotionPayloadLength] = {};
  for (int m = 0; m < 65536; ++m) {
    std::memset(payload, 0, sizeof payload);
    // x of sample A: bits 15..1 in w0, bit 0 in w14.
    payload[0] = static_cast<std::uint8_t>((m >> 1) << 1);
    // For m = 0x1235 the bytes are 0x34, 0x12 and, at offset 28, 1. The low bit travels apart from
    // the other fifteen.
    payload[1] = static_cast<std::uint8_t>(m >> 8);
    payload[28] = static_cast<std::uint8_t>(m & 1);
    kmcp::UnpackMotionPayload(payload, &a, &b);
    std::uint8_t rebuilt[kmcp::kMotionPayloadLength];
    kmcp::PackMotionPayload(a, b, rebuilt);
    // The rebuilt array starts uninitialized, so the packer has to write every byte of it for this
    // to hold.
    ASSERT_EQ(std::memcmp(rebuilt, payload, sizeof payload), 0) << "magnitude " << m;
  }
  for (int field = -2048; field < 2048; ++field) {
    kmcp::MotionSample s{};
    s.quaternion[0] = 1;
    // One count is 1.6 units, cut toward zero: fields 1, 2 and 3 give 1, 3 and 4, and the ends
    // -2048 and 2047 give -3276 and 3275. Packing has to find the count that truncates back to the
    // same number.
    s.angularRate[2] = static_cast<std::int16_t>(std::trunc(field * 16 * 0.1));
    s.acceleration[0] = static_cast<std::int16_t>(field);
    // The same sample goes into both halves, since A and B lie at different bit positions. The
    // payload still holds the previous round's bits, so packing must replace them, not merge into
    // them.
    kmcp::PackMotionPayload(s, s, payload);
    kmcp::UnpackMotionPayload(payload, &a, &b);
    ASSERT_EQ(value(a.angularRate[2]), s.angularRate[2]) << "rate field " << field;
    ASSERT_EQ(value(b.angularRate[2]), s.angularRate[2]) << "rate field " << field;
    ASSERT_EQ(value(a.acceleration[0]), field);
    ASSERT_EQ(value(b.acceleration[0]), field);
  }
}

// Values that no field holds exactly go to the nearest one; counts beyond 12 bits saturate.
TEST(KmcpMotionFrame, BuildingArbitraryValuesComesAsCloseAsTheFieldsAllow) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(-1, 1);
  // The range passes the limits of both fields, about 3276 for rates and 2048 for accelerations,
  // so saturation is exercised along with rounding.
  std::uniform_int_distribution<int> wide(-4000, 4000);
  for (int n = 0; n < 500; ++n) {
    kmcp::DecodedMotion motion{};
    motion.sensorId = 9;
    motion.sampleCount = 2;
    for (kmcp::MotionSample& s : motion.samples) {
      float q[4] = {unit(random), unit(random), unit(random), unit(random)};
      const float norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
      for (int i = 0; i < 4; ++i) s.quaternion[i] = q[i] / norm;
      for (int k = 0; k < 3; ++k) {
        s.angularRate[k] = static_cast<std::int16_t>(wide(random));
        s.acceleration[k] = static_cast<std::int16_t>(wide(random));
      }
    }
    const kmcp::DecodedMotion got = decodeMotion(build(motion));
    for (int i = 0; i < 2; ++i) {
      const kmcp::MotionSample want = motion.samples[i], have = got.samples[i];
      // x, y and z are stored in steps of 1/65000, so rounding to the nearest costs at most half a
      // step. The extra tenth leaves room for float arithmetic.
      for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(have.quaternion[k], want.quaternion[k], 0.6 / 65000) << n;
      // The size of w is recovered from the unit length, which magnifies the rounding errors of x,
      // y and z by roughly 1/w. Near zero that error has no useful bound, so small values are left
      // out.
      if (std::fabs(want.quaternion[0]) > 0.1f) {
        EXPECT_EQ(std::signbit(have.quaternion[0]), std::signbit(want.quaternion[0]));
        EXPECT_NEAR(have.quaternion[0], want.quaternion[0], 1e-3);
      }
      for (int k = 0; k < 3; ++k) {
        // These limits are the truncated ends of the 12-bit field: -2048 * 1.6 = -3276.8 and 2047
        // * 1.6 = 3275.2.
        const int rate = std::clamp<int>(want.angularRate[k], -3276, 3275);
        // Neighbouring rates are one or two units apart, so the nearest is at most one away: 2
        // cannot be held and becomes 1 or 3. Accelerations are stored as plain counts and must
        // match exactly once clamped.
        EXPECT_LE(std::abs(have.angularRate[k] - rate), 1) << want.angularRate[k];
        EXPECT_EQ(value(have.acceleration[k]), std::clamp<int>(want.acceleration[k], -2048, 2047));
      }
    }
  }
}

// The packet encoder (the suit simulator's own framing) and the codec read the same bits.
TEST(KmcpMotionFrame, PacketEncoderFramesDecodeAndBuildUnchanged) {
  std::mt19937 random(8);
  std::uniform_int_distribution<int> magnitude(0, 46000), field(-2048, 2047), coin(0, 1);
  for (int n = 0; n < 300; ++n) {
    tk::RawSensorSample raw[2];
    for (tk::RawSensorSample& r : raw) {
      r.x = static_cast<std::uint16_t>(magnitude(random));
      r.y = static_cast<std::uint16_t>(magnitude(random) & ~1);  // the encoder has no room for
      r.z = static_cast<std::uint16_t>(magnitude(random) & ~1);  // bit 0 of B's y and z
      r.negativeW = coin(random);
      r.negativeX = coin(random);
      r.negativeY = coin(random);
      r.negativeZ = coin(random);
      for (int k = 0; k < 3; ++k) {
        r.gyro[k] = static_cast<std::int16_t>(field(random));
        r.acceleration[k] = static_cast<std::int16_t>(field(random));
      }
    }
    // The sequence wraps after 255. Sensor ids stay within 1 to 150, below the hub addresses 0xB0
    // and 0xC0, whose motion frames the splitter refuses.
    const tk::SensorPacket packet = tk::encodeRawSensorPacket(
        static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(1 + n % 150), raw[0], raw[1]);
    const Bytes frame(packet.begin(), packet.end());
    const kmcp::DecodedMotion motion = decodeMotion(frame);
    for (int i = 0; i < 2; ++i) {
      const kmcp::MotionSample s = motion.samples[i];
      // The tolerance is far below half a count, so this pins the exact raw magnitude, bit 0
      // included.
      EXPECT_NEAR(std::fabs(s.quaternion[1]) * 65000.0, raw[i].x, 0.07);
      EXPECT_EQ(std::signbit(s.quaternion[0]), raw[i].negativeW);
      EXPECT_EQ(std::signbit(s.quaternion[3]), raw[i].negativeZ);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(value(s.angularRate[k]), tk::decodedAngularRate(raw[i].gyro[k]));
        EXPECT_EQ(value(s.acceleration[k]), raw[i].acceleration[k]);
      }
    }
    ASSERT_EQ(build(motion), frame) << n;
  }
}

TEST(KmcpMotionFrame, BuildChecksItsBufferAndRecord) {
  kmcp::DecodedMotion motion{};
  motion.sampleCount = 2;
  std::uint8_t out[37];
  // A capacity of zero asks for the needed size, with or without a buffer. Any other capacity that
  // is too small gives 0, as does a record whose sample count is 3.
  EXPECT_EQ(kmcp::BuildType9Frame(&motion, nullptr, 0), 37u);
  EXPECT_EQ(kmcp::BuildType9Frame(&motion, out, 0), 37u);
  EXPECT_EQ(kmcp::BuildType9Frame(&motion, out, 36), 0u);
  motion.sampleCount = 3;
  EXPECT_EQ(kmcp::BuildType9Frame(&motion, out, 37), 0u);
}

// A compact frame: counter, the smallest three components, rates and accelerations with their
// signs and scales in the flag word.
Bytes compactFrame(std::uint8_t sensor, std::uint16_t flags, const std::uint16_t words[9],
                   std::uint32_t counter = 0x123456) {
  Bytes b(28, 0);
  b[0] = 0xFD;
  b[1] = 18;
  // The 24-bit counter is not contiguous, because the sensor id sits at byte 3: 0x123456 puts 0x56
  // in byte 2, 0x34 in byte 4 and 0x12 in byte 5.
  b[2] = static_cast<std::uint8_t>(counter);
  b[3] = sensor;
  b[4] = static_cast<std::uint8_t>(counter >> 8);
  b[5] = static_cast<std::uint8_t>(counter >> 16);
  for (int k = 0; k < 9; ++k) {
    b[6 + 2 * k] = static_cast<std::uint8_t>(words[k]);
    b[7 + 2 * k] = static_cast<std::uint8_t>(words[k] >> 8);
  }
  b[24] = static_cast<std::uint8_t>(flags);
  b[25] = static_cast<std::uint8_t>(flags >> 8);
  // The CRC covers bytes 0-25, so it has to be computed after the flag word is in place.
  b[26] = ck::crc8(b.data(), 26);
  b[27] = 0xFE;
  return b;
}

struct Compact {
  int result;
  std::uint32_t counter;
  std::uint8_t sensor, flags[3], status;
  float q[4], rate[3], acc[3];
};

Compact decodeCompact(const Bytes& frame) {
  // Starting from zeros keeps the outputs defined when the decoder refuses a frame. The decoder is
  // given no length, so the caller must supply all 28 bytes.
  Compact c{};
  c.result = kmcp::DecodeType18Frame(frame.data(), &c.counter, &c.sensor, c.q, c.rate, c.acc,
                                     c.flags, &c.status);
  return c;
}

TEST(KmcpCompactMotion, RebuildsTheOmittedComponentAndAppliesSignsAndScales) {
  // a, b, c = 0.6, 0, 0.48 of 32700; quaternion word 0 carries flag bit 15, rate word 1 bits
  // 14, 15.
  const std::uint16_t words[9] = {0x8000 | 19620, 0,    15696, 100, 0xC000 | 200, 300,
                                  1000,           2000, 3000};
  const std::uint16_t flags = 2 << 5     // the omitted component is y
                              | 1 << 2   // x negative
                              | 1 << 8   // rate y negative
                              | 1 << 10  // rate at the wide scale
                              | 1 << 13  // acceleration z negative
                              | 1 << 0 | 1 << 15;
  const Compact c = decodeCompact(compactFrame(5, flags, words));
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.counter, 0x123456u);
  EXPECT_EQ(c.sensor, 5);
  // The three stored components fill w, x and z in order, skipping y. Bit 15 must be masked off
  // first: 19620 / 32700 is 0.6, while the unmasked word would give about 1.6. The missing y is
  // sqrt(1 - 0.36 - 0.2304) = 0.64.
  EXPECT_NEAR(c.q[0], 0.6, 1e-6);
  EXPECT_NEAR(c.q[1], 0.0, 1e-6);
  EXPECT_NEAR(c.q[2], 0.64, 1e-4);  // the rebuilt one
  EXPECT_NEAR(c.q[3], 0.48, 1e-6);
  EXPECT_NEAR(c.rate[0], 100 * 0.24539877, 1e-4);
  EXPECT_NEAR(c.rate[1], -200 * 0.24539877, 1e-4);
  EXPECT_NEAR(c.acc[2], -3000 * 0.24464832, 1e-3);
  EXPECT_EQ(c.flags[0], 4);
  EXPECT_EQ(c.flags[1], 3);
  EXPECT_EQ(c.flags[2], 0);
  EXPECT_EQ(c.status, 3);
}

TEST(KmcpCompactMotion, RefusesWhatIsNotACompactFrame) {
  const std::uint16_t words[9] = {};
  // Sensor ids 1 to 21 are accepted. A refused frame gives 2, a null pointer 1.
  EXPECT_EQ(decodeCompact(compactFrame(0, 0, words)).result, 2);
  EXPECT_EQ(decodeCompact(compactFrame(22, 0, words)).result, 2);
  EXPECT_EQ(decodeCompact(compactFrame(21, 0, words)).result, 0);
  Bytes wrongEnd = compactFrame(1, 0, words);
  // The end byte lies outside the CRC, so the checksum still matches and only the end check can
  // refuse this frame.
  wrongEnd[27] = 0;
  EXPECT_EQ(decodeCompact(wrongEnd).result, 2);
  float q[4], r[3], a[3];
  std::uint8_t f[3], s, id;
  std::uint32_t counter;
  EXPECT_EQ(kmcp::DecodeType18Frame(nullptr, &counter, &id, q, r, a, f, &s), 1);
  EXPECT_EQ(
      kmcp::DecodeType18Frame(compactFrame(1, 0, words).data(), &counter, &id, q, r, a, f, nullptr),
      1);
}

}  // namespace
