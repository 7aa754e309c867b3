/*
 * Checks how a per-bone table of sensor scales turns raw 16-bit readings into g and angular rate
 * and back. An accelerator type chosen for a bone sets its counts per g and its range, and the
 * conversions divide raw acceleration by those counts or multiply raw rates by the bone's gyro
 * scale. Each test builds its own table, so none depends on another's settings.
 */
#include "ck/input/sensor_scale_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using ck::SensorScaleTable;

// Bones 0 and 166 are the two ends of the table and 80 lies between, so defaults that fill only
// part of it are noticed.
TEST(SensorScaleTable, StartsWithTypeZeroEverywhere) {
  SensorScaleTable table;
  EXPECT_EQ(table.accelerationJumpLimit, 10.0);
  for (int bone : {0, 80, 166}) {
    EXPECT_EQ(table.countsPerG[bone], 256.0f);
    EXPECT_EQ(table.accelerationRange[bone], 7.9f);
    EXPECT_EQ(table.gyroScale[bone], 0.017453f);
    EXPECT_EQ(ck::GetSensorAcceleratorType(table, bone), 0);
  }
}

// The rows run in order on the same bone, so each must replace both values left by the row before.
// Type -1 reads back as 3, the type with zero counts per g.
TEST(SensorScaleTable, TypesSetCountsAndRange) {
  SensorScaleTable table;
  const struct {
    int type;
    float counts, range;
    int readBack;
  } cases[] = {{0, 256, 7.9f, 0},
               {1, 128, 15.9f, 1},
               {2, 1365, 23.9f, 2},
               {3, 0, 7.9f, 3},
               {-1, 0, 7.9f, 3}};
  for (const auto& c : cases) {
    table.SetAcceleratorType(12, c.type);
    EXPECT_EQ(table.countsPerG[12], c.counts) << c.type;
    EXPECT_EQ(table.accelerationRange[12], c.range) << c.type;
    EXPECT_EQ(table.AcceleratorType(12), c.readBack) << c.type;
  }
}

// Bone 166 is the last valid index. Going from 128 back to 256 counts there shows that the setter
// really writes the final entry.
TEST(SensorScaleTable, BoneAboveTheTableIsAnError) {
  SensorScaleTable table;
  EXPECT_EQ(table.SetAcceleratorType(167, 1).Code(), 20);
  EXPECT_TRUE(table.SetAcceleratorType(166, 1).Ok());
  EXPECT_EQ(table.countsPerG[166], 128.0f);
  table.SetAcceleratorType(166, 0);
  EXPECT_EQ(table.countsPerG[166], 256.0f);
}

TEST(SensorScaleTable, ConversionsAndTheirRoundedInverses) {
  SensorScaleTable table;
  table.SetAcceleratorType(1, 1);
  const std::int16_t raw[3] = {256, -128, 2047};
  float g[3];
  ck::RawToAcceleration(table, 0, raw, g);
  EXPECT_FLOAT_EQ(g[0], 1.0f);
  EXPECT_FLOAT_EQ(g[1], -0.5f);
  // Type 1 has half the counts per g, so the same raw 256 now means 256 / 128 = 2 g. The inverse
  // below must use this bone too, or the values would not return.
  ck::RawToAcceleration(table, 1, raw, g);
  EXPECT_FLOAT_EQ(g[0], 2.0f);
  std::int16_t back[3];
  ck::AccelerationToRaw(table, 1, g, back);
  EXPECT_EQ(back[0], 256);
  EXPECT_EQ(back[1], -128);
  EXPECT_EQ(back[2], 2047);

  const std::int16_t rate[3] = {100, -3276, 0};
  float rad[3];
  ck::RawToAngularVelocity(table, 4, rate, rad);
  EXPECT_FLOAT_EQ(rad[0], 100 * 0.017453f);
  // The scale is not exact in binary, so a quotient can fall just under 100; truncating instead of
  // rounding could then give 99.
  ck::AngularVelocityToRaw(table, 4, rad, back);
  EXPECT_EQ(back[0], 100);
  EXPECT_EQ(back[1], -3276);
  EXPECT_EQ(back[2], 0);
}

TEST(SensorScaleTable, UnknownTypeConvertsToZeroInsteadOfInfinity) {
  SensorScaleTable table;
  table.SetAcceleratorType(5, 7);
  const std::int16_t raw[3] = {100, -5, 0};
  float g[3];
  // With zero counts per g, a plain division of 100 would give infinity.
  ck::RawToAcceleration(table, 5, raw, g);
  EXPECT_EQ(g[0], 0.0f);
  EXPECT_EQ(g[1], 0.0f);
}

TEST(SensorScaleTable, InverseSaturatesAtTheInt16Range) {
  SensorScaleTable table;
  const float g[3] = {1000.0f, -1000.0f, 0.0f};
  std::int16_t raw[3];
  // 1000 g at 256 counts is 256000, far outside 16 bits, so it has to stop at the nearest limit.
  ck::AccelerationToRaw(table, 0, g, raw);
  EXPECT_EQ(raw[0], 32767);
  EXPECT_EQ(raw[1], -32768);
}

// Comparing bits is stricter than comparing floats: it tells -0 from 0 and lets identical NaNs
// match.
std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(SensorScaleTable, BothConversionsAtOnceMatchEachAlone) {
  // Every 16-bit raw value in every axis, for every accelerator type and an odd gyro scale.
  SensorScaleTable table;
  for (int type = 0; type <= 3; ++type) table.SetAcceleratorType(type, type);
  table.gyroScale[2] = 0.0123f;
  for (int bone = 0; bone <= 3; ++bone) {
    // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
    for (int value = -32768; value <= 32767; ++value) {
      const auto v = static_cast<std::int16_t>(value);
      // Runs through the range backwards: -32768 gives 32767, where plain negation would not fit.
      const auto w = static_cast<std::int16_t>(-1 - value);
      const std::int16_t acc[3] = {v, w, static_cast<std::int16_t>(v / 3)};
      const std::int16_t gyro[3] = {w, static_cast<std::int16_t>(v / 7), v};
      float accAlone[3], gyroAlone[3], accBoth[3], gyroBoth[3];
      ck::RawToAcceleration(table, bone, acc, accAlone);
      ck::RawToAngularVelocity(table, bone, gyro, gyroAlone);
      ck::rawSampleToUnits(table, bone, acc, gyro, accBoth, gyroBoth);
      for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(bitsOf(accBoth[i]), bitsOf(accAlone[i])) << bone << " " << value << " " << i;
        ASSERT_EQ(bitsOf(gyroBoth[i]), bitsOf(gyroAlone[i])) << bone << " " << value << " " << i;
      }
    }
  }
}

}  // namespace
