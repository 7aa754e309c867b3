#include "ck/base/record_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace ck {
namespace {

// A record whose every byte differs from its neighbours, so that a field written at the wrong
// place or in the wrong order shows.
template <typename Record>
std::unique_ptr<Record> patterned() {
  auto r = std::make_unique<Record>();
  auto* bytes = reinterpret_cast<std::uint8_t*>(r.get());
  for (std::size_t i = 0; i < sizeof(Record); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return r;
}

// The records' C layouts have no padding, so on the little-endian machines the library runs on
// the stored bytes are the record's memory: files written before the fields were written one by
// one read the same.
template <typename Record>
void expectStoredAsItsMemory(std::size_t storedSize) {
  SCOPED_TRACE(storedSize);
  ASSERT_EQ(sizeof(Record), storedSize);
  const auto record = patterned<Record>();
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  writeRecord(out, *record);
  ASSERT_EQ(bytes.size(), storedSize);
  EXPECT_EQ(std::memcmp(bytes.data(), record.get(), storedSize), 0);

  auto read = std::make_unique<Record>();
  std::memset(read.get(), 0, sizeof(Record));
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(readRecord(in, *read));
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(std::memcmp(read.get(), record.get(), storedSize), 0);

  // One byte short: no read, and the record keeps what it held.
  std::memset(read.get(), 0x5A, sizeof(Record));
  ByteReader shortOne(bytes.data(), bytes.size() - 1);
  EXPECT_FALSE(readRecord(shortOne, *read));
  EXPECT_EQ(shortOne.Position(), 0u);
  for (std::size_t i = 0; i < sizeof(Record); ++i) {
    ASSERT_EQ(reinterpret_cast<const std::uint8_t*>(read.get())[i], 0x5A) << i;
  }
}

TEST(RecordBytes, EveryStoredRecordIsItsFieldsBackToBack) {
  expectStoredAsItsMemory<CkVec3>(12);
  expectStoredAsItsMemory<RawRecordTime>(kStoredRecordTimeSize);
  expectStoredAsItsMemory<BodyDimensions>(48);
  expectStoredAsItsMemory<KalmanParams>(kStoredKalmanParamsSize);
  expectStoredAsItsMemory<PropInfo>(kStoredPropInfoSize);
  expectStoredAsItsMemory<PropPosition>(kStoredPropPositionSize);
  expectStoredAsItsMemory<IntegralState>(CK_INTEGRAL_STATE_SIZE);
  expectStoredAsItsMemory<CalibrationData>(kStoredCalibrationSize);
}

TEST(RecordBytes, VersionIsFourLittleEndianWordsInTheOrderMajorMinorBuildRevision) {
  LibraryVersion v;
  v.major = 3;
  v.minor = 2;
  v.build = 0x0102;
  v.revision = 7251;
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  writeRecord(out, v);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{3, 0, 2, 0, 0x02, 0x01, 0x53, 0x1C}));
  std::uint8_t legacy[8];
  v.WriteBytes(legacy);
  EXPECT_EQ(std::memcmp(legacy, bytes.data(), 8), 0);
  LibraryVersion back;
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(readRecord(in, back));
  EXPECT_EQ(back, v);
  EXPECT_EQ(LibraryVersion::FromBytes(bytes.data()), v);
  ByteReader shortOne(bytes.data(), 7);
  LibraryVersion untouched;
  EXPECT_FALSE(readRecord(shortOne, untouched));
  EXPECT_EQ(untouched, LibraryVersion{});
}

}  // namespace
}  // namespace ck
