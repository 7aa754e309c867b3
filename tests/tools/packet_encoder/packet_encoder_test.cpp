/*
 * Packs sensor samples into 37-byte packets and reads them back with the library's decoder, so the
 * encoder is judged by what the library makes of its bytes. A packet carries two samples:
 * encodeSensorPacket takes them in physical units, decode unpacks both, and expectRoundTrip
 * compares them within the step of each field. Some tests stop at toRawSample to see the integer
 * fields, and one starts from raw fields through encodeRawSensorPacket. Seeds are fixed, so a
 * failure can be repeated.
 */
#include "packet_encoder/packet_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ck/input/device_packet.h"
#include "ck/input/sensor_payload.h"
#include "ck/input/sensor_scale_table.h"
#include "support/sensor_samples.h"

namespace {

using testsupport::kDecodedQuaternionScale;

// A random unit quaternion with |w| >= minW, random rate and acceleration.
tk::SensorSample randomSample(std::mt19937& rng, float minW = 0.0f) {
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> rate(-3200.0f, 3200.0f);
  std::uniform_real_distribution<float> acc(-7.9f, 7.9f);
  tk::SensorSample s;
  // Four normal draws divided by their length give an evenly spread direction. Samples with too
  // small a |w| are drawn again, so minW must stay well below 1 for the loop to end soon.
  do {
    float n = 0;
    for (float& c : s.quaternion) {
      c = normal(rng);
      n += c * c;
    }
    for (float& c : s.quaternion) c /= std::sqrt(n);
  } while (std::fabs(s.quaternion[0]) < minW);
  for (int i = 0; i < 3; ++i) {
    s.angularRate[i] = rate(rng);
    s.acceleration[i] = acc(rng);
  }
  return s;
}

void decode(const tk::SensorPacket& p, ck::DecodedSample out[2]) {
  // A fresh table for each packet, so a rejected quaternion cannot be replaced by one from an
  // earlier call.
  ck::LastGoodQuaternions table;
  ck::ResetLastGoodQuaternions(table);
  ck::DecodeSensorPayload(table, p[ck::kSensorIdOffset], p.data() + ck::kPayloadOffset, out);
}

// The decoded sample against what was encoded: quaternion within 2e-5 of the input scaled to the
// raw unit length, angular rate within the 1.6 deg/s field step, acceleration within one count.
void expectRoundTrip(const tk::SensorSample& in, const ck::DecodedSample& out, int type) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out.quaternion[i], in.quaternion[i] * kDecodedQuaternionScale, 2e-5f)
        << "component " << i;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(out.rawAngularRate[i], in.angularRate[i], 1.6f) << "rate " << i;
    // Dividing by the counts per g of this accelerometer type turns the raw count back into g, and
    // one count is the allowed error.
    EXPECT_NEAR(out.rawAcceleration[i] / ck::kCountsPerG[type], in.acceleration[i],
                1.0f / ck::kCountsPerG[type])
        << "acceleration " << i;
  }
}

TEST(PacketEncoder, WritesAValidSensorPacket) {
  const tk::SensorPacket p = tk::encodeSensorPacket(200, 17, {}, {});
  EXPECT_EQ(p[0], 0xFD);
  EXPECT_EQ(p[1], 9);
  EXPECT_EQ(p[2], 200);
  EXPECT_EQ(p[3], 17);
  EXPECT_EQ(p[36], 0xFE);
  EXPECT_TRUE(ck::isValidSensorPacket(p.data()));
  EXPECT_EQ(p[34] & 0x03, 0) << "bits 0 and 1 of the sign byte are unused";
}

TEST(PacketEncoder, RandomSamplesRoundTripThroughTheDecoder) {
  std::mt19937 rng(12345);
  for (int n = 0; n < 2000; ++n) {
    // Goes through the accelerometer types 0, 1 and 2 in turn.
    const int type = n % 3;
    // w is rebuilt from the vector part and loses precision as |w| falls.
    tk::SensorSample first = randomSample(rng, 0.7f);
    tk::SensorSample second = randomSample(rng, 0.7f);
    // fmod keeps the sign and brings the size below 2047 counts; a larger value would saturate and
    // miss the one-count tolerance.
    for (int i = 0; i < 3; ++i) {
      // Keep accelerations inside what the type's 12-bit field holds.
      first.acceleration[i] = std::fmod(first.acceleration[i], 2047.0f / ck::kCountsPerG[type]);
      second.acceleration[i] = std::fmod(second.acceleration[i], 2047.0f / ck::kCountsPerG[type]);
    }
    const tk::SensorPacket p = tk::encodeSensorPacket(1, 5, first, second, type);
    ck::DecodedSample out[2];
    decode(p, out);
    SCOPED_TRACE(n);
    expectRoundTrip(first, out[0], type);
    expectRoundTrip(second, out[1], type);
    // One fault would tend to fail in many samples, so the loop ends at the first bad one.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(PacketEncoder, SmallWStillDecodesToAUsableQuaternion) {
  // Near w = 0 the reconstruction is coarse but never turns into the "too long" fallback.
  std::mt19937 rng(7);
  for (int n = 0; n < 500; ++n) {
    tk::SensorSample s = randomSample(rng);
    s.quaternion[0] = 0.0f;
    const float v =
        std::sqrt(s.quaternion[1] * s.quaternion[1] + s.quaternion[2] * s.quaternion[2] +
                  s.quaternion[3] * s.quaternion[3]);
    // Setting w to 0 left the quaternion shorter than 1; this brings the vector part back to unit
    // length.
    for (int i = 1; i < 4; ++i) s.quaternion[i] /= v;
    ck::DecodedSample out[2];
    decode(tk::encodeSensorPacket(1, 5, s, s), out);
    for (const ck::DecodedSample& d : out) {
      for (int i = 1; i < 4; ++i) EXPECT_NEAR(d.quaternion[i], s.quaternion[i], 4e-5f);
      // w comes from the square root of what the vector part leaves of 1, which enlarges small
      // errors: a remainder of 0.0001 already gives w = 0.01.
      EXPECT_LT(std::fabs(d.quaternion[0]), 0.01f);
    }
  }
}

TEST(PacketEncoder, RawFieldsLandBitExact) {
  // The rate and acceleration fields take the ends of the 12-bit range, -2048 and 2047, and small
  // values of either sign.
  tk::RawSensorSample a;
  a.x = 12345;
  a.y = 54321;
  a.z = 1;
  a.gyro[0] = 2047;
  a.gyro[1] = -2048;
  a.gyro[2] = -1;
  a.acceleration[0] = -2048;
  a.acceleration[1] = 2047;
  a.acceleration[2] = 7;
  a.negativeY = true;
  tk::RawSensorSample b;
  b.x = 3;
  b.y = 40001;  // bit 0 cannot be carried
  b.z = 2;
  b.negativeW = true;
  b.negativeZ = true;
  ck::DecodedSample out[2];
  decode(tk::encodeRawSensorPacket(3, 4, a, b), out);
  // Multiplies in two steps and rounds to float after each, so the results can be compared
  // exactly; a single multiplication could differ in the last bit. For 12345 it gives about
  // 1899.23, then 0.18992.
  auto scaled = [](float raw) {
    raw = static_cast<float>(raw * 0.153846);
    return static_cast<float>(raw * 0.0001);
  };
  EXPECT_EQ(out[0].quaternion[1], scaled(12345));
  EXPECT_EQ(out[0].quaternion[2], -scaled(54321));
  EXPECT_EQ(out[0].quaternion[3], scaled(1));
  // One rate count is 1.6 deg/s and the fraction is cut off toward zero: 2047 * 1.6 = 3275.2 gives
  // 3275, -2048 * 1.6 = -3276.8 gives -3276, and -1.6 gives -1.
  EXPECT_EQ(out[0].rawAngularRate[0], 3275);
  EXPECT_EQ(out[0].rawAngularRate[1], -3276);
  EXPECT_EQ(out[0].rawAngularRate[2], -1);
  EXPECT_EQ(out[0].rawAcceleration[0], -2048);
  EXPECT_EQ(out[0].rawAcceleration[1], 2047);
  EXPECT_EQ(out[0].rawAcceleration[2], 7);
  EXPECT_EQ(out[1].quaternion[1], scaled(3));
  EXPECT_EQ(out[1].quaternion[2], scaled(40000));
  EXPECT_EQ(out[1].quaternion[3], -scaled(2));
  // Only the sign of w travels in the packet; its size is rebuilt from x, y and z.
  EXPECT_LT(out[1].quaternion[0], 0.0f);
  EXPECT_GT(out[0].quaternion[0], 0.0f);
}

TEST(PacketEncoder, SecondSampleUsesEvenYAndZ) {
  std::mt19937 rng(99);
  for (int n = 0; n < 200; ++n) {
    // The second slot has no room for bit 0 of y and z, so toRawSample must already give even
    // values.
    const tk::RawSensorSample raw = tk::toRawSample(randomSample(rng), 0, tk::SampleSlot::kSecond);
    EXPECT_EQ(raw.y % 2, 0);
    EXPECT_EQ(raw.z % 2, 0);
  }
}

TEST(PacketEncoder, OutOfRangeValuesSaturate) {
  tk::SensorSample s;
  s.angularRate[0] = 1e6f;
  s.angularRate[1] = -1e6f;
  s.acceleration[0] = 100.0f;
  s.acceleration[1] = -100.0f;
  const tk::RawSensorSample raw = tk::toRawSample(s, 0, tk::SampleSlot::kFirst);
  // Values past the 12-bit range stop at its ends. Cutting off the upper bits instead could turn a
  // strong positive rate into a negative one.
  EXPECT_EQ(raw.gyro[0], 2047);
  EXPECT_EQ(raw.gyro[1], -2048);
  EXPECT_EQ(raw.acceleration[0], 2047);
  EXPECT_EQ(raw.acceleration[1], -2048);
  EXPECT_EQ(tk::toRawSample(s, 5, tk::SampleSlot::kFirst).acceleration[0], 0)
      << "an unknown accelerometer type has no counts";
}

TEST(PacketEncoder, IdentityEncodesAsZeroVectorPart) {
  // A default sample holds the identity rotation, w = 1 with a zero vector part.
  const tk::RawSensorSample raw = tk::toRawSample({}, 0, tk::SampleSlot::kFirst);
  EXPECT_EQ(raw.x, 0);
  EXPECT_EQ(raw.y, 0);
  EXPECT_EQ(raw.z, 0);
  EXPECT_FALSE(raw.negativeW);
}

TEST(PacketEncoder, DeviceFrameHoldsOnePacketPerSensorInOrder) {
  // The ids 3, 1, 2 are out of order, so an encoder that sorted its sensors would fail.
  const std::vector<tk::SensorFrameSamples> sensors = {testsupport::sensorFrameSamples(3, 9),
                                                       testsupport::sensorFrameSamples(1, 9),
                                                       testsupport::sensorFrameSamples(2, 9)};
  const std::vector<std::uint8_t> stream = tk::encodeDeviceFrame(9, sensors);
  ASSERT_EQ(stream.size(), 3u * 37u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Packets follow each other without gaps, so packet i starts at byte 37 * i.
    const std::uint8_t* p = stream.data() + 37 * i;
    EXPECT_TRUE(ck::isValidSensorPacket(p));
    EXPECT_EQ(p[2], 9);
    EXPECT_EQ(p[3], sensors[i].sensorId);
  }
}

}  // namespace
