/*
 * Checks the table that links bones to sensor ids in both directions, and the two functions that
 * judge from it which combination modes and poses a binding permits. Several bones may hold the
 * same id, and the search by sensor must then give the lowest bone, whatever the order of binding.
 * Id 0 stands for no sensor and is never found. A long random run compares the search with a plain
 * array after every change.
 */
#include "ck/input/sensor_binding_table.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace ck {
namespace {

TEST(SensorBindingTable, SensorZeroIsNeverFoundEvenWhereBonesHoldZero) {
  SensorBindingTable table;
  EXPECT_EQ(table.BoneOfSensor(0), -1);
}

TEST(SensorBindingTable, LookupBySensorFindsTheLowestBone) {
  SensorBindingTable table;
  // The higher bone is bound first, so returning the earliest binding would fail. Once 3 is
  // unbound, 6 must be found again.
  table.Bind(6, 42);
  table.Bind(3, 42);
  EXPECT_EQ(table.BoneOfSensor(42), 3);
  table.Unbind(3);
  EXPECT_EQ(table.BoneOfSensor(42), 6);
  EXPECT_STREQ(table.BoneNameOfSensor(42), "LeftFoot");
}

// Long random runs of binding, rebinding, unbinding and clearing, with ids a packet can carry
// and ids only a recorded set-up can: every lookup gives the lowest bound bone, as a plain search
// over the bones does.
TEST(SensorBindingTable, LookupFollowsEveryRebinding) {
  std::mt19937 random(34);
  SensorBindingTable table;
  // Mirrors the table with one id per bone, 0 for none. Each change below must be made in both.
  std::array<int, kBoneCount> ids{};
  auto search = [&ids](int sensorId) {
    if (sensorId == 0) return -1;
    for (int bone = 0; bone < kBoneCount; ++bone) {
      if (ids[static_cast<std::size_t>(bone)] == sensorId) return bone;
    }
    return -1;
  };
  // The modulus 11 below is the number of entries here. Entries such as -3 and 256 do not fit a
  // byte but must still be found when bound.
  const int kIdsTried[] = {-3, 0, 1, 2, 3, 17, 254, 255, 256, 300, 1 << 20};
  for (int step = 0; step < 20000; ++step) {
    const int roll = static_cast<int>(random() % 1000);
    const int bone = static_cast<int>(random() % kBoneCount);
    if (roll < 700) {
      // Few ids, so that several bones share one.
      const int id = roll < 650 ? static_cast<int>(random() % 6) : kIdsTried[random() % 11];
      table.Bind(bone, id);
      ids[static_cast<std::size_t>(bone)] = id;
    } else if (roll < 995) {
      table.Unbind(bone);
      ids[static_cast<std::size_t>(bone)] = 0;
    } else {
      table.Clear();
      ids.fill(0);
    }
    for (int id : kIdsTried) ASSERT_EQ(table.BoneOfSensor(id), search(id)) << "step " << step;
    // 4 and 5 are bound above but missing from kIdsTried.
    for (int id = 4; id < 6; ++id) ASSERT_EQ(table.BoneOfSensor(id), search(id)) << step;
  }
}

TEST(SensorBindingTable, SensorOfBoneOutsideTheTableIsNone) {
  SensorBindingTable table;
  // 166 is the last bone, so 167 and -1 are the nearest indices outside.
  table.Bind(166, 9);
  EXPECT_EQ(table.SensorOfBone(166), 9);
  EXPECT_EQ(table.SensorOfBone(167), 0);
  EXPECT_EQ(table.SensorOfBone(-1), 0);
}

TEST(SensorBindingTable, NameOfAnUnboundSensorIsNull) {
  SensorBindingTable table;
  EXPECT_EQ(table.BoneNameOfSensor(9), nullptr);
}

// The four flags are the expected answers for modes 0 to 3, in this order.
struct ModeCase {
  std::vector<int> bones;
  bool arm, upper, full, lower;
};

class CombinationModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CombinationModes, BindingSuitsTheModesItCovers) {
  SensorBindingTable table;
  // Counting from 1 gives each bone a different id and avoids 0, which would leave it unbound.
  int id = 1;
  for (int bone : GetParam().bones) table.Bind(bone, id++);
  EXPECT_EQ(bindingSuitsCombinationMode(table, 0), GetParam().arm);
  EXPECT_EQ(bindingSuitsCombinationMode(table, 1), GetParam().upper);
  EXPECT_EQ(bindingSuitsCombinationMode(table, 2), GetParam().full);
  EXPECT_EQ(bindingSuitsCombinationMode(table, 3), GetParam().lower);
  EXPECT_FALSE(bindingSuitsCombinationMode(table, 4));
}

// Adding 18 to the fourth list turns on mode 2. The last list then lacks 5 and has 8 instead,
// which turns off modes 2 and 3 and turns on 0 and 1.
INSTANTIATE_TEST_SUITE_P(Bindings, CombinationModes,
                         ::testing::Values(ModeCase{{}, false, false, false, false},
                                           ModeCase{{13}, true, false, false, false},
                                           ModeCase{{9, 0, 18}, true, true, false, false},
                                           ModeCase{{1, 2, 4, 5, 0}, false, false, false, true},
                                           ModeCase{{1, 2, 4, 5, 0, 18}, false, false, true, true},
                                           ModeCase{
                                               {1, 2, 4, 0, 18, 8}, true, true, false, false}));

TEST(SensorBindingTable, PoseOneIsAlwaysAllowedInLowerBodyMode) {
  SensorBindingTable table;
  // These two checks need the table still empty: mode 3 must accept pose 1 without a single
  // sensor, while mode 2 refuses it.
  EXPECT_FALSE(bindingAllowsPose(table, 1, 2));
  EXPECT_TRUE(bindingAllowsPose(table, 1, 3));
  table.Bind(15, 1);
  table.Bind(18, 2);
  EXPECT_TRUE(bindingAllowsPose(table, 3, 2));
  EXPECT_FALSE(bindingAllowsPose(table, 2, 2));
}

}  // namespace
}  // namespace ck
