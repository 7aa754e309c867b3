/*
 * Builds streams of motion frames in memory and checks that FrameCutter finds the frames however
 * the bytes are split. Each builder copies a filled library header over the first 64 bytes of a
 * buffer and leaves filler bytes as the values; join strings frames into one stream. cut feeds
 * that stream piecewise and returns one described line per frame, to be compared with kLines. The
 * FrameHeader tests go straight to readFrameHeader with a patched frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CkLib.h"
#include "datasender_loopback/frame_cutter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using loopback::FrameCutter;
using loopback::FrameInfo;

// Frames laid out with the solver library's own header records.
Bytes bvhFrame(int avatar, const char* name, int index, std::uint16_t values) {
  BvhDataFrameHeader header{};
  header.beginToken = 0xDDFF;
  header.version = 0x01010000;
  header.dataCount = values;
  header.withDisplacement = 1;
  header.avatarIndex = avatar;
  // Copying one byte less than the field leaves the last byte at the zero set by header{}, so the
  // name stays terminated.
  std::strncpy(header.avatarName, name, sizeof header.avatarName - 1);
  header.frameIndex = index;
  header.rotationOrder = 1;
  header.endToken = 0xEEFF;
  // Each value takes four bytes, so 354 values give 64 + 1416 = 1480 bytes.
  Bytes frame(64 + 4u * values, 0x42);
  std::memcpy(frame.data(), &header, 64);
  return frame;
}

Bytes oldBvhFrame(int avatar, const char* name, int index, std::uint32_t values) {
  BvhDataFrameOldHeader header{};
  header.beginToken = 0xDDFF;
  // The tokens match those of bvhFrame, so the version has to tell the two BVH headers apart.
  header.version = 0x01000003;
  header.dataCount = values;
  header.withDisplacement = 1;
  header.avatarIndex = avatar;
  std::strncpy(header.avatarName, name, sizeof header.avatarName - 1);
  header.frameIndex = index;
  header.endToken = 0xEEFF;
  Bytes frame(64 + 4u * values, 0x43);
  std::memcpy(frame.data(), &header, 64);
  return frame;
}

Bytes calculationFrame(int avatar, const char* name, int index, std::uint32_t values) {
  CalcDataFrameHeader header{};
  header.beginToken = 0x88FF;
  header.version = 0x01000003;
  header.dataCount = values;
  header.avatarIndex = avatar;
  std::strncpy(header.avatarName, name, sizeof header.avatarName - 1);
  header.frameIndex = index;
  header.endToken = 0x99FF;
  Bytes frame(64 + 4u * values, 0x44);
  std::memcpy(frame.data(), &header, 64);
  return frame;
}

std::vector<std::string> cut(const Bytes& stream, std::size_t piece, FrameCutter& cutter) {
  std::vector<std::string> lines;
  // The last piece may be shorter; piece must not be 0, or the loop would not advance. The cutter
  // has to keep its state between calls, since a frame can span many pieces.
  for (std::size_t at = 0; at < stream.size(); at += piece)
    cutter.feed(stream.data() + at, std::min(piece, stream.size() - at),
                [&](const FrameInfo& frame) { lines.push_back(loopback::describeFrame(frame)); });
  return lines;
}

Bytes join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Same order, names and counts as the frames in mixedStream; change both together.
const std::vector<std::string> kLines = {
    "BVH  avatar 0 \"Alice\" frame 17 values 354",
    "CALC avatar 0 \"Alice\" frame 17 values 946",
    "BVH  avatar 1 \"Bob\" frame 3 values 360 (old header)",
    "CALC avatar 1 \"Bob\" frame 3 values 1058",
};

Bytes mixedStream() {
  return join({bvhFrame(0, "Alice", 17, 354), calculationFrame(0, "Alice", 17, 946),
               oldBvhFrame(1, "Bob", 3, 360), calculationFrame(1, "Bob", 3, 1058)});
}

class FrameCutting : public testing::TestWithParam<std::size_t> {};

TEST_P(FrameCutting, FindsEveryFrameWhateverPiecesTheBytesComeIn) {
  FrameCutter cutter;
  EXPECT_EQ(cut(mixedStream(), GetParam(), cutter), kLines);
  EXPECT_EQ(cutter.skippedBytes(), 0u);
  EXPECT_EQ(cutter.pendingBytes(), 0u);
}

// The stream is 11128 bytes long: size 1 splits even the tokens, 64 is one header, 1000 is less
// than the shortest frame, and 1 << 20 delivers everything at once.
INSTANTIATE_TEST_SUITE_P(PieceSizes, FrameCutting, testing::Values(1, 7, 64, 1000, 1 << 20));

TEST(FrameCutter, PassesOverBytesThatStartNoFrame) {
  // FF DD is the begin token in little-endian order, a false start directly before the real one.
  // The cutter must give up those two bytes as well, hence 5 skipped.
  const Bytes stream = join({Bytes{1, 2, 3, 0xFF, 0xDD}, mixedStream()});
  FrameCutter cutter;
  EXPECT_EQ(cut(stream, 13, cutter), kLines);
  EXPECT_EQ(cutter.skippedBytes(), 5u);
}

TEST(FrameCutter, KeepsAFrameThatHasNotFullyArrived) {
  const Bytes frame = calculationFrame(2, "Carol", 9, 946);
  FrameCutter cutter;
  EXPECT_TRUE(cut(Bytes(frame.begin(), frame.end() - 1), 4096, cutter).empty());
  EXPECT_EQ(cutter.pendingBytes(), frame.size() - 1);
}

TEST(FrameHeader, HeadersWithTheWrongEndOrVersionAreNotFrames) {
  Bytes frame = bvhFrame(0, "A", 1, 10);
  frame[62] = 0x00;  // end token
  EXPECT_FALSE(loopback::readFrameHeader(frame.data()));
  frame = calculationFrame(0, "A", 1, 10);
  // Lowest byte of the version, turning 0x01000003 into 0x01000004.
  frame[2] = 0x04;  // version
  EXPECT_FALSE(loopback::readFrameHeader(frame.data()));
}

TEST(FrameHeader, ANameFillingItsFieldStopsThere) {
  const char* full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 characters, no terminator
  Bytes frame = bvhFrame(0, "", 1, 0);
  // The name field starts at offset 14 and is overwritten whole, so only its width can end the
  // name.
  std::memcpy(frame.data() + 14, full, 32);
  const auto info = loopback::readFrameHeader(frame.data());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, std::string(full, 32));
}

}  // namespace
