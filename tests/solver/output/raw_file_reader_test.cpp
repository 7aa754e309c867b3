/*
 * Checks how raw capture files are read, by building each file in memory and comparing what
 * RawFileReader makes of it. Files of the current layout come from the library's own writer
 * through richRecord and currentFile, so those tests are a round trip. Older layouts come from the
 * rawfixture builder, where a test sets the revision and the fields it cares about. The sensor
 * records after the avatar blocks come from frames. Read keeps the result code, and the tests then
 * look at Info, Avatars and FrameLayout. The last group calls countRawFrames or AvatarOfRecord
 * directly on layouts made by layoutOf.
 */
#include "ck/output/raw_file_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ck/base/error_code.h"
#include "ck/output/raw_file_format.h"
#include "support/raw_fixture_writer.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ck::RawFileReader;

// Joins one record per {frame id, sensor id} pair, in the given order and without separators.
// Avatar and size hold for the whole run, so data of two avatars is made by appending two results.
// The size has to match the stride the file is read with: 38 when records carry an avatar byte, 37
// when they do not.
Bytes frames(std::initializer_list<std::pair<int, int>> frameAndSensor, int avatar = 0,
             int size = 38) {
  Bytes all;
  for (const auto& fs : frameAndSensor) {
    auto r = rawfixture::record(fs.first, fs.second, avatar, size);
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

class RawReaderTest : public ::testing::Test {
 protected:
  // Reads and keeps the failure's code (0 on success).
  bool Read(const Bytes& bytes) {
    code = reader.ReadFromBytes(bytes).Code();
    return code == 0;
  }
  // Dereferences without a check, so it may only be called after a successful Read: a failed one
  // leaves Avatars empty. This is why the tests assert on Read, which ends the test, instead of
  // using EXPECT.
  const ck::AvatarSetupRecord& Avatar(int i) {
    return *reader.Avatars()[static_cast<std::size_t>(i)];
  }
  RawFileReader reader;
  int code = 0;
};

// A record of the current layout with every part filled, written by the library's own writer.
ck::AvatarSetupRecord richRecord() {
  ck::AvatarSetupRecord r;
  std::strcpy(r.name, "Dancer");
  r.bodyForward = Eigen::Vector3f{0.6f, 0.8f, 0};
  r.combinationMode = 3;
  r.rootPosition = Eigen::Vector3f{1.5f, -2.0f, 0.25f};
  // Bits 0, 1 and 3 are set and bit 2 is clear. The mask decides which pose samples reach the
  // file, so the lists of poses 0, 1 and 3 come back and the one of pose 2 comes back empty.
  r.poseMask = 0b1011;
  r.pose0Quaternions[4] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}};
  r.pose0Vectors[4] = {Eigen::Vector3f{0, 0, 1}};
  r.pose1Quaternions[166] = {{0, 1, 0, 0}};
  r.pose3Quaternions[0] = std::vector<ck::QuaternionSample>(200, {0, 0, 1, 0});
  r.pose2Quaternions[9] = {{9, 9, 9, 9}};  // pose 2 not complete: not written
  r.bodyDimensions.head = 0.3f;
  r.bodyDimensions.footLength = 0.27f;
  // This vector has length 1 (0.2304 + 0.36 + 0.4096), while directionsC[166] below is far longer.
  // The components checked after reading are the ones set here, so neither is rescaled on the way.
  r.directionsA[5] = Eigen::Vector3f{0.48f, 0.6f, 0.64f};
  r.directionsC[166] = Eigen::Vector3f{-1, -2, -3};
  r.sensorIds[0] = 1;
  r.sensorIds[15] = 16;
  r.sensorIds[160] = 40;
  r.acceleratorTypes.fill(2);
  r.acceleratorTypes[7] = 3;
  r.solverParams.frequency = 120;
  r.solverParams.framePeriod = 1.0f / 120;
  // Since 7 is odd, (i * 7) & 0x3F takes 64 different values before it repeats. A byte lost or
  // moved by fewer than 64 places therefore shows up in the memcmp after reading.
  for (std::size_t i = 0; i < sizeof r.integralState.bytes; ++i) {
    // Bytes below 0x40 make small finite doubles and floats.
    r.integralState.bytes[i] = static_cast<std::uint8_t>((i * 7) & 0x3F);
  }
  PropInfo prop{};
  prop.sensorId = 40;
  prop.parentBone = 10;
  std::strcpy(prop.name, "Sword");
  r.propInfos.push_back(prop);
  PropPosition installation{};
  installation.c.z = 4.5f;
  r.propInstallations.push_back(installation);
  return r;
}

// Lays out the header, one block per avatar in vector order, then the data bytes as given. The
// count in the header is taken from the vector, so it cannot disagree with the blocks. An empty
// data argument gives a file that ends after its blocks, which is used to provoke the missing-data
// error.
Bytes currentFile(const std::vector<const ck::AvatarSetupRecord*>& avatars, const Bytes& data,
                  int suitType = 1) {
  Bytes bytes;
  ck::ByteWriter out(bytes);
  ck::RawHeaderFields fields;
  fields.version = ck::libraryVersion();
  fields.recordTime = ck::makeRawRecordTime(2017, 3, 5, 10, 7, 3, 996);
  fields.avatarCount = static_cast<int>(avatars.size());
  fields.suitType = suitType;
  ck::appendRawHeaderStart(out, fields);
  for (const auto* a : avatars) ck::appendRawAvatarBlock(out, *a);
  out.Bytes(data.data(), data.size());
  return bytes;
}

// The eight bytes run from the smallest unit up: milliseconds divided by 4, second, minute, hour,
// day, month, then the year with its low byte first. Here 996 / 4 = 249 fits a byte, and 2017
// splits into 225 and 7 (7 * 256 + 225).
TEST(RawRecordTime, BytesOfAMoment) {
  const ck::RawRecordTimeBytes t = ck::makeRawRecordTime(2017, 3, 5, 10, 7, 3, 996);
  EXPECT_EQ(Bytes(t.bytes, t.bytes + 8), (Bytes{249, 3, 7, 10, 5, 3, 2017 & 0xFF, 2017 >> 8}));
}

TEST_F(RawReaderTest, CurrentLayoutReadsBackWhatWasWritten) {
  const ck::AvatarSetupRecord written = richRecord();
  ck::AvatarSetupRecord second;
  std::strcpy(second.name, "Second");
  second.bodyForward = Eigen::Vector3f{0, 1, 0};
  const Bytes data = frames({{5, 1}, {5, 16}, {6, 1}, {6, 16}});
  // A failed read leaves Info null, so this has to be an assertion before the pointer is
  // dereferenced below.
  ASSERT_TRUE(Read(currentFile({&written, &second}, data)));
  const RawFileInfo& info = *reader.Info();
  EXPECT_EQ(info.recordTime.millisecondsDiv4, 249);
  EXPECT_EQ(info.recordTime.year, 2017);
  EXPECT_EQ(info.versionMajor, 3);
  EXPECT_EQ(info.versionRevision, 7251);
  EXPECT_EQ(info.suitType, 1);
  EXPECT_EQ(info.frequency, 120);
  // Two frame ids (5 and 6) count as 4, because each frame start counts twice. The second avatar
  // has no records in the data, and that does not pull the count down to 0.
  EXPECT_EQ(info.frameCount, 4);
  EXPECT_EQ(info.duration, 0);
  ASSERT_EQ(info.avatarCount, 2);
  EXPECT_STREQ(info.avatars[0].name, "Dancer");
  EXPECT_STREQ(info.avatars[1].name, "Second");
  EXPECT_EQ(info.avatars[0].combinationMode, 3);
  EXPECT_EQ(info.avatars[0].sensorIds[160], 40);
  EXPECT_EQ(info.avatars[0].acceleratorTypes[7], 3);
  EXPECT_FLOAT_EQ(info.avatars[0].bodyDimensions.footLength, 0.27f);
  EXPECT_FLOAT_EQ(info.avatars[0].bodyDirection.x, 0.6f);
  EXPECT_EQ(reader.RecordSize(), 38);
  EXPECT_EQ(reader.FrameLayout().stride, 38);

  const ck::AvatarSetupRecord& r = Avatar(0);
  EXPECT_EQ(r.boneCount, 167);
  EXPECT_FLOAT_EQ(r.rootPosition.y(), -2.0f);
  EXPECT_EQ(r.poseMask, 0b1011);
  EXPECT_EQ(r.pose0Quaternions[4], written.pose0Quaternions[4]);
  ASSERT_EQ(r.pose0Vectors[4].size(), 1u);
  EXPECT_FLOAT_EQ(r.pose0Vectors[4][0].z(), 1.0f);
  EXPECT_EQ(r.pose1Quaternions[166], written.pose1Quaternions[166]);
  EXPECT_EQ(r.pose3Quaternions[0].size(), 200u);
  EXPECT_TRUE(r.pose2Quaternions[9].empty());
  EXPECT_FLOAT_EQ(r.directionsA[5].z(), 0.64f);
  EXPECT_FLOAT_EQ(r.directionsC[166].x(), -1.0f);
  // Bone 0 of directionsB was never set in richRecord, so this is the record's default direction,
  // written and read like any other entry.
  EXPECT_FLOAT_EQ(r.directionsB[0].y(), -1.0f);
  EXPECT_EQ(r.sensorIds, written.sensorIds);
  EXPECT_EQ(r.acceleratorTypes, written.acceleratorTypes);
  EXPECT_EQ(std::memcmp(&r.solverParams, &written.solverParams, sizeof r.solverParams), 0);
  EXPECT_EQ(std::memcmp(&r.integralState, &written.integralState, sizeof r.integralState), 0);
  ASSERT_EQ(r.propInfos.size(), 1u);
  EXPECT_STREQ(r.propInfos[0].name, "Sword");
  EXPECT_FLOAT_EQ(r.propInstallations[0].c.z, 4.5f);
}

// Header and block are complete here and only the records are absent. The read still fails as a
// whole, and Info stays null instead of describing a file without frames.
TEST_F(RawReaderTest, EndingRightAfterTheBlocksIsError103) {
  ck::AvatarSetupRecord a;
  a.bodyForward = Eigen::Vector3f{0, 1, 0};
  EXPECT_FALSE(Read(currentFile({&a}, {})));
  EXPECT_EQ(code, ck::kErrNoRawData);
  EXPECT_EQ(reader.Info(), nullptr);
}

TEST_F(RawReaderTest, AvatarCountLimit) {
  rawfixture::File f;
  f.avatars.assign(20, rawfixture::Avatar{});
  f.avatarCountField = 20;
  f.data = frames({{1, 1}});
  EXPECT_TRUE(Read(rawfixture::build(f)));
  EXPECT_EQ(reader.Info()->avatarCount, 20);

  // The same reader is used again on purpose: it still holds 20 avatars from the read above, so
  // the empty list afterwards shows that a failure also drops the earlier result.
  f.avatars.assign(21, rawfixture::Avatar{});
  f.avatarCountField = 21;
  EXPECT_FALSE(Read(rawfixture::build(f)));
  EXPECT_EQ(code, ck::kErrRawAvatarCount);
  EXPECT_TRUE(reader.Avatars().empty()) << "nothing of a failed file is kept";
}

struct SingleCase {
  int revision;
  int suitType;
};

class SingleAvatarLayouts : public RawReaderTest,
                            public ::testing::WithParamInterface<SingleCase> {};

// The suit type is expected from the revision alone, 1 for 3606 and 0 for the older ones. The name
// " " and combination mode 2 are what an avatar of such a file gets, unlike the empty name and
// mode 4 of a new AvatarSetupRecord. The frequency is the inverse of the stored period, 1 / (1 /
// 120) = 120.
TEST_P(SingleAvatarLayouts, OneAvatarWithTheRevisionsSuitType) {
  rawfixture::File f;
  f.revision = static_cast<std::uint16_t>(GetParam().revision);
  f.minor = 0;
  f.period = 1.0 / 120;
  f.data = frames({{1, 1}}, 0, 37);
  ASSERT_TRUE(Read(rawfixture::build(f))) << code;
  EXPECT_EQ(reader.Info()->avatarCount, 1);
  EXPECT_EQ(reader.Info()->suitType, GetParam().suitType);
  EXPECT_EQ(reader.Info()->frequency, 120);
  EXPECT_EQ(reader.FrameLayout().stride, 37);
  EXPECT_STREQ(Avatar(0).name, " ");
  EXPECT_EQ(Avatar(0).combinationMode, 2);
}

INSTANTIATE_TEST_SUITE_P(Revisions, SingleAvatarLayouts,
                         ::testing::Values(SingleCase{3606, 1}, SingleCase{3583, 0},
                                           SingleCase{3578, 0}, SingleCase{3000, 0},
                                           SingleCase{600, 0}));

// For this revision the reader must cope with both forms: a count before the blocks, as in the
// 3551 case of SuitTypeWord, and none, as here. Without a count the word at its place is the start
// of the first block, and the file is read as one avatar.
TEST_F(RawReaderTest, Revision3551WithoutACountReadsOneAvatar) {
  rawfixture::File f;
  f.revision = 3551;
  f.minor = 0;
  rawfixture::Avatar a;
  a.forward = Eigen::Vector3f{0.6f, 0.8f, 0};  // its first word, read as a count, is far above 20
  f.avatars = {a};
  // The count field is left out: the block follows the record size directly.
  Bytes bytes = rawfixture::build(f);
  // Three bytes of "RAW", two fields of 8 bytes and the 4-byte record size put the count at offset
  // 23. The four bytes from there are cut out, which moves the avatar block up to that place.
  const std::size_t countAt = 3 + 8 + 8 + 4;
  bytes.erase(bytes.begin() + static_cast<long>(countAt),
              bytes.begin() + static_cast<long>(countAt) + 4);
  const Bytes data = frames({{1, 1}}, 0, 37);
  bytes.insert(bytes.end(), data.begin(), data.end());
  ASSERT_TRUE(Read(bytes)) << code;
  EXPECT_EQ(reader.Info()->avatarCount, 1);
  EXPECT_EQ(reader.Info()->suitType, 0);
  EXPECT_FLOAT_EQ(Avatar(0).bodyForward.x(), 0.6f);
}

struct SuitCase {
  int revision;
  int field;
  int suitType;
};

class SuitTypeWord : public RawReaderTest, public ::testing::WithParamInterface<SuitCase> {};

TEST_P(SuitTypeWord, IsReadAsTheRevisionSays) {
  rawfixture::File f;
  f.revision = static_cast<std::uint16_t>(GetParam().revision);
  f.suitField = GetParam().field;
  f.avatarCountField = 1;
  f.data = frames({{1, 1}}, 0, 38);
  ASSERT_TRUE(Read(rawfixture::build(f))) << code;
  EXPECT_EQ(reader.Info()->suitType, GetParam().suitType);
}

// The meaning of the stored word does not change in one direction with the revision: 30 gives 1 at
// 3800, 0 at 4391 and 1 again at 5000. At 5000 the word 17 gives 0, while 5 is passed through as
// it is. A change to one revision range has to keep the others.
INSTANTIATE_TEST_SUITE_P(Words, SuitTypeWord,
                         ::testing::Values(SuitCase{4391, 30, 0}, SuitCase{5000, 30, 1},
                                           SuitCase{5000, 17, 0}, SuitCase{5000, 5, 5},
                                           SuitCase{7251, 0, 0}, SuitCase{3800, 30, 1},
                                           SuitCase{3551, 30, 0}));

TEST_F(RawReaderTest, FileWithoutVersion) {
  rawfixture::File f;
  f.versionless = true;
  f.period = 0.0104166;
  f.recordSize = 37;
  f.data = frames({{1, 1}, {2, 1}}, 0, 37);
  const Bytes bytes = rawfixture::build(f);
  // "RAW", the period, the record size, 3 x 23 direction entries: no segment lengths, which only
  // versioned files after revision 4444 store.
  ASSERT_EQ(bytes.size(), 3u + 8 + 4 + 3 * 23 * 12 + 2 * 37);
  ASSERT_TRUE(Read(bytes)) << code;
  const RawFileInfo& info = *reader.Info();
  // The frequency is rounded from the period: 1 / 0.0104166 is about 96.0006, which gives 96. The
  // same number has to reach solverParams further down.
  EXPECT_EQ(info.frequency, 96);
  EXPECT_EQ(info.avatarCount, 1);
  EXPECT_EQ(info.versionMajor, 8641) << "the bytes of the period, as read";
  const ck::AvatarSetupRecord& r = Avatar(0);
  EXPECT_STREQ(r.name, " ");
  EXPECT_EQ(r.combinationMode, 2);
  EXPECT_EQ(r.poseMask, 0);
  // The bone count is 21 although 23 direction entries per set are stored, so the number of
  // entries cannot be derived from it.
  EXPECT_EQ(r.boneCount, 21);
  EXPECT_FLOAT_EQ(r.bodyForward.x(), -1.0f);
  // The tag tells which entry was read: the index itself in the first set and 2000 plus the index
  // in the third. Entry 22 is the last one stored, so a wrong entry count would shift the third
  // set and fail the check on 2022.
  EXPECT_FLOAT_EQ(r.directionsA[22].x(), rawfixture::tagged(22).x()) << "23 entries per set";
  EXPECT_FLOAT_EQ(r.directionsC[22].y(), rawfixture::tagged(2022).y());
  EXPECT_FLOAT_EQ(r.directionsA[23].z(), 1.0f) << "later entries keep the default";
  EXPECT_FLOAT_EQ(r.segmentLengthsA[0], 0.0f) << "no segment lengths are stored";
  for (int b = 0; b < 16; ++b) EXPECT_EQ(r.sensorIds[static_cast<std::size_t>(b)], b + 1);
  EXPECT_EQ(r.sensorIds[16], 0);
  EXPECT_EQ(r.sensorIds[18], 17);
  EXPECT_EQ(r.solverParams.frequency, 96);
  EXPECT_EQ(info.frameCount, 4);
}

// A stored id only tells whether a bone has a sensor; its value is replaced. Bone 0 goes from 99
// to 1 and bone 40 from 5 to 41, both bone + 1. Bone 16 is cleared and bone 18 gets 17. Bone 1 was
// stored as 0 and stays 0, but the hand bones 26, 41 and 77 get their fixed ids although 0 was
// stored for them.
TEST_F(RawReaderTest, OldSensorIdsAreRenumbered) {
  rawfixture::File f;
  f.revision = 3900;  // multi-avatar, ids stored, every id replaced by its bone's
  f.minor = 0;
  f.suitField = 1;
  rawfixture::Avatar a;
  a.sensorIds.assign(167, 0);
  a.sensorIds[0] = 99;
  a.sensorIds[16] = 5;
  a.sensorIds[18] = 5;
  a.sensorIds[40] = 5;
  f.avatars = {a};
  f.data = frames({{1, 1}}, 0, 37);
  ASSERT_TRUE(Read(rawfixture::build(f))) << code;
  const auto& ids = Avatar(0).sensorIds;
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[16], 0);
  EXPECT_EQ(ids[18], 17);
  EXPECT_EQ(ids[40], 41);
  EXPECT_EQ(ids[26], 36) << "suit type 1 before 4658 takes the fixed hand ids";
  EXPECT_EQ(ids[41], 39);
  EXPECT_EQ(ids[77], 75);
  EXPECT_EQ(ids[1], 0);
  // Info keeps its own view of the avatars, so it has to show the renumbered ids and not the
  // stored ones.
  EXPECT_EQ(reader.Info()->avatars[0].sensorIds[18], 17);
}

// Each bone is stored with id 7, so a value other than 7 must come from the reader. Bones 16 and
// 17 become 0 and bone 160 becomes 18, while bones 15 and 26 keep what was stored.
TEST_F(RawReaderTest, LaterRevisionsClearBones16And17AndPlaceProp18) {
  rawfixture::File f;
  f.revision = 4559;
  f.minor = 0;
  f.suitField = 1;
  f.avatars[0].sensorIds.assign(167, 7);
  f.data = frames({{1, 1}}, 0, 37);
  ASSERT_TRUE(Read(rawfixture::build(f))) << code;
  const auto& ids = Avatar(0).sensorIds;
  EXPECT_EQ(ids[16], 0);
  EXPECT_EQ(ids[17], 0);
  EXPECT_EQ(ids[15], 7);
  EXPECT_EQ(ids[160], 18);
  EXPECT_EQ(ids[26], 7) << "4559 keeps its hand ids";
  EXPECT_EQ(reader.Info()->suitType, 0);
}

// Each avatar owns a block of 17 ids, so the second avatar's ids move up by 17: bone 0 goes from 1
// to 18 and bone 18 from 19 to 36. The first avatar moves by nothing, and bone 20 keeps 21 because
// the shift stops at bone 18.
TEST_F(RawReaderTest, SeventeenIdSuitsOfSomeRevisionsAreMovedToTheirBlock) {
  rawfixture::File f;
  f.revision = 4042;
  f.minor = 0;
  f.suitField = 17;
  f.avatarCountField = 2;
  f.avatars.assign(2, rawfixture::Avatar{});
  f.data = frames({{1, 1}}, 0, 37);
  ASSERT_TRUE(Read(rawfixture::build(f))) << code;
  EXPECT_EQ(Avatar(1).sensorIds[0], 18);
  EXPECT_EQ(Avatar(1).sensorIds[18], 19 + 17);
  EXPECT_EQ(Avatar(1).sensorIds[20], 21) << "bones above 18 unchanged";
  EXPECT_EQ(Avatar(0).sensorIds[0], 1);
  EXPECT_EQ(reader.Info()->avatars[1].sensorIds[0], 18);
}

// Bones 25 to 27 take the tags 500 to 502, bone 28 is skipped and bone 29 takes 503. Up to bone 47
// that makes 19 tags for 23 bones, so four bones are passed over. Bones 56 to 78 follow the same
// pattern in the second set, with the tags 800 to 818.
TEST_F(RawReaderTest, FingerDirectionsOfRevisionsThatStoredThemApart) {
  rawfixture::File f;
  f.revision = 4000;
  f.minor = 0;
  f.avatars[0].boneCount = 23;
  f.data = frames({{1, 1}}, 0, 37);
  ASSERT_TRUE(Read(rawfixture::build(f))) << code;
  const ck::AvatarSetupRecord& r = Avatar(0);
  using rawfixture::tagged;
  EXPECT_FLOAT_EQ(r.directionsA[25].x(), tagged(500).x());
  EXPECT_FLOAT_EQ(r.directionsA[29].x(), tagged(503).x()) << "28 is a finger tip and skipped";
  EXPECT_FLOAT_EQ(r.directionsA[47].x(), tagged(518).x());
  EXPECT_FLOAT_EQ(r.directionsB[56].x(), tagged(800).x());
  EXPECT_FLOAT_EQ(r.directionsB[78].x(), tagged(818).x());
  EXPECT_FLOAT_EQ(r.directionsA[28].z(), 1.0f) << "finger tips keep the default";
}

// The frequency of 60 from the header must reach both Info and the avatar's solver parameters,
// where the frame period has to agree with it as 1 / 60.
TEST_F(RawReaderTest, OldFilesTakeTheHeaderFrequency) {
  rawfixture::File f;
  f.revision = 5500;
  f.minor = 1;
  f.headerFrequency = 60;
  f.data = frames({{1, 1}, {2, 1}, {3, 1}}, 0, 38);
  ASSERT_TRUE(Read(rawfixture::build(f))) << code;
  EXPECT_EQ(reader.Info()->frequency, 60);
  EXPECT_FLOAT_EQ(Avatar(0).solverParams.framePeriod, 1.0f / 60);
  EXPECT_EQ(Avatar(0).acceleratorTypes[0], 1) << "suit type 1 before 5639";
  EXPECT_EQ(reader.Info()->frameCount, 6);
}

// Counting frames

ck::RawFrameLayout layoutOf(int avatars, bool avatarByte, int sensorsPerAvatar) {
  ck::RawFrameLayout layout;
  layout.avatarByteInRecord = avatarByte;
  layout.stride = avatarByte ? 38 : 37;
  layout.sensorsPerAvatar = sensorsPerAvatar;
  for (int a = 0; a < avatars; ++a) {
    std::array<int, ck::kBoneCount> ids{};
    for (int b = 0; b < 17; ++b) ids[static_cast<std::size_t>(b)] = a * sensorsPerAvatar + b + 1;
    // The commas make this a single statement, so all three assignments depend on the condition.
    if (sensorsPerAvatar == 255) ids.fill(0), ids[0] = 1, ids[1] = 2;
    layout.sensorIds.push_back(ids);
  }
  return layout;
}

// Frames 5, 6 and 7 start three times, also the last one, which has only one of its two sensors,
// and three starts count as 6. Null data gives -1 and is thus distinct from data too short for a
// record, which gives 0.
TEST(RawFrameCount, FrameStartsOfOneAvatar) {
  const Bytes data = frames({{5, 1}, {5, 2}, {6, 1}, {6, 2}, {7, 1}});
  EXPECT_EQ(ck::countRawFrames(data.data(), static_cast<std::int64_t>(data.size()),
                               layoutOf(1, true, 255)),
            6);
  EXPECT_EQ(ck::countRawFrames(nullptr, 0, layoutOf(1, true, 255)), -1);
  EXPECT_EQ(ck::countRawFrames(data.data(), 37, layoutOf(1, true, 255)), 0)
      << "a partial record is no record";
}

// Only frame 5 comes from a bound sensor. The ids 99 and 0 are not counted although their frame
// ids change; 0 marks a bone without a sensor and must not match as an id.
TEST(RawFrameCount, UnboundSensorNeverStartsAFrame) {
  const Bytes data = frames({{5, 1}, {6, 99}, {7, 99}, {8, 0}});
  EXPECT_EQ(ck::countRawFrames(data.data(), static_cast<std::int64_t>(data.size()),
                               layoutOf(1, true, 255)),
            2);
}

// The first avatar has three frames (6) and the second has two (4), and the smaller count wins.
// Sensor 18 is the first id of the second avatar's block.
TEST(RawFrameCount, SmallestAvatarDecides) {
  Bytes data = frames({{1, 1}, {2, 1}, {3, 1}}, 0);
  const Bytes other = frames({{1, 18}, {2, 18}}, 1);
  data.insert(data.end(), other.begin(), other.end());
  EXPECT_EQ(ck::countRawFrames(data.data(), static_cast<std::int64_t>(data.size()),
                               layoutOf(2, true, 17)),
            4);
}

// The avatar byte 200 has no avatar in a layout of one. Its three frames are left out, so the two
// frames of avatar 0 give 4.
TEST(RawFrameCount, RecordsOfAvatarsTheFileDoesNotHaveAreSkipped) {
  Bytes data = frames({{1, 1}, {2, 1}}, 0);
  const Bytes stray = frames({{3, 1}, {4, 1}, {5, 1}}, 200);
  data.insert(data.end(), stray.begin(), stray.end());
  EXPECT_EQ(ck::countRawFrames(data.data(), static_cast<std::int64_t>(data.size()),
                               layoutOf(1, true, 255)),
            4);
}

// Without an avatar byte the owner is (id - 1) / 17 in whole numbers: 17 gives 0, 18 gives 1 and
// 40 gives 2, which is past the last avatar.
TEST(RawFrameCount, BarePacketsBelongToAvatarsBySensorId) {
  const ck::RawFrameLayout layout = layoutOf(2, false, 17);
  const auto r17 = rawfixture::record(1, 17, 0, 37);
  const auto r18 = rawfixture::record(1, 18, 0, 37);
  EXPECT_EQ(layout.AvatarOfRecord(r17.data()), 0);
  EXPECT_EQ(layout.AvatarOfRecord(r18.data()), 1);
  const auto r40 = rawfixture::record(1, 40, 0, 37);
  EXPECT_EQ(layout.AvatarOfRecord(r40.data()), -1) << "avatar 2 does not exist";
}

}  // namespace
