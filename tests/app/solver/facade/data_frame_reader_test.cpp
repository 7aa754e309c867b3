// The data frames' headers in both BVH layouts and the calculation layout, read the same way by
// every receiver; no reader reads past a frame's bytes.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlcore/solver/data_frame_reader.h"

namespace {

using tlcore::solver::DataFrameInfo;
using tlcore::solver::readBvhDataFrame;
using tlcore::solver::readCalculationDataFrame;

// Header fields sit at offsets such as 2 and 10, where a direct write of a 32-bit value could be
// misaligned, so the bytes are copied. Callers name the type because it sets how many bytes are
// written. The field must fit in the buffer; nothing checks this.
template <typename T>
void putBytes(std::vector<unsigned char>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A frame of that header layout with the values 1, 2, 3, ... after it; the header claims
// 'claimed' values.
std::vector<unsigned char> makeFrame(DataFrameInfo::Kind kind, std::uint32_t claimed, int held) {
  // A 64-byte header plus 4 bytes for each value really held: 5 values give 84 bytes. The zero
  // fill also ends the name, which is copied without a terminator.
  std::vector<unsigned char> bytes(64 + 4 * static_cast<std::size_t>(held), 0);
  switch (kind) {
    case DataFrameInfo::Kind::kBvh:
      putBytes<std::uint16_t>(bytes, 0, 0xDDFF);
      putBytes<std::uint32_t>(bytes, 2, 0x01010000);
      // The count has only 16 bits in this layout, so a claim above 65535 would be cut off. The
      // other two layouts store 32 bits.
      putBytes<std::uint16_t>(bytes, 6, static_cast<std::uint16_t>(claimed));
      // Byte 8 is the displacement flag and byte 9 the reference flag. The old header below sets
      // them the other way round, so a reader that swaps them is caught.
      bytes[8] = 1;
      bytes[9] = 0;
      putBytes<std::int32_t>(bytes, 10, 3);
      std::memcpy(bytes.data() + 14, "Char03", 6);
      putBytes<std::int32_t>(bytes, 46, 1234);
      putBytes<std::int32_t>(bytes, 50, 4);
      putBytes<std::uint16_t>(bytes, 62, 0xEEFF);
      break;
    case DataFrameInfo::Kind::kBvhOldHeader:
      putBytes<std::uint16_t>(bytes, 0, 0xDDFF);
      putBytes<std::uint32_t>(bytes, 2, 0x01000003);
      // The wider count and flags push the later fields back: the avatar index moves from offset
      // 10 to 18, the name from 14 to 22 and the frame number from 46 to 58. This layout has no
      // rotation order, which the reader reports as -1.
      putBytes<std::uint32_t>(bytes, 6, claimed);
      putBytes<std::uint32_t>(bytes, 10, 0);
      putBytes<std::uint32_t>(bytes, 14, 1);
      putBytes<std::int32_t>(bytes, 18, 3);
      std::memcpy(bytes.data() + 22, "Char03", 6);
      putBytes<std::int32_t>(bytes, 58, 1234);
      putBytes<std::uint16_t>(bytes, 62, 0xEEFF);
      break;
    case DataFrameInfo::Kind::kCalculation:
      putBytes<std::uint16_t>(bytes, 0, 0x88FF);
      // The same version number as in the old BVH header, so the version alone cannot tell the two
      // apart; the marker in the first two bytes has to.
      putBytes<std::uint32_t>(bytes, 2, 0x01000003);
      putBytes<std::uint32_t>(bytes, 6, claimed);
      putBytes<std::int32_t>(bytes, 10, 3);
      std::memcpy(bytes.data() + 14, "Char03", 6);
      putBytes<std::int32_t>(bytes, 46, 1234);
      putBytes<std::uint16_t>(bytes, 62, 0x99FF);
      break;
  }
  // The value at index i is i + 1, so a reader that is off by one element or starts at the wrong
  // offset gives a wrong number.
  for (int i = 0; i < held; ++i)
    putBytes<float>(bytes, 64 + 4 * static_cast<std::size_t>(i), i + 1.0f);
  return bytes;
}

// Picks the reader by the first two bytes: the marker 0x88FF is stored low byte first, as FF 88.
// The size is separate from the buffer, so a test can announce a shorter frame; the buffer itself
// must hold at least two bytes.
std::optional<DataFrameInfo> readFrame(const std::vector<unsigned char>& bytes, std::size_t size) {
  const int byteSize = static_cast<int>(size);
  if (bytes.at(0) == 0xFF && bytes.at(1) == 0x88) {
    return readCalculationDataFrame(reinterpret_cast<const _tagQVX_PIPE_DATA_FRAME*>(bytes.data()),
                                    byteSize);
  }
  return readBvhDataFrame(reinterpret_cast<const _tagBVH_PIPE_DATA_FRAME*>(bytes.data()), byteSize);
}

// Builds each layout with the same avatar, name, frame number and values, so the differences left
// are the flags and the rotation order, which only the first layout carries.
TEST(DataFrameReader, EachLayoutGivesItsFieldsAndValues) {
  const struct {
    DataFrameInfo::Kind kind;
    bool withDisplacement;
    bool withReference;
    int rotationOrder;
  } cases[] = {
      {DataFrameInfo::Kind::kBvh, true, false, 4},
      {DataFrameInfo::Kind::kBvhOldHeader, false, true, -1},
      {DataFrameInfo::Kind::kCalculation, false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const std::vector<unsigned char> bytes = makeFrame(c.kind, 5, 5);
    const std::optional<DataFrameInfo> info = readFrame(bytes, bytes.size());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->kind, c.kind);
    EXPECT_EQ(info->avatar, 3);
    EXPECT_EQ(info->AvatarName(), "Char03");
    EXPECT_EQ(info->frameIndex, 1234);
    EXPECT_EQ(info->withDisplacement, c.withDisplacement);
    EXPECT_EQ(info->withReference, c.withReference);
    EXPECT_EQ(info->rotationOrder, c.rotationOrder);
    // Must hold before the values are read, as the loop below asks for exactly five.
    ASSERT_EQ(info->valueCount, 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(info->Value(i), static_cast<float>(i + 1));
  }
}

// A header that claims more values than its frame holds gives only those held:
// min(count, (size - 64) / 4).
TEST(DataFrameReader, NoReaderReadsPastTheFrame) {
  // In the third row the frame has 64 + 400 + 3 = 467 bytes, and (467 - 64) / 4 gives 100 whole
  // values with 3 bytes over. In the last row the frame is a bare header, which is still accepted,
  // with no values.
  const struct {
    std::uint32_t claimed;
    int held;
    std::size_t extraBytes;  // bytes after the last whole value
    std::size_t expected;
  } cases[] = {
      {180, 180, 0, 180}, {180, 100, 0, 100}, {180, 100, 3, 100}, {10, 100, 0, 10}, {7, 0, 0, 0},
  };
  for (const DataFrameInfo::Kind kind :
       {DataFrameInfo::Kind::kBvh, DataFrameInfo::Kind::kBvhOldHeader,
        DataFrameInfo::Kind::kCalculation}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + ": " + std::to_string(c.claimed) +
                   " claimed, " + std::to_string(c.held) + " held");
      std::vector<unsigned char> bytes = makeFrame(kind, c.claimed, c.held);
      // Adds the stray bytes of an incomplete value, which must not count as one more.
      bytes.resize(bytes.size() + c.extraBytes, 0xAB);
      const std::optional<DataFrameInfo> info = readFrame(bytes, bytes.size());
      ASSERT_TRUE(info.has_value());
      EXPECT_EQ(info->valueCount, c.expected);
      // With nothing expected, the unsigned expected - 1 would wrap round to a huge index.
      if (c.expected > 0) {
        EXPECT_EQ(info->Value(c.expected - 1), static_cast<float>(c.expected));
      }
    }
  }
}

// Refusal is an empty result. Each case breaks one condition: size, null pointer, version or
// marker.
TEST(DataFrameReader, WhatIsNoFrameIsRefused) {
  const std::vector<unsigned char> bvh = makeFrame(DataFrameInfo::Kind::kBvh, 3, 3);
  // The buffer is complete; only the announced size is one byte short of the 64-byte header, so
  // the reader has to go by the size it is given.
  EXPECT_FALSE(readFrame(bvh, 63).has_value()) << "shorter than a header";
  EXPECT_FALSE(readFrame(bvh, 0).has_value());
  EXPECT_FALSE(readBvhDataFrame(nullptr, 100).has_value());

  std::vector<unsigned char> version = bvh;
  // Overwrites only the version field of a good frame, so nothing else can be the reason for the
  // refusal.
  putBytes<std::uint32_t>(version, 2, 0x01000002);
  EXPECT_FALSE(readFrame(version, version.size()).has_value()) << "an unknown version";

  const std::vector<unsigned char> calculation = makeFrame(DataFrameInfo::Kind::kCalculation, 3, 3);
  // Calls the reader directly, because readFrame would look at the marker and choose the matching
  // one. The check below does the same the other way round.
  EXPECT_FALSE(
      readBvhDataFrame(reinterpret_cast<const _tagBVH_PIPE_DATA_FRAME*>(calculation.data()),
                       static_cast<int>(calculation.size()))
          .has_value());
  EXPECT_FALSE(
      readCalculationDataFrame(reinterpret_cast<const _tagQVX_PIPE_DATA_FRAME*>(bvh.data()),
                               static_cast<int>(bvh.size()))
          .has_value());
}

// A frame that starts at an odd address reads the same.
TEST(DataFrameReader, AFrameNeedsNoAlignment) {
  const std::vector<unsigned char> bytes = makeFrame(DataFrameInfo::Kind::kBvh, 4, 4);
  // One spare byte at the front moves the frame off the vector's aligned start. The size passed on
  // is still that of the frame, without the spare byte.
  std::vector<unsigned char> shifted(bytes.size() + 1);
  std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
  const std::optional<DataFrameInfo> info =
      readBvhDataFrame(reinterpret_cast<const _tagBVH_PIPE_DATA_FRAME*>(shifted.data() + 1),
                       static_cast<int>(bytes.size()));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->avatar, 3);
  // The last of the four values, so the reading is checked up to the end of the shifted frame.
  EXPECT_EQ(info->Value(3), 4.0f);
}

}  // namespace
