#include "ck/input/sensor_payload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using ck::DecodedSample;

// A bare payload (packet bytes 4..34) whose bits are set one stream bit at a time, so that the
// bit order is checked independently of any encoder.
struct Payload {
  std::uint8_t bytes[ck::kPayloadLength] = {};

  // Stream bit k is bit 15 - k % 16 of little-endian word k / 16.
  void SetStreamBit(int k) {
    const int word = k / 16;
    const int bit = 15 - k % 16;
    bytes[2 * word + (bit >= 8 ? 1 : 0)] |= static_cast<std::uint8_t>(1u << (bit % 8));
  }
  void SetField(int start, int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i) {
      if ((value >> (width - 1 - i)) & 1u) SetStreamBit(start + i);
    }
  }
  // X, Y, Z of a sample with the split of their bit 0.
  void SetMagnitudes(int sample, std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    if (sample == 0) {
      SetField(0, 15, x >> 1u);
      SetField(15, 15, y >> 1u);
      SetField(30, 15, z >> 1u);
      SetField(239, 1, x & 1u);
      SetField(238, 1, y & 1u);
      SetField(237, 1, z & 1u);
    } else {
      SetField(117, 15, x >> 1u);
      SetField(132, 15, y >> 1u);
      SetField(147, 15, z >> 1u);
      SetField(236, 1, x & 1u);
    }
  }
};

class Decoding : public ::testing::Test {
 protected:
  void SetUp() override { ck::ResetLastGoodQuaternions(lastGood_); }
  void Decode(const Payload& p, std::uint8_t sensor = 7) {
    ck::DecodeSensorPayload(lastGood_, sensor, p.bytes, out_);
  }
  ck::LastGoodQuaternions lastGood_;
  DecodedSample out_[2];
};

float scaled(float raw) {
  raw = static_cast<float>(static_cast<double>(raw) * 0.153846);
  return static_cast<float>(static_cast<double>(raw) * 0.0001);
}

TEST_F(Decoding, ZeroVectorPartGivesSlightlyLongW) {
  Decode(Payload{});
  for (const DecodedSample& s : out_) {
    EXPECT_NEAR(s.quaternion[0], 1.000014f, 1e-6f);
    EXPECT_EQ(s.quaternion[0], scaled(65000.9765625f)) << "w is 65000.976 raw in single precision";
    EXPECT_EQ(s.quaternion[1], 0.0f);
    EXPECT_EQ(s.quaternion[2], 0.0f);
    EXPECT_EQ(s.quaternion[3], 0.0f);
  }
}

// Each row sets one field to a value by stream position and expects it back from that place only.
struct FieldCase {
  const char* name;
  int start, width;
  std::uint32_t value;
  int sample;     // 0 or 1
  int component;  // 1..3 quaternion x y z (raw), 10+i gyro i, 20+i acceleration i
};

class FieldPlacement : public Decoding, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldPlacement, FieldLandsInItsComponent) {
  const FieldCase& c = GetParam();
  Payload p;
  p.SetField(c.start, c.width, c.value);
  Decode(p);
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < 3; ++i) {
      const bool quatHere = s == c.sample && c.component == 1 + i;
      // The 15-bit parts are bits 15..1 of the magnitude.
      const std::uint32_t magnitude = c.width == 15 ? c.value << 1 : c.value;
      const float quatExpected = quatHere ? scaled(static_cast<float>(magnitude)) : 0.0f;
      if (c.component <= 3) {
        EXPECT_FLOAT_EQ(out_[s].quaternion[1 + i], quatExpected) << "sample " << s << " q" << i;
      } else {
        EXPECT_EQ(out_[s].quaternion[1 + i], 0.0f) << "sample " << s << " q" << i;
      }
      const bool gyroHere = s == c.sample && c.component == 10 + i;
      EXPECT_EQ(out_[s].rawAngularRate[i], gyroHere ? static_cast<int>(c.value * 16 * 0.1) : 0)
          << "sample " << s << " gyro " << i;
      const bool accHere = s == c.sample && c.component == 20 + i;
      EXPECT_EQ(out_[s].rawAcceleration[i], accHere ? static_cast<int>(c.value) : 0)
          << "sample " << s << " acc " << i;
    }
  }
}

// Values with distinct first and last bits catch fields shifted by one bit either way.
INSTANTIATE_TEST_SUITE_P(
    EveryField, FieldPlacement,
    ::testing::Values(
        FieldCase{"X1high", 0, 15, 0x4001u, 0, 1}, FieldCase{"X1low", 239, 1, 1, 0, 1},
        FieldCase{"Y1high", 15, 15, 0x4001u, 0, 2}, FieldCase{"Y1low", 238, 1, 1, 0, 2},
        FieldCase{"Z1high", 30, 15, 0x4001u, 0, 3}, FieldCase{"Z1low", 237, 1, 1, 0, 3},
        FieldCase{"X2high", 117, 15, 0x4001u, 1, 1}, FieldCase{"X2low", 236, 1, 1, 1, 1},
        FieldCase{"Y2", 132, 15, 0x4001u, 1, 2}, FieldCase{"Z2", 147, 15, 0x4001u, 1, 3},
        FieldCase{"Gyro1x", 45, 12, 0x401u, 0, 10}, FieldCase{"Gyro1y", 57, 12, 0x401u, 0, 11},
        FieldCase{"Gyro1z", 69, 12, 0x401u, 0, 12}, FieldCase{"Acc1x", 81, 12, 0x401u, 0, 20},
        FieldCase{"Acc1y", 93, 12, 0x401u, 0, 21}, FieldCase{"Acc1z", 105, 12, 0x401u, 0, 22},
        FieldCase{"Gyro2x", 164, 12, 0x401u, 1, 10}, FieldCase{"Gyro2y", 176, 12, 0x401u, 1, 11},
        FieldCase{"Gyro2z", 188, 12, 0x401u, 1, 12}, FieldCase{"Acc2x", 200, 12, 0x401u, 1, 20},
        FieldCase{"Acc2y", 212, 12, 0x401u, 1, 21}, FieldCase{"Acc2z", 224, 12, 0x401u, 1, 22}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

TEST_F(Decoding, MagnitudesUseTheirLowBitsAtTheEnd) {
  // The high 15 bits give even raw values; the low bits at the end of the stream add the odd part.
  Payload p;
  p.SetMagnitudes(0, 12345, 23457, 3001);
  p.SetMagnitudes(1, 30001, 4000, 5002);
  Decode(p);
  EXPECT_FLOAT_EQ(out_[0].quaternion[1], scaled(12345));
  EXPECT_FLOAT_EQ(out_[0].quaternion[2], scaled(23457));
  EXPECT_FLOAT_EQ(out_[0].quaternion[3], scaled(3001));
  EXPECT_FLOAT_EQ(out_[1].quaternion[1], scaled(30001));
  EXPECT_FLOAT_EQ(out_[1].quaternion[2], scaled(4000));
  EXPECT_FLOAT_EQ(out_[1].quaternion[3], scaled(5002));
  const float s = 12345.0f * 12345.0f + 23457.0f * 23457.0f + 3001.0f * 3001.0f;
  EXPECT_EQ(out_[0].quaternion[0],
            scaled(static_cast<float>(std::sqrt(ck::kRawUnitLengthSquared - s))));
}

TEST_F(Decoding, ExtremeRateAndAccelerationFields) {
  Payload p;
  p.SetField(45, 12, 0x7FF);   // gyro 1 x
  p.SetField(57, 12, 0x800);   // gyro 1 y
  p.SetField(69, 12, 0xFFF);   // gyro 1 z: -1 -> -1.6 -> -1
  p.SetField(81, 12, 0x7FF);   // acceleration 1 x
  p.SetField(93, 12, 0x800);   // acceleration 1 y
  p.SetField(105, 12, 0xFFF);  // acceleration 1 z
  Decode(p);
  EXPECT_EQ(out_[0].rawAngularRate[0], 3275);
  EXPECT_EQ(out_[0].rawAngularRate[1], -3276);
  EXPECT_EQ(out_[0].rawAngularRate[2], -1);
  EXPECT_EQ(out_[0].rawAcceleration[0], 2047);
  EXPECT_EQ(out_[0].rawAcceleration[1], -2048);
  EXPECT_EQ(out_[0].rawAcceleration[2], -1);
}

// Every value of every rate field against the device's rule: the field in the top twelve bits of
// a signed 16-bit word, times 0.1 in double precision, truncated toward zero.
TEST_F(Decoding, EveryRateFieldValueFollowsTheDevicesRule) {
  constexpr struct {
    int start, sample, axis;
  } kRates[] = {{45, 0, 0}, {57, 0, 1}, {69, 0, 2}, {164, 1, 0}, {176, 1, 1}, {188, 1, 2}};
  for (const auto& rate : kRates) {
    for (std::uint32_t field = 0; field < 4096; ++field) {
      Payload p;
      p.SetField(rate.start, 12, field);
      Decode(p);
      const auto word = static_cast<std::int16_t>(static_cast<std::uint16_t>(field << 4));
      const auto expected = static_cast<std::int16_t>(static_cast<int>(word * 0.1));
      ASSERT_EQ(out_[rate.sample].rawAngularRate[rate.axis], expected)
          << "field " << field << " at bit " << rate.start;
    }
  }
}

TEST_F(Decoding, SignBitsNegateTheirComponents) {
  Payload p;
  p.SetMagnitudes(0, 1000, 2000, 3000);
  p.SetMagnitudes(1, 1000, 2000, 3000);
  p.SetStreamBit(162);                       // w1 negative
  p.bytes[ck::kSignByteIndex] = 0b10101011;  // y1, x2, z2 negative; bits 0 and 1 are not read
  Decode(p);
  EXPECT_LT(out_[0].quaternion[0], 0.0f);
  EXPECT_GT(out_[1].quaternion[0], 0.0f);
  EXPECT_GT(out_[0].quaternion[1], 0.0f);
  EXPECT_LT(out_[0].quaternion[2], 0.0f);
  EXPECT_GT(out_[0].quaternion[3], 0.0f);
  EXPECT_LT(out_[1].quaternion[1], 0.0f);
  EXPECT_GT(out_[1].quaternion[2], 0.0f);
  EXPECT_LT(out_[1].quaternion[3], 0.0f);
}

TEST_F(Decoding, OverlongVectorPartReusesTheSensorsLastGoodQuaternion) {
  Payload good;
  good.SetMagnitudes(0, 10000, 20000, 30000);
  good.SetMagnitudes(1, 10000, 20000, 30000);
  Decode(good, 9);
  const DecodedSample before = out_[0];

  Payload bad;
  bad.SetMagnitudes(0, 60000, 60000, 60000);
  bad.SetMagnitudes(1, 60000, 60000, 60000);
  bad.bytes[ck::kSignByteIndex] = 0b00000100;  // x1 negative: signs still apply to the reused one
  Decode(bad, 9);
  EXPECT_FLOAT_EQ(out_[0].quaternion[0], before.quaternion[0]);
  EXPECT_FLOAT_EQ(out_[0].quaternion[1], -before.quaternion[1]);
  EXPECT_FLOAT_EQ(out_[0].quaternion[2], before.quaternion[2]);
  EXPECT_FLOAT_EQ(out_[1].quaternion[3], before.quaternion[3]);

  // Another sensor id has its own entry, still the identity in raw units.
  Decode(bad, 10);
  EXPECT_NEAR(out_[0].quaternion[0], 1.53846e-5f, 1e-9f);
  EXPECT_EQ(out_[0].quaternion[2], 0.0f);
}

TEST_F(Decoding, BothSamplesOfAPacketShareTheEntry) {
  Payload p;
  p.SetMagnitudes(0, 10000, 0, 0);      // valid: becomes the entry
  p.SetMagnitudes(1, 65534, 65534, 0);  // too long: takes the entry just written
  Decode(p, 3);
  EXPECT_FLOAT_EQ(out_[1].quaternion[0], out_[0].quaternion[0]);
  EXPECT_FLOAT_EQ(out_[1].quaternion[1], out_[0].quaternion[1]);
}

// The decoding rules written out plainly: stream bits read one at a time, each step in the
// precision the device uses.
class ReferenceDecoder {
 public:
  ReferenceDecoder() { ck::ResetLastGoodQuaternions(lastGood_); }

  void Decode(std::uint8_t sensor, const std::uint8_t* payload, DecodedSample out[2]) {
    auto bit = [payload](int k) {
      const int word = payload[2 * (k / 16)] | (payload[2 * (k / 16) + 1] << 8);
      return (word >> (15 - k % 16)) & 1;
    };
    auto field = [&bit](int start, int width) {
      std::uint32_t value = 0;
      for (int i = 0; i < width; ++i)
        value = (value << 1) | static_cast<std::uint32_t>(bit(start + i));
      return value;
    };
    const std::uint32_t magnitudes[2][3] = {
        {field(0, 15) << 1 | field(239, 1), field(15, 15) << 1 | field(238, 1),
         field(30, 15) << 1 | field(237, 1)},
        {field(117, 15) << 1 | field(236, 1), field(132, 15) << 1, field(147, 15) << 1}};
    const int wSign[2] = {162, 163};
    const int rates[2] = {45, 164};
    const int accelerations[2] = {81, 200};
    for (int s = 0; s < 2; ++s) {
      float q[4];
      float sum = 0.0f;
      for (int i = 0; i < 3; ++i) {
        q[1 + i] = static_cast<float>(magnitudes[s][i]);
        sum += q[1 + i] * q[1 + i];
      }
      q[0] = static_cast<float>(std::sqrt(ck::kRawUnitLengthSquared - static_cast<double>(sum)));
      float* entry = lastGood_[sensor];
      if (std::isfinite(q[0])) {
        std::memcpy(entry, q, sizeof q);
      } else {
        std::memcpy(q, entry, sizeof q);
      }
      if (bit(wSign[s]) != 0) q[0] = -q[0];
      for (int i = 0; i < 4; ++i) out[s].quaternion[i] = scaled(q[i]);
      for (int i = 0; i < 3; ++i) {
        if ((payload[ck::kSignByteIndex] >> (2 + 3 * s + i)) & 1) {
          out[s].quaternion[1 + i] = -out[s].quaternion[1 + i];
        }
        const auto rate = static_cast<std::int16_t>(field(rates[s] + 12 * i, 12) << 4);
        out[s].rawAngularRate[i] = static_cast<std::int16_t>(static_cast<int>(rate * 0.1));
        const std::uint32_t acc = field(accelerations[s] + 12 * i, 12);
        out[s].rawAcceleration[i] =
            static_cast<std::int16_t>(acc >= 2048 ? static_cast<int>(acc) - 4096 : acc);
      }
    }
  }
  const ck::LastGoodQuaternions& LastGood() const { return lastGood_; }

 private:
  ck::LastGoodQuaternions lastGood_;
};

// Random payloads, most with a valid vector part and some too long, over a few sensors: every
// output bit and the last-good table stay those of the plain rules.
TEST_F(Decoding, RandomPayloadsDecodeAsThePlainRulesSay) {
  std::mt19937 random(120);
  ReferenceDecoder reference;
  for (int run = 0; run < 40000; ++run) {
    Payload p;
    for (std::uint8_t& byte : p.bytes) byte = static_cast<std::uint8_t>(random());
    if (run % 4 != 0) {
      // Keep the magnitudes below the unit length: clear the top bits of X, Y and Z.
      for (int start : {0, 15, 30, 117, 132, 147}) {
        for (int k = start; k < start + 2; ++k) {
          p.bytes[2 * (k / 16) + (15 - k % 16 >= 8 ? 1 : 0)] &=
              static_cast<std::uint8_t>(~(1u << ((15 - k % 16) % 8)));
        }
      }
    }
    const auto sensor = static_cast<std::uint8_t>(random() % 4);
    Decode(p, sensor);
    DecodedSample expected[2];
    reference.Decode(sensor, p.bytes, expected);
    ASSERT_EQ(std::memcmp(out_, expected, sizeof expected), 0) << "run " << run;
  }
  EXPECT_EQ(std::memcmp(lastGood_, reference.LastGood(), sizeof lastGood_), 0);
}

}  // namespace
