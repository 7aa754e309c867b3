// The calibration record, the calibration file, the body measurements and their errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/calibration_file.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A calibration as a client might have stored it, for the given avatar index.
CalibrationData sampleRecord(int index) {
  // Zeroing the whole record first gives padding and fields not set here known bytes, so the tests
  // can compare records with memcmp and write them to a file as raw bytes.
  CalibrationData r;
  std::memset(&r, 0, sizeof r);
  r.avatarIndex = index;
  std::strcpy(r.avatarName, "Runner");
  r.bodyDimensions = {0.2f, 0.1f, 0.7f, 0.4f, 0.31f, 0.27f, 0.2f, 0.25f, 0.5f, 0.45f, 0.07f, 0.26f};
  // With s = sqrt(0.5), forward (s, s, 0) and left (s, -s, 0) both have length 1, and their dot
  // product s*s - s*s is 0. The pair is therefore a valid turned body, clearly different from the
  // default forward of (0, 1, 0).
  const float s = std::sqrt(0.5f);
  r.bodyForward = {s, s, 0};
  r.bodyLeft = {s, -s, 0};
  for (int bone = 0; bone < 96; ++bone) {
    r.primaryDirections[bone] = {0, 0, 1};
    r.secondaryDirections[bone] = {1, 0, 0};
    r.tPoseAccelerations[bone] = {0, 0.01f, 1};
  }
  return r;
}

// Reads both structs as 12 consecutive floats starting at head, so head must stay the first member
// and the struct must hold nothing but floats up to the twelfth. A failure reports the index in
// that order, for example 8 for the value 0.5 in sampleRecord.
void expectDimensions(const BodyDimensions& actual, const BodyDimensions& expected) {
  const float* a = &actual.head;
  const float* e = &expected.head;
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(a[i], e[i], 2e-6) << "dimension " << i;
}

class CalibrationApi : public CkLibTest {
 protected:
  // Two avatars exist in each test, so indices 0 and 1 are valid and 2 is the lowest index that
  // must be refused with 500.
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
    ASSERT_EQ(CkCreateAvatar(), 1);
  }
  // Kept out of SetUp because LoadingNeedsAFileOfThisAvatar first checks what loading does while
  // no data folder is set.
  void UseFolder() {
    ASSERT_EQ(CkSetDataFolders(folder_.Path().c_str(), folder_.Path().c_str()), 0);
  }
  // Builds the file name the library looks for, such as Calibration_Avatar01.dat. The zero is
  // fixed text, so the index must be a single digit. Truncating lets a test replace an earlier
  // file of the same avatar.
  void WriteFile(int index, const std::vector<char>& bytes) {
    std::ofstream out(folder_ / ("Calibration_Avatar0" + std::to_string(index) + ".dat"),
                      std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A calibration file is an 11-byte header, "CAL" plus eight version bytes, followed by the
  // record copied as it lies in memory. The offsets in put() rely on that header length.
  static std::vector<char> FileOf(const CalibrationData& r) {
    std::vector<char> bytes = {'C', 'A', 'L', 3, 0, 2, 0, 2, 0, 0x53, 0x1C};
    const char* p = reinterpret_cast<const char*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
    return bytes;
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
  // returns a value. After a failure the returned record may hold indeterminate bytes.
  static CalibrationData Current(int avatar) {
    CalibrationData r;
    EXPECT_EQ(CkGetCalibrationData(avatar, &r), 0);
    return r;
  }

  testsupport::TempFolder folder_{"ck_calibration_api"};
};

TEST_F(CalibrationApi, DefaultBodyReadsBackThroughEveryQuery) {
  BodyDimensions dims;
  ASSERT_EQ(CkGetBoneDimensions(0, &dims), 0);
  expectDimensions(dims, ck::defaultBodyDimensions());
  EXPECT_NEAR(CkGetHipHeight(0), 1.0585f, 1e-5);
  EXPECT_FLOAT_EQ(CkGetHeelHeight(0), 0.08f);
  EXPECT_FLOAT_EQ(CkGetHipWidth(0), 0.23f);
  EXPECT_NEAR(CkGetShoulderWidth(0), 0.35f, 1e-6);
  const CkVec3 f = CkGetBodyDirection(0);
  const CkVec3 l = CkGetCalibratedBodyLeftDirection(0);
  EXPECT_EQ(f.y, 1.0f);
  EXPECT_EQ(l.x, 1.0f);
  // Starting from -1 shows that the call really wrote both zeros.
  float pitch = -1, roll = -1;
  EXPECT_EQ(CkGetPitchAndRoll(0, &pitch, &roll), 0);
  EXPECT_EQ(pitch, 0.0f);
  EXPECT_EQ(roll, 0.0f);
}

// Gives avatar 1 a body that differs from the default and derives each expected length from the
// dimensions that were set. Avatar 0 keeps the default body and serves as the reference for the
// finger lengths.
TEST_F(CalibrationApi, DimensionsRoundTripAndBoneLengthsFollowThem) {
  const BodyDimensions set = sampleRecord(0).bodyDimensions;
  ASSERT_EQ(CkSetBoneDimensions(1, &set), 0);
  BodyDimensions back;
  ASSERT_EQ(CkGetBoneDimensions(1, &back), 0);
  expectDimensions(back, set);
  EXPECT_NEAR(CkGetBoneLength(1, 8), 0.31f, 1e-6);
  EXPECT_NEAR(CkGetBoneLength(1, 13), 0.27f, 1e-6);
  EXPECT_NEAR(CkGetBoneLength(1, 15), 0.2f, 1e-6);
  EXPECT_NEAR(CkGetBoneLength(1, 7), 0.2f, 1e-6);  // two quarters of the shoulder width
  EXPECT_NEAR(CkGetBoneLength(1, 6), 0.26f * 0.7f / 0.3f, 1e-5);  // feet read / 0.3
  EXPECT_NEAR(CkGetHipHeight(1), 0.1f * 0.7f * 0.2846785f + 0.5f + 0.45f + 0.07f, 1e-5);
  EXPECT_FLOAT_EQ(CkGetHeelHeight(1), 0.07f);
  EXPECT_FLOAT_EQ(CkGetHipWidth(1), 0.25f);
  EXPECT_NEAR(CkGetShoulderWidth(1), 0.4f, 1e-6);
  // The hand scale is the palm length over the default palm of 0.19, here 0.2 / 0.19, about 1.053.
  // Avatar 0 still has the default palm, which is why its scale is exactly 1 at the end.
  EXPECT_NEAR(ck::g_manager->AvatarAt(1)->Settings().HandScale(), 0.2f / 0.19f, 1e-6);
  // Finger joints scale with the palm.
  for (unsigned finger : {26u, 30u, 45u, 57u, 70u}) {
    const float standard = CkGetBoneLength(0, finger);
    // Without this check a standard length of zero would let the scaled comparison below pass as 0
    // == 0.
    EXPECT_GT(standard, 0.0f) << finger;
    EXPECT_NEAR(CkGetBoneLength(1, finger), standard * 0.2f / 0.19f, 1e-6) << finger;
  }
  // The other avatar keeps its own body.
  EXPECT_NEAR(CkGetBoneLength(0, 8), 0.29f, 1e-6);
  EXPECT_EQ(ck::g_manager->AvatarAt(0)->Settings().HandScale(), 1.0f);
}

// A length of 0 doesn't tell the errors apart, so each case reads the last error code: 500 for a
// missing avatar, 504 for a bone number out of range and 404 for a bone in range that has no
// length to give.
TEST_F(CalibrationApi, BoneLengthErrors) {
  EXPECT_EQ(CkGetBoneLength(5, 0), 0.0f);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkGetBoneLength(0, 167), 0.0f);
  EXPECT_EQ(CkGetLastErrorCode(), 504);
  for (unsigned bone : {21u, 24u, 28u, 33u, 38u, 43u, 48u, 55u, 59u, 64u, 69u, 74u, 79u, 159u}) {
    EXPECT_EQ(CkGetBoneLength(0, bone), 0.0f);
    EXPECT_EQ(CkGetLastErrorCode(), 404) << "bone " << bone;
  }
  // Bone 160 answers 404 until a sensor is bound to it. After the binding the same query succeeds,
  // so the error depends on the avatar's bindings and not just on the bone number.
  EXPECT_EQ(CkGetBoneLength(0, 160), 0.0f);
  EXPECT_EQ(CkGetLastErrorCode(), 404);
  ASSERT_EQ(CkBindSensor(0, 160, 40), 1);
  CkGetBoneLength(0, 160);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  CkGetBoneLength(0, 3);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

// Functions that return a status give the code directly. Those that return a height, a width or a
// direction give zeros instead, and CkRotateModel returns nothing, so for these the code has to be
// read with CkGetLastErrorCode.
TEST_F(CalibrationApi, RecordErrorsAndBadIndexReads) {
  CalibrationData r = sampleRecord(0);
  BodyDimensions dims;
  float pitch, roll;
  EXPECT_EQ(CkGetCalibrationData(2, &r), 500);
  EXPECT_EQ(CkGetCalibrationData(0, nullptr), 26);
  EXPECT_EQ(CkGetLastErrorCode(), 26);
  EXPECT_EQ(CkSetCalibrationData(-1, &r), 500);
  EXPECT_EQ(CkSetCalibrationData(0, nullptr), 26);
  EXPECT_EQ(CkSetBoneDimensions(2, &dims), 500);
  EXPECT_EQ(CkSetBoneDimensions(0, nullptr), 26);
  EXPECT_EQ(CkGetBoneDimensions(2, &dims), 500);
  EXPECT_EQ(CkGetBoneDimensions(0, nullptr), 26);
  EXPECT_EQ(CkGetPitchAndRoll(2, &pitch, &roll), 500);
  EXPECT_EQ(CkGetHipHeight(2), 0.0f);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkGetShoulderWidth(2), 0.0f);
  const CkVec3 f = CkGetCalibratedBodyDirection(7);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(f.x, 0.0f);
  EXPECT_EQ(f.y, 0.0f);
  EXPECT_EQ(f.z, 0.0f);
  CkRotateModel(9, 1, 1);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkLoadCalibrationData(9), 500);
}

TEST_F(CalibrationApi, SetRecordAppliesToTheNamedAvatarAndReadsBack) {
  const CalibrationData r = sampleRecord(0);  // a record of avatar 0 ...
  ASSERT_EQ(CkSetCalibrationData(1, &r), 0);  // ... given to avatar 1
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  const CalibrationData back = Current(1);
  // The index passed to the call wins over the one stored in the record, which was 0.
  EXPECT_EQ(back.avatarIndex, 1);
  EXPECT_STREQ(back.avatarName, "Runner");
  expectDimensions(back.bodyDimensions, r.bodyDimensions);
  // Compares the 6036 bytes from bodyForward to the end of the record exactly. The 116 bytes
  // before it are checked one by one above, since the index is meant to change and the dimensions
  // are compared with a tolerance.
  EXPECT_EQ(std::memcmp(&back.bodyForward, &r.bodyForward, 6152 - 116), 0);
  const CkVec3 f = CkGetCalibratedBodyDirection(1);
  EXPECT_FLOAT_EQ(f.x, std::sqrt(0.5f));
  char name[32];
  CkGetAvatarName(0, name, sizeof name);
  EXPECT_STREQ(name, "Avatar00");
}

TEST_F(CalibrationApi, RotateModelActsOnlyOnACalibratedModel) {
  // This avatar still has its default body and no calibration, so the rotation must leave the
  // pitch at 0.
  CkRotateModel(0, 5, -3);
  float pitch = -1, roll = -1;
  CkGetPitchAndRoll(0, &pitch, &roll);
  EXPECT_EQ(pitch, 0.0f);

  CalibrationData r = sampleRecord(0);
  // The legs point down and sideways-left across, as a calibration leaves them.
  for (int bone : {1, 2, 4, 5}) r.secondaryDirections[bone] = {1, 0, 0};
  ASSERT_EQ(CkSetCalibrationData(0, &r), 0);
  CkRotateModel(0, 5, -3);
  CkGetPitchAndRoll(0, &pitch, &roll);
  EXPECT_EQ(pitch, 5.0f);
  EXPECT_EQ(roll, -3.0f);
  const CalibrationData rotated = Current(0);
  // Twelve bytes are one direction vector of three floats. Bone 1 belongs to a leg and must have
  // turned, while bone 0 must keep its direction bit for bit.
  EXPECT_NE(std::memcmp(&rotated.primaryDirections[1], &r.primaryDirections[1], 12), 0);
  EXPECT_EQ(std::memcmp(&rotated.primaryDirections[0], &r.primaryDirections[0], 12), 0);
}

TEST_F(CalibrationApi, NameWithoutTerminatingZeroIsReadWithinItsField) {
  CalibrationData r = sampleRecord(1);
  // Fills the name to its last byte, so a reader that looks for a terminating zero would run on
  // into the body dimensions.
  std::memset(r.avatarName, 'n', sizeof r.avatarName);
  ASSERT_EQ(CkSetCalibrationData(1, &r), 503);  // too long a name: the only thing refused
  // The call reports 503, yet the rest of the record is applied: the avatar keeps its old name
  // while the directions match those passed in.
  const CalibrationData back = Current(1);
  EXPECT_STREQ(back.avatarName, "Avatar01");
  EXPECT_EQ(std::memcmp(&back.bodyForward, &r.bodyForward, 6152 - 116), 0);
}

TEST_F(CalibrationApi, LoadingNeedsAFileOfThisAvatar) {
  // A missing folder and a missing file give the same code, 6, so both are tested, before and
  // after UseFolder.
  EXPECT_EQ(CkLoadCalibrationData(0), 6) << "no data folder";
  UseFolder();
  EXPECT_EQ(CkLoadCalibrationData(0), 6);
  EXPECT_EQ(CkGetLastErrorCode(), 6);
  EXPECT_THAT(CkGetLastErrorMessage(),
              ::testing::StartsWith("Calibration data file is not exist."));

  // A file copied from avatar 0 to index 1 is not avatar 1's calibration.
  WriteFile(1, FileOf(sampleRecord(0)));
  const CalibrationData before = Current(1);
  // Loading a file whose record names another avatar returns 0 with no error, so comparing the
  // whole record before and after is what shows that nothing was applied.
  EXPECT_EQ(CkLoadCalibrationData(1), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  const CalibrationData after = Current(1);
  EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);

  // The same file name with a record of index 1 is applied, so the mismatch of the index was what
  // held the previous load back.
  WriteFile(1, FileOf(sampleRecord(1)));
  EXPECT_EQ(CkLoadCalibrationData(1), 0);
  EXPECT_STREQ(Current(1).avatarName, "Runner");
}

// One way to damage a sound calibration file. The name becomes part of the test name, so it may
// hold just letters, digits and underscores; apply is a plain function pointer, so the lambdas
// can't capture anything.
struct Spoil {
  const char* name;
  void (*apply)(std::vector<char>&);
};

class RefusedFile : public CalibrationApi, public ::testing::WithParamInterface<Spoil> {};

TEST_P(RefusedFile, FailsWithSixteenAndAppliesNothing) {
  UseFolder();
  std::vector<char> bytes = FileOf(sampleRecord(0));
  GetParam().apply(bytes);
  WriteFile(0, bytes);
  // Taken after the file is written but before it is loaded, so any difference found below comes
  // from the load itself. A file refused halfway through being applied would show up here.
  const CalibrationData before = Current(0);
  EXPECT_EQ(CkLoadCalibrationData(0), 16);
  EXPECT_EQ(CkGetLastErrorCode(), 16);
  EXPECT_THAT(CkGetLastErrorMessage(), ::testing::StartsWith("Not a calibration data file."));
  const CalibrationData after = Current(0);
  EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
}

// Overwrites a value at an offset within the record, skipping the 11 header bytes. The copy isn't
// bounds-checked, so the offset plus the size of T must lie within the record. memcpy is used
// because the target address needn't be aligned for T.
template <typename T>
void put(std::vector<char>& b, std::size_t recordOffset, T value) {
  std::memcpy(b.data() + 11 + recordOffset, &value, sizeof value);
}

// The offsets follow the record layout: dimensions start at 68 and primary directions at 140. So
// 140 + 12 * 9 is the x of bone 9's direction, 68 + 32 the ninth dimension and 68 + 8 the third.
// Short leaves 6063 of the 6163 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(Spoil{"BadMagic", [](std::vector<char>& b) { b[1] = 'B'; }},
                      Spoil{"Short", [](std::vector<char>& b) { b.resize(b.size() - 100); }},
                      Spoil{"NaNDirection",
                            [](std::vector<char>& b) { put(b, 140 + 12 * 9, kNaN); }},
                      Spoil{"ZeroUpperLeg", [](std::vector<char>& b) { put(b, 68 + 32, 0.0f); }},
                      Spoil{"NegativeBody", [](std::vector<char>& b) { put(b, 68 + 8, -1.0f); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationApi, PoseChecksFollowTheBindingAndTheCombinationMode) {
  EXPECT_EQ(CkCalibrateAllAvatars(4), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  // No leg sensors: the last avatar's refusal is the result.
  EXPECT_EQ(CkCalibrateAllAvatars(2), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 601);
  // Binds leg sensors on avatar 1 alone. Avatar 0 still has none, yet the next call returns 1,
  // because the result is that of the last avatar.
  for (unsigned bone : {1u, 2u, 4u, 5u}) ASSERT_EQ(CkBindSensor(1, bone, 10 + bone), 1);
  EXPECT_EQ(CkCalibrateAllAvatars(2), 1);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  // The A pose needs an arm sensor, except in the lower-body mode.
  EXPECT_EQ(CkCalibrateAvatar(1, 1), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 601);
  // With the hip bound and mode 3 set, pose 1 becomes possible without an arm sensor. Poses 0 and
  // 3 stay refused, so the mode relaxes the check for pose 1 but not for these two.
  ASSERT_EQ(CkBindSensor(1, 0, 20), 1);
  ASSERT_EQ(CkSetSensorCombinationMode(1, 3), 1);
  EXPECT_EQ(CkCanCalibratePose(1, 1), 1);
  EXPECT_EQ(CkCanCalibratePose(1, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 601);
  EXPECT_EQ(CkCanCalibratePose(1, 3), 0);
  // Sensors on bones 15 and 18 are what pose 3 was still lacking in this mode.
  ASSERT_EQ(CkBindSensor(1, 15, 30), 1);
  ASSERT_EQ(CkBindSensor(1, 18, 31), 1);
  EXPECT_EQ(CkCanCalibratePose(1, 3), 1);
}

TEST_F(CalibrationApi, ResetKeepsTheCalibrationButForgetsTheSteps) {
  const CalibrationData r = sampleRecord(0);
  ASSERT_EQ(CkSetCalibrationData(0, &r), 0);
  EXPECT_EQ(CkResetCalibrationSteps(0), 0);
  EXPECT_EQ(CkResetCalibrationSteps(4), 500);
  // The direction still comes from the record that was set, not from the default body, whose x
  // would be 0.
  const CkVec3 f = CkGetCalibratedBodyDirection(0);
  EXPECT_FLOAT_EQ(f.x, std::sqrt(0.5f));
}

}  // namespace
