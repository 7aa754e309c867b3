#include "ck/solving/acceleration_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_scale_table.h"

namespace ck {
namespace {

struct CheckRig {
  SensorScaleTable scale;
  SensorBindingTable binding;
  AccelerationCheck check;
  CheckRig() {
    check.SetScaleTable(&scale);
    check.SetBindingTable(&binding);
  }
};

TEST(AccelerationCheck, WithoutTablesTheDefaultLimitsApply) {
  AccelerationCheck check;
  const float within[3] = {0, 7.8f, 1};
  const float beyond[3] = {0, 8.0f, 1};
  EXPECT_EQ(check.CheckAcceleration(3, within), 0);
  EXPECT_EQ(check.CheckAcceleration(3, beyond), 1);  // out of the 7.9 g range
  const float jump[3] = {0, -3, 1};                  // 11 g from the last reading
  EXPECT_EQ(check.CheckAcceleration(3, jump), 1);
  EXPECT_FLOAT_EQ(check.AccelerationRangeOf(3), 7.9f);
}

TEST(AccelerationCheck, JumpsAndSaturationMarkTheBoneBad) {
  CheckRig rig;
  AccelerationCheck& k = rig.check;
  const float rest[3] = {0, 0, 1};
  EXPECT_EQ(k.CheckAcceleration(8, rest), 0);
  const float jump[3] = {0, 0, 11.5f};  // 10.5 g away from the last accepted value
  EXPECT_EQ(k.CheckAcceleration(8, jump), 1);
  // The old reference stays, so the same reading jumps again.
  EXPECT_EQ(k.CheckAcceleration(8, jump), 1);
  const float high[3] = {0, 8.5f, 5};  // within the jump limit, above the 7.9 g range
  EXPECT_EQ(k.CheckAcceleration(8, high), 1);
  // It became the reference: 11.5 g is now less than 10 g away.
  EXPECT_EQ(k.CheckAcceleration(8, jump), 1);  // still saturated
  rig.scale.SetAcceleratorType(8, 1);          // 15.9 g range
  rig.binding.Bind(8, 9);
  EXPECT_EQ(k.CheckAcceleration(8, jump), 0);
}

TEST(AccelerationCheck, RangeComesFromTheBoneThatCarriesTheSensor) {
  CheckRig rig;
  AccelerationCheck& k = rig.check;
  rig.scale.SetAcceleratorType(0, 1);   // hips 15.9
  rig.scale.SetAcceleratorType(18, 2);  // Spine2 23.9
  rig.scale.SetAcceleratorType(15, 0);  // Head 7.9
  rig.scale.SetAcceleratorType(2, 2);
  rig.binding.Bind(2, 5);
  struct Case {
    int bone;
    float range;
  };
  // Without a Spine2 sensor the trunk bones fall back to the hips.
  for (Case c : {Case{1, 15.9f}, Case{3, 23.9f}, Case{2, 23.9f}, Case{16, 15.9f}, Case{17, 15.9f},
                 Case{20, 15.9f}, Case{13, 15.9f}, Case{90, 7.9f}}) {
    EXPECT_FLOAT_EQ(k.AccelerationRangeOf(c.bone), c.range) << c.bone;
  }
  rig.binding.Bind(18, 6);
  rig.binding.Bind(15, 7);
  for (Case c : {Case{16, 7.9f}, Case{17, 23.9f}, Case{19, 23.9f}, Case{7, 23.9f}, Case{20, 23.9f},
                 Case{12, 23.9f}}) {
    EXPECT_FLOAT_EQ(k.AccelerationRangeOf(c.bone), c.range) << c.bone;
  }
  rig.binding.Bind(0, 8);  // with a hips sensor Spine takes the hips' range
  EXPECT_FLOAT_EQ(k.AccelerationRangeOf(20), 15.9f);
}

TEST(AccelerationCheck, AWholeFrameIsCheckedAsBoneByBone) {
  // Binding setups: none, a few sensors, the 21 body segments, and sensors on spare rows too.
  const std::vector<std::vector<int>> setups = {
      {},
      {2, 18},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
      {0, 15, 85, 120, 159, 163}};
  for (std::size_t n = 0; n < setups.size(); ++n) {
    SCOPED_TRACE(n);
    CheckRig byBone, byFrame;
    for (CheckRig* rig : {&byBone, &byFrame}) {
      for (int b = 0; b < kBoneCount; ++b) rig->scale.SetAcceleratorType(b, b % 3);
      int id = 1;
      for (int bone : setups[n]) rig->binding.Bind(bone, id++);
    }
    // Readings rising through the 7.9, 15.9 and 23.9 g ranges, with a jump on some bones.
    for (int frame = 0; frame < 4; ++frame) {
      float acc[kBoneCount][3];
      for (int b = 0; b < kBoneCount; ++b) {
        acc[b][0] = 0.5f * static_cast<float>(b % 7);
        acc[b][1] = static_cast<float>(frame * 6 + b % 5) - (b % 11 == 0 && frame == 2 ? 25 : 0);
        acc[b][2] = 1;
      }
      int expected[kBoneCount];
      for (int b = 0; b < kBoneCount; ++b) expected[b] = byBone.check.CheckAcceleration(b, acc[b]);
      int bad[kBoneCount];
      byFrame.check.CheckFrame(acc, bad);
      for (int b = 0; b < kBoneCount; ++b) ASSERT_EQ(bad[b], expected[b]) << frame << " " << b;
    }
  }
}

}  // namespace
}  // namespace ck
