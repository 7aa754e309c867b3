/*
 * Pins the byte layout of the BVH frame packet, a 64-byte header followed by float data. The
 * compile-time checks fix where the struct fields sit, and the tests read the same offsets from
 * the raw bytes, so a moved field fails on one side or the other. Configure comes first in each
 * test because it sizes the frame; names, frame fields and values are filled in afterwards.
 */
#include "ck/output/bvh_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CkLib/ck_outputs.h"
#include "ck/base/frame_bytes.h"

namespace ck {
namespace {

static_assert(sizeof(BvhDataFrameHeader) == 64, "current header is 64 bytes");
static_assert(sizeof(BvhDataFrameOldHeader) == 64, "old header is 64 bytes");
// The name takes 32 bytes in both layouts: 14 to 45 in the current header, 22 to 53 in the old
// one. Moving any of these offsets changes what a byte-level reader sees.
static_assert(offsetof(BvhDataFrameHeader, dataCount) == 6, "");
static_assert(offsetof(BvhDataFrameHeader, avatarIndex) == 10, "");
static_assert(offsetof(BvhDataFrameHeader, avatarName) == 14, "");
static_assert(offsetof(BvhDataFrameHeader, frameIndex) == 46, "");
static_assert(offsetof(BvhDataFrameHeader, rotationOrder) == 50, "");
static_assert(offsetof(BvhDataFrameHeader, endToken) == 62, "");
static_assert(offsetof(BvhDataFrameOldHeader, avatarName) == 22, "");
static_assert(offsetof(BvhDataFrameOldHeader, frameIndex) == 58, "");

// dataCount counts floats and includes the six reference floats when they are present; valuesStart
// is a byte offset from the start of the header.
struct LayoutCase {
  int nodes;
  int withDisplacement;
  int withReference;
  int dataCount;
  int valuesStart;
};

class BvhPacketLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BvhPacketLayout, SizesTheFrameForTheNodesAndFlags) {
  const LayoutCase c = GetParam();
  BvhPacket packet;
  packet.Configure(c.nodes, c.withDisplacement, c.withReference);
  const std::uint8_t* h = packet.Header();
  EXPECT_EQ(h[0], 0xFF);
  EXPECT_EQ(h[1], 0xDD);
  EXPECT_EQ(getField<std::uint32_t>(h, 2), 0x01010000u);
  // The low byte of the version comes first, so 0x01010000 is stored as 00 00 01 01.
  EXPECT_EQ(h[2], 0x00);
  EXPECT_EQ(h[5], 0x01);
  EXPECT_EQ(getField<std::uint16_t>(h, 6), c.dataCount);
  EXPECT_EQ(h[8], c.withDisplacement);
  EXPECT_EQ(h[9], c.withReference);
  EXPECT_EQ(h[62], 0xFF);
  EXPECT_EQ(h[63], 0xEE);
  EXPECT_EQ(packet.ValuesStart(), c.valuesStart);
  EXPECT_EQ(packet.DataCount(), c.dataCount);
}

// With displacement each node has 6 floats: 59 * 6 = 354, plus 6 for the reference block gives
// 360, and the values move from byte 64 to 64 + 6 * 4 = 88. Without it only the root has 6 and the
// others 3: 6 + 58 * 3 = 180.
INSTANTIATE_TEST_SUITE_P(
    Frames, BvhPacketLayout,
    ::testing::Values(LayoutCase{59, 1, 0, 354, 64}, LayoutCase{59, 1, 1, 360, 88},
                      LayoutCase{59, 0, 0, 180, 64}, LayoutCase{61, 0, 0, 186, 64},
                      LayoutCase{66, 1, 1, 402, 88}, LayoutCase{66, 0, 0, 201, 64}));

TEST(BvhPacket, ValuesFollowTheReferenceBlock) {
  BvhPacket packet;
  packet.Configure(59, 1, 1);
  std::vector<float> values(354);
  // The added half keeps value 0 from looking like the zeros of the reference block in front of
  // it.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) + 0.5f;
  const std::uint8_t* h = packet.CopyValues(values.data());
  EXPECT_EQ(h, packet.Header());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(packet.Data()[i], 0.0f);
  EXPECT_EQ(getField<float>(h, 88), 0.5f);
  EXPECT_EQ(getField<float>(h, 88 + 353 * 4), 353.5f);
}

TEST(BvhPacket, OldLayoutWidensTheFieldsAndRestoresTheCurrentOne) {
  BvhPacket packet;
  packet.Configure(59, 1, 1);
  packet.SetName("Avatar07");
  packet.SetFrameFields(7, 1234, 5);
  std::uint8_t current[64];
  std::memcpy(current, packet.Header(), 64);
  EXPECT_EQ(getField<std::int32_t>(current, 10), 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(current + 14), "Avatar07");
  EXPECT_EQ(getField<std::int32_t>(current, 46), 1234);
  EXPECT_EQ(getField<std::int32_t>(current, 50), 5);

  packet.SwitchToOldHeader();
  const std::uint8_t* h = packet.Header();
  const std::uint8_t version[4] = {0x03, 0x00, 0x00, 0x01};
  EXPECT_EQ(std::memcmp(h + 2, version, 4), 0);
  // Count and both flags grow from 2, 1 and 1 bytes to 4 each, which pushes the avatar index from
  // 10 to 18.
  EXPECT_EQ(getField<std::uint32_t>(h, 6), 360u);
  EXPECT_EQ(getField<std::uint32_t>(h, 10), 1u);
  EXPECT_EQ(getField<std::uint32_t>(h, 14), 1u);
  EXPECT_EQ(getField<std::int32_t>(h, 18), 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(h + 22), "Avatar07");
  EXPECT_EQ(getField<float>(h, 54), 0.0f);
  EXPECT_EQ(getField<std::int32_t>(h, 58), 1234);
  EXPECT_EQ(getField<std::uint16_t>(h, 0), 0xDDFF);
  EXPECT_EQ(getField<std::uint16_t>(h, 62), 0xEEFF);

  packet.RestoreCurrentHeader();
  EXPECT_EQ(std::memcmp(packet.Header(), current, 64), 0);
}

TEST(BvhPacket, LongNamesAreCutToThirtyOneCharacters) {
  BvhPacket packet;
  packet.Configure(59, 1, 0);
  // Of the 36 characters 31 stay; with the terminator they fill the 32-byte field exactly.
  packet.SetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_STREQ(reinterpret_cast<const char*>(packet.Header() + 14),
               "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_EQ(getField<std::uint16_t>(packet.Header(), 62), 0xEEFF);
}

TEST(BvhPacket, ALayoutBeyondTheBufferIsClampedToIt) {
  BvhPacket packet;
  packet.Configure(1000, 1, 1);
  // The capacity is in bytes, hence the factor 4 on the float count.
  EXPECT_LE(packet.ValuesStart() + packet.ValueCount() * 4, BvhPacket::kCapacity);
}

}  // namespace
}  // namespace ck
