/*
 * Writes values through ByteWriter into a growing vector and reads them back through ByteReader,
 * which walks a borrowed buffer with a position. The reads must be made in the order of the
 * writes, since the stream holds no tags or padding. The other tests cover the reader's edges: a
 * read that does not fit returns false and leaves position and output as they were. The last test
 * ties putField and getField, which work at given offsets, to the same byte layout.
 */
#include "ck/base/byte_io.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ck/base/frame_bytes.h"

namespace ck {
namespace {

// One field of every kind, written then read back; the bytes are the little-endian encoding.
TEST(ByteIo, EveryKindRoundTripsInLittleEndianOrder) {
  std::vector<std::uint8_t> bytes;
  ByteWriter w(bytes);
  w.U8(0xA5);
  w.U16(0x1234);
  w.U32(0xDEADBEEF);
  w.U64(0x0102030405060708ull);
  w.I32(-2);
  w.F32(1.0f);
  w.F64(-0.5);
  // Infinity here and the negative zero below are values that a conversion through text or
  // integers would lose.
  const float floats[3] = {0.25f, -3.0f, std::numeric_limits<float>::infinity()};
  w.F32s(floats, 3);
  const double doubles[2] = {1e300, -0.0};
  w.F64s(doubles, 2);
  w.Bytes("RAW", 3);
  w.Zeros(2);
  // One term for each write above, 64 bytes in all; padding between fields would make the sum
  // larger.
  ASSERT_EQ(w.Size(), 1u + 2 + 4 + 8 + 4 + 4 + 8 + 12 + 16 + 3 + 2);

  // The first 23 bytes cover the writes up to F32(1.0f): 1 + 2 + 4 + 8 + 4 + 4. The integer -2 is
  // FE FF FF FF in two's complement, and 1.0f is 0x3F800000, so its bytes run 00 00 80 3F.
  const std::vector<std::uint8_t> head = {0xA5, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x08,
                                          0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xFE,
                                          0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 23), head);

  ByteReader r(bytes.data(), bytes.size());
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  std::uint64_t u64 = 0;
  std::int32_t i32 = 0;
  float f32 = 0;
  double f64 = 0;
  float fs[3] = {};
  double ds[2] = {};
  char magic[3] = {};
  // The && chain evaluates left to right and stops at the first failure, so the reads happen in
  // write order. Skip(2) consumes the two zeros; without it Left() would be 2 at the end.
  ASSERT_TRUE(r.U8(u8) && r.U16(u16) && r.U32(u32) && r.U64(u64) && r.I32(i32) && r.F32(f32) &&
              r.F64(f64) && r.F32s(fs, 3) && r.F64s(ds, 2) && r.Bytes(magic, 3) && r.Skip(2));
  EXPECT_EQ(u8, 0xA5);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_EQ(u64, 0x0102030405060708ull);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(f32, 1.0f);
  EXPECT_EQ(f64, -0.5);
  EXPECT_EQ(fs[0], 0.25f);
  EXPECT_EQ(fs[1], -3.0f);
  EXPECT_TRUE(std::isinf(fs[2]));
  EXPECT_EQ(ds[0], 1e300);
  // -0.0 == 0.0 is true, so only the sign bit shows that the negative zero survived.
  EXPECT_TRUE(std::signbit(ds[1]));
  EXPECT_EQ(std::string(magic, 3), "RAW");
  EXPECT_EQ(r.Left(), 0u);
  EXPECT_EQ(r.Position(), bytes.size());
}

// Each kind of read against a buffer that ends exactly at its end and one byte short of it.
struct ShortCase {
  const char* kind;
  // Number of bytes that one call of read consumes; the test sizes its buffers from it, so it must
  // match the lambda exactly.
  std::size_t size;
  // A plain function pointer: the lambdas in the table convert to it because they capture nothing.
  bool (*read)(ByteReader&);
};

class ByteReaderEdges : public ::testing::TestWithParam<ShortCase> {};

// Runs one kind of read against three readers: one with exactly enough bytes, one that lacks a
// single byte, and one with no bytes at all.
TEST_P(ByteReaderEdges, ExactEndSucceedsAndOneShortFailsWithoutMoving) {
  const ShortCase& c = GetParam();
  // One byte more than the read needs, so that both readers below can have c.size bytes: one
  // starts at the second byte, the other at the first. The fill value does not matter, since only
  // success and position are checked.
  const std::vector<std::uint8_t> bytes(c.size + 1, 0x11);
  // Exactly enough: the read succeeds and nothing is left.
  ByteReader exact(bytes.data() + 1, c.size);
  EXPECT_TRUE(c.read(exact)) << c.kind;
  EXPECT_EQ(exact.Left(), 0u) << c.kind;
  // One byte short, after a first byte was read: the read fails and the position stays.
  ByteReader shortOne(bytes.data(), c.size);
  std::uint8_t first = 0;
  // Taking one byte leaves c.size - 1. For u64 that is 7 of the 8 bytes needed, for u8 it is 0 of
  // 1. It also makes the start position 1, so a failed read that reset the position to 0 would be
  // noticed.
  ASSERT_TRUE(shortOne.U8(first));
  EXPECT_FALSE(c.read(shortOne)) << c.kind;
  EXPECT_EQ(shortOne.Position(), 1u) << c.kind;
  // And from an empty buffer (a null pointer with no bytes) nothing is ever read.
  ByteReader empty(nullptr, 0);
  EXPECT_FALSE(c.read(empty)) << c.kind;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ByteReaderEdges,
                         ::testing::Values(ShortCase{"u8", 1,
                                                     [](ByteReader& r) {
                                                       // Left uninitialised here and in the cases below:
                                                       // the test looks only at the returned bool, never at
                                                       // the value.
                                                       std::uint8_t v;
                                                       return r.U8(v);
                                                     }},
                                           ShortCase{"u16", 2,
                                                     [](ByteReader& r) {
                                                       std::uint16_t v;
                                                       return r.U16(v);
                                                     }},
                                           ShortCase{"u32", 4,
                                                     [](ByteReader& r) {
                                                       std::uint32_t v;
                                                       return r.U32(v);
                                                     }},
                                           ShortCase{"u64", 8,
                                                     [](ByteReader& r) {
                                                       std::uint64_t v;
                                                       return r.U64(v);
                                                     }},
                                           ShortCase{"i32", 4,
                                                     [](ByteReader& r) {
                                                       std::int32_t v;
                                                       return r.I32(v);
                                                     }},
                                           ShortCase{"f32", 4,
                                                     [](ByteReader& r) {
                                                       float v;
                                                       return r.F32(v);
                                                     }},
                                           ShortCase{"f64", 8,
                                                     [](ByteReader& r) {
                                                       double v;
                                                       return r.F64(v);
                                                     }},
                                           ShortCase{"f32 x3", 12,
                                                     [](ByteReader& r) {
                                                       // Counts are in elements, not bytes: three floats
                                                       // take the 12 bytes given as the size.
                                                       float v[3];
                                                       return r.F32s(v, 3);
                                                     }},
                                           ShortCase{"f64 x2", 16,
                                                     [](ByteReader& r) {
                                                       double v[2];
                                                       return r.F64s(v, 2);
                                                     }},
                                           ShortCase{"bytes", 5,
                                                     [](ByteReader& r) {
                                                       char v[5];
                                                       return r.Bytes(v, 5);
                                                     }},
                                           ShortCase{"skip", 7,
                                                     [](ByteReader& r) { return r.Skip(7); }}),
                         [](const ::testing::TestParamInfo<ShortCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and needs them to be unique. Dropping the other characters turns "f32
                           // x3" into "f32x3", which still differs from "f32".
                           std::string name;
                           for (const char* p = info.param.kind; *p != '\0'; ++p) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(ByteIo, FailedReadLeavesItsOutputUntouched) {
  const std::uint8_t bytes[3] = {1, 2, 3};
  ByteReader r(bytes, sizeof bytes);
  std::int32_t v = 77;
  // Three bytes are left and four are needed; filling v with the bytes that are there would change
  // the 77.
  EXPECT_FALSE(r.I32(v));
  EXPECT_EQ(v, 77);
  float fs[2] = {5.0f, 6.0f};
  // Two floats need 8 bytes, so the call fails as a whole and the first element keeps its old
  // value too.
  EXPECT_FALSE(r.F32s(fs, 2));
  EXPECT_EQ(fs[0], 5.0f);
}

// A count taken from a file can be anything: a huge one never wraps around the bounds check.
TEST(ByteIo, HugeCountsFailInsteadOfWrapping) {
  const std::uint8_t bytes[16] = {};
  ByteReader r(bytes, sizeof bytes);
  // Moves off the start so that a check adding the count to the position has something to overflow
  // with: 4 plus the largest size_t wraps to 3, which would seem to fit in 16 bytes.
  ASSERT_TRUE(r.Skip(4));
  EXPECT_FALSE(r.Has(std::numeric_limits<std::size_t>::max()));
  EXPECT_FALSE(r.Skip(std::numeric_limits<std::size_t>::max()));
  float f = 0;
  // Here the multiplication wraps: max / 2 elements of 4 bytes give a byte count that wraps to -4
  // modulo the range of size_t, and adding the position 4 makes it 0.
  EXPECT_FALSE(r.F32s(&f, std::numeric_limits<std::size_t>::max() / 2));
  double d = 0;
  // max / 4 + 1 is a quarter of the size_t range, so times 8 bytes it wraps to exactly 0, a length
  // that would pass any bounds check.
  EXPECT_FALSE(r.F64s(&d, std::numeric_limits<std::size_t>::max() / 4 + 1));
  // None of the four refused calls may have moved the reader from where Skip(4) left it.
  EXPECT_EQ(r.Position(), 4u);
}

TEST(ByteIo, BackStepsToReadAgainAndStopsAtTheStart) {
  const std::uint8_t bytes[4] = {1, 0, 0, 0};
  ByteReader r(bytes, sizeof bytes);
  std::int32_t v = 0;
  ASSERT_TRUE(r.I32(v));
  // Returns to position 0, so the next read sees the first byte again: 1, the low byte of the
  // integer just read.
  r.Back(4);
  std::uint8_t b = 0;
  ASSERT_TRUE(r.U8(b));
  EXPECT_EQ(b, 1);
  // The position is 1 at this point; stepping back further than that stops at 0 instead of
  // wrapping below it.
  r.Back(100);
  EXPECT_EQ(r.Position(), 0u);
}

// The offset fields of the fixed records are the same encoding as the streamed ones.
TEST(FrameBytes, OffsetFieldsMatchTheStreamedEncoding) {
  std::vector<std::uint8_t> streamed;
  ByteWriter w(streamed);
  w.U16(0xBEEF);
  w.I32(-123456);
  w.F32(3.5f);
  w.F64(-2.25);
  // The filler is nonzero so that a byte no putField call wrote stands out in the comparison, even
  // where the expected byte is 0.
  std::vector<std::uint8_t> placed(streamed.size(), 0xCC);
  // Each offset is the sum of the sizes before it: 0, 2, 2 + 4 = 6 and 6 + 4 = 10, ending at 18
  // bytes. The fields are therefore not aligned to their own size within the record.
  putField<std::uint16_t>(placed.data(), 0, 0xBEEF);
  putField<std::int32_t>(placed.data(), 2, -123456);
  putField<float>(placed.data(), 6, 3.5f);
  putField<double>(placed.data(), 10, -2.25);
  EXPECT_EQ(placed, streamed);
  EXPECT_EQ(getField<std::uint16_t>(placed.data(), 0), 0xBEEF);
  EXPECT_EQ(getField<std::int32_t>(placed.data(), 2), -123456);
  EXPECT_EQ(getField<float>(placed.data(), 6), 3.5f);
  EXPECT_EQ(getField<double>(placed.data(), 10), -2.25);
}

}  // namespace
}  // namespace ck
