#include "ck/input/sensor_binding_table.h"

#include <gtest/gtest.h>

namespace ck {
namespace {

TEST(SensorBindingTable, SensorZeroIsNeverFoundEvenWhereBonesHoldZero) {
  SensorBindingTable table;
  EXPECT_EQ(table.BoneOfSensor(0), -1);
}

TEST(SensorBindingTable, LookupBySensorFindsTheLowestBone) {
  SensorBindingTable table;
  table.Bind(6, 42);
  table.Bind(3, 42);
  EXPECT_EQ(table.BoneOfSensor(42), 3);
  table.Unbind(3);
  EXPECT_EQ(table.BoneOfSensor(42), 6);
  EXPECT_STREQ(table.BoneNameOfSensor(42), "LeftFoot");
}

TEST(SensorBindingTable, SensorOfBoneOutsideTheTableIsNone) {
  SensorBindingTable table;
  table.Bind(166, 9);
  EXPECT_EQ(table.SensorOfBone(166), 9);
  EXPECT_EQ(table.SensorOfBone(167), 0);
  EXPECT_EQ(table.SensorOfBone(-1), 0);
}

TEST(SensorBindingTable, NameOfAnUnboundSensorIsNull) {
  SensorBindingTable table;
  EXPECT_EQ(table.BoneNameOfSensor(9), nullptr);
}

struct ModeCase {
  std::vector<int> bones;
  bool arm, upper, full, lower;
};

class CombinationModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CombinationModes, BindingSuitsTheModesItCovers) {
  SensorBindingTable table;
  int id = 1;
  for (int bone : GetParam().bones) table.Bind(bone, id++);
  EXPECT_EQ(bindingSuitsCombinationMode(table, 0), GetParam().arm);
  EXPECT_EQ(bindingSuitsCombinationMode(table, 1), GetParam().upper);
  EXPECT_EQ(bindingSuitsCombinationMode(table, 2), GetParam().full);
  EXPECT_EQ(bindingSuitsCombinationMode(table, 3), GetParam().lower);
  EXPECT_FALSE(bindingSuitsCombinationMode(table, 4));
}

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
  EXPECT_FALSE(bindingAllowsPose(table, 1, 2));
  EXPECT_TRUE(bindingAllowsPose(table, 1, 3));
  table.Bind(15, 1);
  table.Bind(18, 2);
  EXPECT_TRUE(bindingAllowsPose(table, 3, 2));
  EXPECT_FALSE(bindingAllowsPose(table, 2, 2));
}

}  // namespace
}  // namespace ck
