// A raw recording is untrusted input: truncated, corrupted and hostile files are refused with
// the right code, without reading outside the file or allocating what a count claims.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ck/base/status.h"
#include "ck/output/raw_file_format.h"
#include "ck/output/raw_file_reader.h"
#include "support/raw_fixture_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Offsets of the current layout: the header, then the avatar block's fields.
constexpr std::size_t kHeader = 31;
// These offsets must follow the writer: after a layout change the corruptions below would hit
// other fields. LayoutOffsetsOfTheCurrentWriter checks several of them and the total size.
constexpr std::size_t kAvatarCountAt = 19;
constexpr std::size_t kBoneCountAt = kHeader + 12;
constexpr std::size_t kNameAt = kHeader + 16;
constexpr std::size_t kModeAt = kHeader + 48;
constexpr std::size_t kMaskAt = kHeader + 76;
constexpr std::size_t kDimensionsAt = kHeader + 80;  // with no calibration samples
// Past 48 bytes of body dimensions and three sets of 167 vectors of 12 bytes: 48 + 6012 = 6060.
constexpr std::size_t kSensorIdsAt = kDimensionsAt + 48 + 3 * 167 * 12;
constexpr std::size_t kTypesAt = kSensorIdsAt + 167 * 4;
constexpr std::size_t kParamsAt = kTypesAt + 167 * 4;
constexpr std::size_t kFrequencyAt = kParamsAt + 44;
constexpr std::size_t kPropCountAt = kParamsAt + 120 + 21904;
constexpr std::size_t kPropAt = kPropCountAt + 4;

// Builds a complete file in memory: header, one avatar block, then frame records. The records come
// in pairs with the same first argument, and their second alternates between 1 and 2, the sensor
// ids that boundRecord binds.
Bytes currentFile(const ck::AvatarSetupRecord& record, int records) {
  Bytes bytes;
  ck::ByteWriter out(bytes);
  ck::RawHeaderFields fields;
  fields.version = ck::libraryVersion();
  fields.avatarCount = 1;
  fields.suitType = 1;
  ck::appendRawHeaderStart(out, fields);
  ck::appendRawAvatarBlock(out, record);
  for (int i = 0; i < records; ++i) {
    const auto r = rawfixture::record(i / 2, 1 + i % 2, 0);
    out.Bytes(r.data(), r.size());
  }
  return bytes;
}

// A setup that the reader accepts, so a test can spoil one thing at a time. Only the y part of the
// forward direction is set, so overwriting those four bytes with 0 leaves no direction at all.
ck::AvatarSetupRecord boundRecord(int props) {
  ck::AvatarSetupRecord r;
  r.bodyForward = Eigen::Vector3f{0, 1, 0};
  r.sensorIds[0] = 1;
  r.sensorIds[1] = 2;
  for (int k = 0; k < props; ++k) {
    PropInfo info{};
    info.sensorId = 30 + k;
    info.parentBone = 10;
    // Infos and installations are added in pairs to keep both lists equally long.
    r.propInfos.push_back(info);
    r.propInstallations.push_back(PropPosition{});
  }
  return r;
}

// Does not check bounds: the caller makes sure that at + 4 is within the bytes. memcpy allows
// offsets that are not aligned, which most of these are.
void putI32(Bytes& bytes, std::size_t at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

class HostileRaw : public ::testing::Test {
 protected:
  // Reads and returns the error code (0 on success).
  int Read(const Bytes& bytes) {
    const ck::Status read = reader.ReadFromBytes(bytes);
    // Info() must be there exactly when the read succeeded. A test may read several times with the
    // same reader, so this also shows that a failed read drops the result of a good one before it.
    EXPECT_EQ(read.Ok(), reader.Info() != nullptr);
    if (!read.Ok()) {
      EXPECT_EQ(reader.Info(), nullptr);
      EXPECT_TRUE(reader.Avatars().empty()) << "nothing of a failed file may be applied";
    }
    return read.Code();
  }
  ck::RawFileReader reader;
};

TEST_F(HostileRaw, LayoutOffsetsOfTheCurrentWriter) {
  const Bytes bytes = currentFile(boundRecord(1), 0);
  // With one prop and no frame records the file ends with the 88 bytes of that prop, so a block
  // that grew or shrank anywhere shows here first.
  ASSERT_EQ(bytes.size(), kPropAt + 88);
  std::int32_t v;
  std::memcpy(&v, bytes.data() + kBoneCountAt, 4);
  EXPECT_EQ(v, 167);
  std::memcpy(&v, bytes.data() + kModeAt, 4);
  EXPECT_EQ(v, 4);
  std::memcpy(&v, bytes.data() + kFrequencyAt, 4);
  EXPECT_EQ(v, 96);
  std::memcpy(&v, bytes.data() + kPropCountAt, 4);
  EXPECT_EQ(v, 1);
  // Four bytes on is the second bone, which boundRecord gave sensor 2.
  std::memcpy(&v, bytes.data() + kSensorIdsAt + 4, 4);
  EXPECT_EQ(v, 2);
}

// One field overwritten with four bytes, and the code the reader must answer with. The text also
// becomes the test's name, so it must stay distinct once other characters are replaced.
struct Corruption {
  const char* what;
  std::size_t at;
  std::int32_t value;
  int code;
};

class HostileFields : public HostileRaw, public ::testing::WithParamInterface<Corruption> {};

TEST_P(HostileFields, AreRefused) {
  Bytes bytes = currentFile(boundRecord(1), 4);
  putI32(bytes, GetParam().at, GetParam().value);
  EXPECT_EQ(Read(bytes), GetParam().code) << GetParam().what;
}

// Many values lie just past a limit: 21 avatars where 20 are allowed, 168 bones for 167, 8 props
// for 7. Too many avatars give code 2, a negative count 102. Arrays by bone have four bytes an
// entry, so kTypesAt + 400 is the type of bone 100.
INSTANTIATE_TEST_SUITE_P(
    Fields, HostileFields,
    ::testing::Values(Corruption{"negative avatar count", kAvatarCountAt, -1, 102},
                      Corruption{"21 avatars", kAvatarCountAt, 21, 2},
                      Corruption{"a billion avatars", kAvatarCountAt, 1000000000, 2},
                      // The frame records, read as a second block, hold no bone count of 0..167.
                      Corruption{"two avatars, one stored", kAvatarCountAt, 2, 102},
                      Corruption{"168 bones", kBoneCountAt, 168, 102},
                      Corruption{"negative bones", kBoneCountAt, -3, 102},
                      Corruption{"combination mode 9", kModeAt, 9, 102},
                      Corruption{"unknown pose bit", kMaskAt, 0x10, 102},
                      // Pose 0 marked complete: the body dimensions are read as a count.
                      Corruption{"sample count from other bytes", kMaskAt, 1, 102},
                      Corruption{"sensor id 300", kSensorIdsAt + 8, 300, 102},
                      Corruption{"sensor id -1", kSensorIdsAt, -1, 102},
                      Corruption{"accelerator type 7", kTypesAt + 400, 7, 102},
                      Corruption{"frequency 0", kFrequencyAt, 0, 102},
                      Corruption{"frequency 100000", kFrequencyAt, 100000, 102},
                      Corruption{"8 props", kPropCountAt, 8, 102},
                      Corruption{"negative props", kPropCountAt, -1, 102},
                      Corruption{"prop sensor 999", kPropAt, 999, 102},
                      Corruption{"prop parent 500", kPropAt + 4, 500, 102}),
    [](const ::testing::TestParamInfo<Corruption>& info) {
      // Test names may hold only letters, digits and underscores: "sensor id -1" becomes
      // "sensor_id__1". The cast is needed because isalnum is undefined for negative char values.
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Numbers that are no number, or of a size no body has, would make every solved frame NaN: a
// file that carries them is refused (102) like any other field outside its limits.
struct FloatCorruption {
  // The value is kept as a double for both widths; asDouble says whether the field in the file
  // takes eight bytes or four. NaN and infinity survive the narrowing to float.
  const char* what;
  std::size_t at;
  double value;
  bool asDouble;
};

// The 24 bytes from here to the pose mask are three doubles, so kRootAt + 8 is the second.
constexpr std::size_t kRootAt = kHeader + 52;
constexpr std::size_t kDirectionsAt = kDimensionsAt + 48;
constexpr std::size_t kStateAt = kParamsAt + 120;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class HostileFloats : public HostileRaw, public ::testing::WithParamInterface<FloatCorruption> {};

TEST_P(HostileFloats, AreRefused) {
  Bytes bytes = currentFile(boundRecord(1), 4);
  // The file must read before it is changed; only then does the refusal below come from the one
  // number.
  ASSERT_EQ(Read(bytes), 0);
  const FloatCorruption& c = GetParam();
  if (c.asDouble) {
    // The width has to match the field: eight bytes in a float would spoil its neighbour too, and
    // four in a double would change only half of it.
    std::memcpy(bytes.data() + c.at, &c.value, 8);
  } else {
    const float f = static_cast<float>(c.value);
    std::memcpy(bytes.data() + c.at, &f, 4);
  }
  EXPECT_EQ(Read(bytes), 102) << c.what;
}

// Vectors take 12 bytes a bone: 12 * 9 is bone 9 of set A, 12 * 167 + 12 * 4 skips that set and
// reaches bone 4 of set B, and 2 * 12 * 167 starts the third set. In the state, entries of 52
// bytes start at 20; 4 bytes into an entry comes the position in three doubles, and 24 bytes later
// the velocity.
INSTANTIATE_TEST_SUITE_P(
    Floats, HostileFloats,
    ::testing::Values(
        FloatCorruption{"NaN forward", kHeader + 4, kNaN, false},
        FloatCorruption{"no forward", kHeader + 4, 0.0, false},
        FloatCorruption{"forward of 1e30", kHeader, 1e30, false},
        FloatCorruption{"infinite root", kRootAt + 8, kInf, true},
        FloatCorruption{"NaN head", kDimensionsAt, kNaN, false},
        FloatCorruption{"negative upper arm", kDimensionsAt + 16, -0.29, false},
        FloatCorruption{"zero foot", kDimensionsAt + 44, 0.0, false},
        FloatCorruption{"upper leg of 40 m", kDimensionsAt + 32, 40.0, false},
        FloatCorruption{"NaN direction of set A", kDirectionsAt + 12 * 9, kNaN, false},
        FloatCorruption{"direction of 1e30 in set B", kDirectionsAt + 12 * 167 + 12 * 4, 1e30,
                        false},
        FloatCorruption{"direction half a unit long", kDirectionsAt + 12 * 3 + 8, 0.5, false},
        FloatCorruption{"T-pose acceleration of 1e6 g", kDirectionsAt + 2 * 12 * 167, 1e6, false},
        FloatCorruption{"NaN frame period", kParamsAt, kNaN, false},
        FloatCorruption{"infinite aERR", kParamsAt + 8, kInf, false},
        FloatCorruption{"ground height of 1e30", kParamsAt + 52, 1e30, false},
        FloatCorruption{"NaN position in the state", kStateAt + 20 + 4, kNaN, true},
        FloatCorruption{"velocity of 1e300 in the state", kStateAt + 20 + 52 * 3 + 4 + 24, 1e300,
                        true},
        FloatCorruption{"NaN input quaternion", kStateAt + 1112 + 16 * 7, kNaN, false},
        FloatCorruption{"infinite covariance", kStateAt + 7792 + 8 * 100, kInf, true}),
    [](const ::testing::TestParamInfo<FloatCorruption>& info) {
      // The same rule for names as above: "upper leg of 40 m" becomes "upper_leg_of_40_m".
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST_F(HostileRaw, HugeSampleCountsAllocateNothing) {
  ck::AvatarSetupRecord record = boundRecord(0);
  // Marking pose 0 makes the writer put sample counts right after the mask. The later offsets,
  // which assume no samples, do not hold for this file.
  record.poseMask = 1;
  Bytes bytes = currentFile(record, 2);
  // Pose 0, bone 0: the quaternion count, then (after none) the vector count.
  putI32(bytes, kMaskAt + 4, 0x7FFFFFFF);
  // The count claims over two billion samples, far more than the file has bytes.
  EXPECT_EQ(Read(bytes), 102);
  putI32(bytes, kMaskAt + 4, 0);
  putI32(bytes, kMaskAt + 8, -2);
  EXPECT_EQ(Read(bytes), 102);
  // With both counts back at 0 the file reads, so the two refusals came from the counts alone.
  putI32(bytes, kMaskAt + 8, 0);
  EXPECT_EQ(Read(bytes), 0);
}

TEST_F(HostileRaw, NameIsReadWithinItsField) {
  Bytes bytes = currentFile(boundRecord(0), 2);
  // Fills the whole field and leaves no closing zero. The reader has to end the text itself, which
  // leaves 31 characters in both places that carry the name.
  std::memset(bytes.data() + kNameAt, 'A', 32);
  ASSERT_EQ(Read(bytes), 0);
  EXPECT_EQ(std::strlen(reader.Avatars()[0]->name), 31u);
  EXPECT_EQ(std::strlen(reader.Info()->avatars[0].name), 31u);
}

TEST_F(HostileRaw, NotARawFile) {
  EXPECT_EQ(Read({}), 102);
  EXPECT_EQ(Read({'R', 'A'}), 102);
  EXPECT_EQ(Read({'R', 'A', 'X', 0, 0, 0}), 102);
  Bytes bytes = currentFile(boundRecord(0), 2);
  // An otherwise good file: the case of a single letter is enough for a refusal.
  bytes[0] = 'r';
  EXPECT_EQ(Read(bytes), 102);
}

TEST_F(HostileRaw, FrameRecordsNamingNoAvatarAreSkipped) {
  Bytes bytes = currentFile(boundRecord(0), 4);
  // Goes back from the last record and stops before the first: of four records the last three are
  // changed, each in its final byte.
  for (std::size_t at = bytes.size() - 38; at > bytes.size() - 4 * 38; at -= 38)
    bytes[at + 37] = 200;
  ASSERT_EQ(Read(bytes), 0);
  EXPECT_EQ(reader.Info()->frameCount, 2) << "only the first record starts a frame";
}

TEST_F(HostileRaw, ZeroAvatarsReadWithoutFrames) {
  Bytes bytes = currentFile(boundRecord(0), 0);
  // Keeps the header alone, then sets its count to 0, so the record added below follows the header
  // directly.
  bytes.resize(kHeader);
  putI32(bytes, kAvatarCountAt, 0);
  const auto r = rawfixture::record(1, 1, 0);
  bytes.insert(bytes.end(), r.begin(), r.end());
  ASSERT_EQ(Read(bytes), 0);
  EXPECT_EQ(reader.Info()->avatarCount, 0);
  EXPECT_EQ(reader.Info()->frameCount, 0);
  EXPECT_EQ(reader.Info()->duration, 0) << "no frequency to divide by";
}

TEST_F(HostileRaw, PeriodThatGivesNoFrequency) {
  // Taken as 1 / period, these give nothing usable: no value for 0, a negative one, 1e300,
  // practically 0, and 0.1, which is below the lowest frequency of 1.
  for (double period : {0.0, -1.0, 1e-300, 1e300, 10.0}) {
    rawfixture::File f;
    f.revision = 3000;
    f.minor = 0;
    f.period = period;
    f.data = Bytes(37, 0);
    EXPECT_EQ(Read(rawfixture::build(f)), 102) << period;
  }
}

// Every prefix of a good file is refused with 102 (no magic), 104 (the file ends inside the
// header or a block) or 103 (it ends right after the blocks); longer prefixes read.
TEST_F(HostileRaw, TruncatedFiles) {
  ck::AvatarSetupRecord record = boundRecord(2);
  // Poses 0 and 2 carry samples, so cuts also fall inside counts and quaternions of varying
  // length.
  record.poseMask = 0b0101;
  record.pose0Quaternions[3] = {{1, 0, 0, 0}};
  record.pose2Quaternions[166] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  const Bytes full = currentFile(record, 6);
  // Counted from the end, since the samples change the length of the block.
  const std::size_t blocksEnd = full.size() - 6 * 38;
  std::set<std::size_t> lengths;
  // Every length is tried where many small fields lie and around the end of the block; the long
  // middle goes in steps of 97. As 97 is not a multiple of 4, the cuts fall at changing places
  // within the fields.
  for (std::size_t n = 0; n < 160; ++n) lengths.insert(n);
  for (std::size_t n = 160; n < full.size(); n += 97) lengths.insert(n);
  for (std::size_t n = blocksEnd - 100; n < full.size(); ++n) lengths.insert(n);
  for (std::size_t n : lengths) {
    // A copy of just n bytes, so that a read past the prefix also leaves the vector, where a
    // sanitizer can see it.
    const Bytes part(full.begin(), full.begin() + static_cast<long>(n));
    // A single byte after the blocks is enough to read: n = blocksEnd gives 103, n = blocksEnd + 1
    // gives 0.
    const int expected = n < 3 ? 102 : (n < blocksEnd ? 104 : (n == blocksEnd ? 103 : 0));
    ASSERT_EQ(Read(part), expected) << "length " << n;
  }
  ASSERT_EQ(Read(full), 0);
  EXPECT_EQ(reader.Info()->frameCount, 6);
}

// Deterministic fuzzing: mutated and truncated files of several layouts either read with sane
// results or fail with one of the reader's codes; the sanitizers watch every access.
TEST_F(HostileRaw, MutatedFiles) {
  std::vector<Bytes> seeds;
  ck::AvatarSetupRecord record = boundRecord(3);
  // All four poses are marked but only 0 and 1 get samples, so this seed has both filled and empty
  // lists.
  record.poseMask = 0b1111;
  for (int b = 0; b < 3; ++b) {
    record.pose0Quaternions[static_cast<std::size_t>(b)] = {{1, 0, 0, 0}};
    record.pose1Vectors[static_cast<std::size_t>(b)] = {Eigen::Vector3f{0, 0, 1}};
  }
  seeds.push_back(currentFile(record, 8));
  for (int revision : {4000, 5500, 3551, 3606}) {
    rawfixture::File f;
    f.revision = static_cast<std::uint16_t>(revision);
    // Only revision 5500 is built with a minor number other than 0.
    f.minor = revision == 5500 ? 1 : 0;
    f.avatars[0].boneCount = 23;
    f.avatars[0].poseMask = 3;
    f.data = Bytes(37 * 8, 1);
    seeds.push_back(rawfixture::build(f));
  }
  rawfixture::File versionless;
  versionless.versionless = true;
  versionless.data = Bytes(37 * 4, 1);
  seeds.push_back(rawfixture::build(versionless));

  // The fixed start makes each run produce the same files, so a failure can be repeated from its
  // iteration number.
  std::uint64_t state = 0x243F6A8885A308D3ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The upper bits are used because the low bits of such a generator repeat after few steps.
    return static_cast<std::uint32_t>(state >> 33);
  };
  // Values around the reader's limits, such as 20 and 21 avatars, 167 and 168 bones or sensor ids
  // 255 and 256, and both ends of the 32-bit range.
  const std::int32_t interesting[] = {
      0,   -1,  1,   2,   17,  20,  21,         100,
      101, 167, 168, 200, 255, 256, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000)};
  const std::set<int> codes = {0, 2, 102, 103, 104};
  for (int iteration = 0; iteration < 3000; ++iteration) {
    Bytes bytes = seeds[next() % seeds.size()];
    const int mutations = 1 + static_cast<int>(next() % 6);
    // A cut at offset 0 leaves nothing; without the check for empty, the next step would take a
    // remainder by a span of 0.
    for (int k = 0; k < mutations && !bytes.empty(); ++k) {
      // Most mutations hit the header and the start of the first block, where the counts are.
      const std::size_t span =
          (next() % 4 == 0) ? bytes.size() : std::min<std::size_t>(bytes.size(), 400);
      const std::size_t at = next() % span;
      switch (next() % 4) {
        case 0:
          bytes[at] = static_cast<std::uint8_t>(next());
          break;
        case 1:
          // A four-byte value needs room: within the last three bytes nothing is written, as
          // putI32 would run past the end.
          if (at + 4 <= bytes.size())
            putI32(bytes, at, interesting[next() % std::size(interesting)]);
          break;
        case 2:
          bytes.resize(at);
          break;
        default:
          // Flips one bit, so the byte surely changes, whereas a random byte may equal the old
          // one.
          bytes[at] ^= static_cast<std::uint8_t>(1u << (next() % 8));
          break;
      }
    }
    const int code = Read(bytes);
    ASSERT_TRUE(codes.count(code)) << "iteration " << iteration << " code " << code;
    // A refused file has nothing more to check; Read has already made sure that it left no info
    // and no avatars.
    if (code != 0) continue;
    const RawFileInfo& info = *reader.Info();
    ASSERT_GE(info.avatarCount, 0);
    ASSERT_LE(info.avatarCount, 20);
    ASSERT_EQ(static_cast<std::size_t>(info.avatarCount), reader.Avatars().size());
    ASSERT_GE(info.frameCount, 0);
    // A file with no avatars may read without a frequency, so the range holds only when there is
    // one.
    if (info.avatarCount > 0) {
      ASSERT_GE(info.frequency, 1);
      ASSERT_LE(info.frequency, 1000);
    }
    for (const auto& avatar : reader.Avatars()) {
      ASSERT_LE(avatar->propInfos.size(), 7u);
      // The same range that the corrupted fields 300 and -1 fall outside of.
      for (int id : avatar->sensorIds) ASSERT_TRUE(id >= 0 && id <= 255);
    }
  }
}

}  // namespace
