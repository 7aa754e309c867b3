/*
 * Tests the calibration file's reader, writer and record checks by building files byte by byte in
 * a temporary folder. A file is three magic bytes, an optional eight-byte version and the raw
 * bytes of one CalibrationData. The fixture's own encoder states this layout separately from the
 * writer, so a change of format shows up as a mismatch. Refusal tests start from a valid image,
 * damage it, and require both the error code and an untouched output record.
 */
#include "ck/solving/calibration_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "ck/base/last_error.h"
#include "ck/solving/body_dimensions.h"

namespace ck {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

CalibrationData sampleRecord(int index) {
  CalibrationData r;
  // Clears the name's tail and the rows the loop skips, so that whole records can be compared with
  // memcmp.
  std::memset(&r, 0, sizeof r);
  r.avatarIndex = index;
  std::snprintf(r.avatarName, sizeof r.avatarName, "Dancer");
  r.bodyDimensions = defaultBodyDimensions();
  // Length is about 1 (0.25 + 0.75), as the directions below also have; a forward vector of the
  // wrong length is refused.
  r.bodyForward = {0.5f, 0.866f, 0};
  r.bodyLeft = {0.866f, -0.5f, 0};
  for (int bone = 0; bone < 96; ++bone) {  // the reserved and prop rows stay zero
    const float a = 0.01f * static_cast<float>(bone);
    r.primaryDirections[bone] = {std::cos(a), 0, std::sin(a)};
    r.secondaryDirections[bone] = {0, std::cos(a), -std::sin(a)};
    r.tPoseAccelerations[bone] = {0, 0, 1};
  }
  return r;
}

class CalibrationFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seed and test name keep the tests' folders apart. A parameterised test's name contains a
    // slash, so this can be a nested path, which create_directories builds in full.
    dir_ = fs::temp_directory_path() /
           ("ck_calibration_file_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "Calibration_Avatar00.dat").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void writeBytes(const Bytes& bytes) {
    // Truncation lets one test write several files in turn. The stream closes on return, so the
    // bytes are on file before a reader opens it. An empty vector still creates a file, which
    // keeps "empty" distinct from "missing".
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes readBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Without the version the record starts at byte 3, with it at byte 11. The record is copied as
  // it lies in memory, so field offsets in the file equal those in the struct.
  static Bytes fileOf(const CalibrationData& r, bool withVersion,
                      LibraryVersion v = LibraryVersion{3, 2, 2, 7251}) {
    Bytes bytes = {'C', 'A', 'L'};
    if (withVersion) {
      std::uint8_t vb[8];
      v.WriteBytes(vb);
      bytes.insert(bytes.end(), vb, vb + 8);
    }
    const char* p = reinterpret_cast<const char*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
    return bytes;
  }
  // A reader must leave the caller's record alone when it refuses the file.
  void expectRefused(int code) {
    CalibrationData out;
    // A non-zero pattern reveals partial writes, including zeros, that a cleared record would
    // hide.
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(readCalibrationFile(path_, &out), code);
    const auto* p = reinterpret_cast<const unsigned char*>(&out);
    // ASSERT stops at the first changed byte instead of reporting thousands; it leaves only this
    // helper, not the calling test.
    for (std::size_t i = 0; i < sizeof out; ++i) ASSERT_EQ(p[i], 0x5A) << "byte " << i;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(CalibrationFile, PathIsTheFolderAndTheTwoDigitIndex) {
  // The folder is a plain prefix: the caller supplies its trailing slash, and an empty one gives a
  // bare file name.
  EXPECT_EQ(calibrationFilePath("/data/", 0), "/data/Calibration_Avatar00.dat");
  EXPECT_EQ(calibrationFilePath("/data/", 7), "/data/Calibration_Avatar07.dat");
  EXPECT_EQ(calibrationFilePath("", 12), "Calibration_Avatar12.dat");
}

TEST_F(CalibrationFile, WritesMagicVersionAndRecordAndReadsThemBack) {
  const CalibrationData r = sampleRecord(0);
  ASSERT_EQ(writeCalibrationFile(path_, r, LibraryVersion{3, 2, 2, 7251}), 0);
  const Bytes bytes = readBytes();
  ASSERT_EQ(bytes.size(), kCalibrationFileSize);
  EXPECT_EQ(bytes, fileOf(r, true));
  CalibrationData back;
  ASSERT_EQ(readCalibrationFile(path_, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST_F(CalibrationFile, SavingReplacesTheEarlierFile) {
  ASSERT_EQ(writeCalibrationFile(path_, sampleRecord(0), libraryVersion()), 0);
  CalibrationData second = sampleRecord(0);
  second.bodyForward = {1, 0, 0};
  ASSERT_EQ(writeCalibrationFile(path_, second, libraryVersion()), 0);
  // Appending instead of replacing would double the size, while a reader might still accept the
  // first record.
  EXPECT_EQ(readBytes().size(), kCalibrationFileSize);
  CalibrationData back;
  ASSERT_EQ(readCalibrationFile(path_, &back), 0);
  EXPECT_EQ(back.bodyForward.x, 1.0f);
}

TEST_F(CalibrationFile, WritingIntoAMissingFolderFailsWithSeven) {
  EXPECT_EQ(
      writeCalibrationFile((dir_ / "absent" / "x.dat").string(), sampleRecord(0), libraryVersion()),
      kErrOpenFile);
}

TEST_F(CalibrationFile, ReadsTheOlderLayoutWithoutVersion) {
  // An index whose low half reads as a major above 20 marks the older layout ...
  CalibrationData r = sampleRecord(21);
  writeBytes(fileOf(r, false));
  CalibrationData back;
  ASSERT_EQ(readCalibrationFile(path_, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
  // ... and so does a file that holds exactly one record after the magic.
  r = sampleRecord(0);
  // Index 0 would read as major 0, which is not above 20, so here only the length can identify the
  // older layout.
  writeBytes(fileOf(r, false));
  ASSERT_EQ(readCalibrationFile(path_, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST_F(CalibrationFile, AVersionWithAnImpossibleRevisionShiftsTheRecordAndIsRefused) {
  // The version is then read as the record's first bytes: the body dimensions land on zeros of
  // the name, and a record that is not sound is refused rather than applied.
  writeBytes(fileOf(sampleRecord(0), true, LibraryVersion{3, 2, 2, 60000}));
  // The record is taken from byte 3 instead of 11, so its offset 68, where the dimensions start,
  // falls on the true record's offset 60. That is inside the name (offsets 4 to 67), far past
  // "Dancer", so the first two dimensions read as zero.
  expectRefused(kErrNotCalibrationFile);
}

TEST_F(CalibrationFile, MissingFileGivesSix) { expectRefused(kErrCalibrationFileMissing); }

struct BadFile {
  // Becomes the test's suffix, so it must be unique and hold only letters, digits or underscores.
  const char* name;
  // A plain function pointer, so the lambdas given here cannot capture anything.
  void (*spoil)(Bytes&);
};

class RefusedFiles : public CalibrationFile, public ::testing::WithParamInterface<BadFile> {};

TEST_P(RefusedFiles, AreRefusedWithSixteenAndNothingIsRead) {
  Bytes bytes = fileOf(sampleRecord(0), true);
  GetParam().spoil(bytes);
  writeBytes(bytes);
  expectRefused(kErrNotCalibrationFile);
}

// Overwrites sizeof(T) bytes at an offset within the record; 11 skips magic and version. The
// argument's type sets the width, so float fields need float values: a double would also spoil the
// next field. memcpy is needed because these positions are unaligned, and the caller must stay
// inside the buffer.
template <typename T>
void put(Bytes& b, std::size_t recordOffset, T value) {
  std::memcpy(b.data() + 11 + recordOffset, &value, sizeof value);
}

// Record offsets: dimensions at 68 (a 4-byte index plus 64 name bytes), forward at 116, primary
// directions at 140, accelerations at 4148, with 12 bytes per row. So 140 + 12 * 50 + 4 is y of
// row 50. Acceleration row 166 lies beyond the 96 rows sampleRecord fills, which shows that the
// check covers those too. ShortDirection leaves row 50 at (0.5, 0, 0.479), length about 0.69:
// neither unit nor zero.
INSTANTIATE_TEST_SUITE_P(
    Spoiled, RefusedFiles,
    ::testing::Values(
        BadFile{"WrongMagic", [](Bytes& b) { b[2] = 'T'; }},
        BadFile{"LowerCaseMagic", [](Bytes& b) { b[0] = 'c'; }},
        BadFile{"Empty", [](Bytes& b) { b.clear(); }},
        BadFile{"MagicOnly", [](Bytes& b) { b.resize(3); }},
        BadFile{"HeaderOnly", [](Bytes& b) { b.resize(11); }},
        BadFile{"OneByteShort", [](Bytes& b) { b.pop_back(); }},
        BadFile{"HalfRecord", [](Bytes& b) { b.resize(11 + 3000); }},
        BadFile{"NaNForward",
                [](Bytes& b) { put(b, 116, std::numeric_limits<float>::quiet_NaN()); }},
        BadFile{
            "InfiniteDirection",
            [](Bytes& b) { put(b, 140 + 12 * 50 + 4, std::numeric_limits<float>::infinity()); }},
        BadFile{"NaNAcceleration", [](Bytes& b) { put(b, 4148 + 12 * 166 + 8, std::nanf("")); }},
        BadFile{"ZeroHead", [](Bytes& b) { put(b, 68, 0.0f); }},
        BadFile{"NegativeFoot", [](Bytes& b) { put(b, 68 + 44, -0.28f); }},
        BadFile{"NaNHipWidth", [](Bytes& b) { put(b, 68 + 28, std::nanf("")); }},
        // Finite but absurd: the solver would put out NaN all the same.
        BadFile{"HugeDirection", [](Bytes& b) { put(b, 140 + 12 * 50, 1e30f); }},
        BadFile{"ShortDirection", [](Bytes& b) { put(b, 140 + 12 * 50, 0.5f); }},
        BadFile{"ForwardOfTwo", [](Bytes& b) { put(b, 116, 2.0f); }},
        BadFile{"HugeAcceleration", [](Bytes& b) { put(b, 4148 + 12 * 7 + 8, 1e30f); }},
        BadFile{"GiantUpperLeg", [](Bytes& b) { put(b, 68 + 32, 5.0f); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationFile, ZeroRowsOfBonesWithoutSensorAreSound) {
  CalibrationData r = sampleRecord(0);
  // Row 3 is one that sampleRecord fills, so an all-zero direction is accepted there as well,
  // unlike one that is merely short.
  r.primaryDirections[3] = {0, 0, 0};
  r.secondaryDirections[3] = {0, 0, 0};
  EXPECT_TRUE(isSoundCalibrationRecord(r));
}

TEST_F(CalibrationFile, NameIsReadWithinItsSixtyFourBytes) {
  CalibrationData r = sampleRecord(0);
  EXPECT_EQ(calibrationRecordName(r), "Dancer");
  // Fills the field with no terminator; a read that relied on one would run on into the body
  // dimensions.
  std::memset(r.avatarName, 'x', sizeof r.avatarName);
  EXPECT_EQ(calibrationRecordName(r), std::string(64, 'x'));
}

TEST_F(CalibrationFile, BodyModelPartRoundTrips) {
  BodyModel model;
  model.SetForward({0.6f, 0.8f, 0});
  model.SetTPoseAcceleration(9, {0.1f, 0.2f, 0.97f});
  const BodyCalibration c = model.Calibration();
  CalibrationData r = sampleRecord(0);
  storeBodyCalibration(c, &r);
  EXPECT_EQ(r.bodyForward.y, 0.8f);
  // Left is forward turned a quarter in the horizontal plane, (y, -x, 0): (0.6, 0.8, 0) gives
  // (0.8, -0.6, 0). The sample held 0.866 here, so the value must come from the model.
  EXPECT_EQ(r.bodyLeft.x, 0.8f);
  EXPECT_EQ(r.bodyLeft.y, -0.6f);
  // The sample's row 0 had x = cos(0) = 1, so this too proves that the store overwrote it.
  EXPECT_EQ(r.primaryDirections[0].x, -0.944f);
  EXPECT_EQ(r.tPoseAccelerations[9].y, 0.2f);
  const BodyCalibration back = bodyCalibrationOf(r);
  EXPECT_EQ(back.secondaryDirections[47].z(), c.secondaryDirections[47].z());
  // Exact equality holds because values pass through the record as floats without arithmetic.
  EXPECT_EQ(back.tPoseAccelerations[9].z(), 0.97f);
  EXPECT_EQ(back.forward.x(), 0.6f);
}

}  // namespace
}  // namespace ck
