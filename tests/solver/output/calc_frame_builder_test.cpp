/*
 * Checks the calculation frame, a 64-byte header followed by 16 floats per bone: six state values
 * from the segments, four of the quaternion, three of acceleration and three of gyro. Two contact
 * floats sit between the 21st and the 22nd bone, so 59 bones make 59 * 16 + 2 = 946 floats.
 * FillHeader and FillValues write to the same builder but are independent; the float count follows
 * from the values call, because prop bones lengthen the frame.
 */
#include "ck/output/calc_frame_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CkLib/ck_outputs.h"
#include "ck/base/frame_bytes.h"

namespace ck {
namespace {

static_assert(sizeof(CalcDataFrameHeader) == 64, "calculation header is 64 bytes");
static_assert(offsetof(CalcDataFrameHeader, frameIndex) == 46, "");

// Per-bone inputs whose values tell bone and field apart.
struct Inputs {
  // Quaternions count up from 0, accelerations from 1000 and gyro values from 2000, while segments
  // are zero or negative. Bone 25, for example, has 25.1 as its second quaternion value.
  Inputs() {
    for (int b = 0; b < kBoneCount; ++b) {
      for (int k = 0; k < 4; ++k) quats[b][k] = b + 0.1f * k;
      for (int k = 0; k < 3; ++k) acc[b][k] = 1000.0f + b + 0.1f * k;
      for (int k = 0; k < 3; ++k) gyro[b][k] = 2000.0f + b + 0.1f * k;
    }
    for (int s = 0; s < kSegmentCount; ++s) {
      for (int k = 0; k < 6; ++k) segments[s][k] = -(s + 0.1 * k);
    }
  }
  float quats[kBoneCount][4];
  float acc[kBoneCount][3];
  float gyro[kBoneCount][3];
  double segments[kSegmentCount][6];
};

TEST(CalcFrameBuilder, HeaderBytesAreFixed) {
  CalcFrameBuilder builder;
  builder.FillHeader(3, "Avatar03", 77);
  Inputs in;
  const std::uint8_t* b =
      builder.FillValues(in.segments, in.quats, in.acc, in.gyro, true, false, 0);
  const std::uint8_t start[6] = {0xFF, 0x88, 0x03, 0x00, 0x00, 0x01};
  EXPECT_EQ(std::memcmp(b, start, 6), 0);
  EXPECT_EQ(getField<std::uint32_t>(b, 6), 946u);
  EXPECT_EQ(getField<std::int32_t>(b, 10), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 14), "Avatar03");
  EXPECT_EQ(getField<std::int32_t>(b, 46), 77);
  for (int i = 50; i < 62; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[62], 0xFF);
  EXPECT_EQ(b[63], 0x99);
}

TEST(CalcFrameBuilder, BonesInIndexOrderWithTheContactsAfterBoneTwenty) {
  CalcFrameBuilder builder;
  Inputs in;
  builder.FillValues(in.segments, in.quats, in.acc, in.gyro, true, false, 0);
  const float* v = builder.Values();
  // Bone 1 is the second block of 16.
  EXPECT_EQ(v[16 + 0], static_cast<float>(-1.0));
  EXPECT_EQ(v[16 + 5], static_cast<float>(-(1 + 0.5)));
  EXPECT_EQ(v[16 + 6], in.quats[1][0]);
  EXPECT_EQ(v[16 + 9], in.quats[1][3]);
  EXPECT_EQ(v[16 + 10], in.acc[1][0]);
  EXPECT_EQ(v[16 + 15], in.gyro[1][2]);
  // 336 is 21 * 16, the first float after bones 0 to 20.
  EXPECT_EQ(v[336], 1.0f);  // left foot
  EXPECT_EQ(v[337], 0.0f);  // right foot
  // The first finger bone (25) follows the contact floats and carries no state values.
  EXPECT_EQ(v[338 + 0], 0.0f);
  EXPECT_EQ(v[338 + 6], in.quats[25][0]);
  // The last of the 59 bones is LeftHandPinky3 (78).
  EXPECT_EQ(v[946 - 16 + 6], in.quats[78][0]);
  EXPECT_EQ(v[946], 0.0f);
}

TEST(CalcFrameBuilder, PropBonesAppearOnlyWithASensor) {
  CalcFrameBuilder builder;
  Inputs in;
  // Seven bits add seven blocks: 946 + 7 * 16 = 1058.
  builder.FillValues(nullptr, in.quats, in.acc, in.gyro, false, true, 0x7F);
  EXPECT_EQ(builder.DataCount(), 1058u);
  // Bits 0 and 2 stand for bones 160 and 162. Their blocks are packed, so bone 162 directly
  // follows bone 160 with no room left for 161.
  builder.FillValues(nullptr, in.quats, in.acc, in.gyro, false, true, 0x05);
  EXPECT_EQ(builder.DataCount(), 946u + 32u);
  const float* v = builder.Values();
  EXPECT_EQ(v[946 + 6], in.quats[160][0]);
  EXPECT_EQ(v[946 + 16 + 6], in.quats[162][0]);
  // Without segments every position and velocity is 0.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k], 0.0f);
  EXPECT_EQ(v[337], 1.0f);
  // Unbinding shortens the frame and clears what was behind it.
  builder.FillValues(nullptr, in.quats, in.acc, in.gyro, false, false, 0);
  EXPECT_EQ(builder.DataCount(), 946u);
  // The builder is reused, so without clearing, bone 160's quaternion would still be found here.
  EXPECT_EQ(builder.Values()[946 + 6], 0.0f);
}

}  // namespace
}  // namespace ck
