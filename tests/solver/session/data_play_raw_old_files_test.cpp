// Pre-calculation of recordings written by older libraries: they carry no integral state, so the
// parsers and solvers are primed on the first frames; one revision stored wrong checksums.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "packet_encoder/packet_encoder.h"
#include "support/ck_fixture.h"
#include "support/raw_fixture_writer.h"
#include "support/recording_fixture.h"
#include "support/temp_folder.h"

namespace {

constexpr int kBones[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18};

// Frame records of a suit standing still, sensor ids 1..17, as 37- or 38-byte records.
std::vector<std::uint8_t> standingRecords(int deviceFrames, int recordSize, bool wrongCrc) {
  std::vector<std::uint8_t> data;
  for (int f = 0; f < deviceFrames; ++f) {
    for (int s = 1; s <= 17; ++s) {
      tk::SensorSample sample;
      sample.acceleration[2] = 1.0f;
      const double angle = 0.05 * std::sin(0.1 * (f + s));
      sample.quaternion[0] = static_cast<float>(std::cos(angle));
      sample.quaternion[3] = static_cast<float>(std::sin(angle));
      tk::SensorPacket packet = tk::encodeSensorPacket(
          static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(s), sample, sample, 1);
      if (wrongCrc) packet[35] ^= 0x5A;
      data.insert(data.end(), packet.begin(), packet.end());
      if (recordSize == 38) data.push_back(0);
    }
  }
  return data;
}

class OldRecordingPlayback : public CkLibTest {
 protected:
  int PreCalculate(const rawfixture::File& file) {
    const std::vector<std::uint8_t> bytes = rawfixture::build(file);
    const std::string path = folder / "old.raw";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    CkSetRunningMode(1);
    EXPECT_EQ(CkOpenRawDataFile(path.c_str()), 1) << CkGetLastErrorMessage();
    return CkPreCalculateRawFile(0);
  }
  static rawfixture::File fileOf(std::uint16_t revision, int recordSize, int frames,
                                 bool wrongCrc) {
    rawfixture::File file;
    file.revision = revision;
    file.recordSize = recordSize;
    rawfixture::Avatar& avatar = file.avatars.front();
    avatar.sensorIds.assign(167, 0);
    for (int i = 0; i < 17; ++i) avatar.sensorIds[static_cast<std::size_t>(kBones[i])] = i + 1;
    avatar.directionBase = 0;
    file.data = standingRecords(frames, recordSize, wrongCrc);
    return file;
  }
  testsupport::TempFolder folder;
};

TEST_F(OldRecordingPlayback, PrimedRecordingWithoutIntegralStateIsSolved) {
  const int total = PreCalculate(fileOf(6000, 38, 40, false));
  EXPECT_GE(total, 76) << CkGetLastErrorMessage();
  EXPECT_LE(total, 80);
  const ck::Avatar& avatar = *ck::g_manager->AvatarAt(0);
  EXPECT_EQ(avatar.StoredFrames().StoredFrameCount(), total);
  // The primed state was moved to the recorded root position (0.5, -0.25).
  const double* first = ck::g_manager->AvatarAt(0)->StoredFrames().StoredFrameAt(0)->state;
  EXPECT_NEAR(first[0], 0.5, 0.1);
  EXPECT_NEAR(first[1], -0.25, 0.1);
}

TEST_F(OldRecordingPlayback, WrongChecksumsOfRevision3583AreRepaired) {
  EXPECT_GT(PreCalculate(fileOf(3583, 37, 30, true)), 0) << CkGetLastErrorMessage();
  // Another revision's wrong checksums are not trusted: nothing reaches the avatar.
  EXPECT_EQ(PreCalculate(fileOf(3578, 37, 30, true)), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 103);
}

// Every older layout, written byte by byte as its revision stored it, opens, pre-calculates and
// plays: the avatar and its bindings as the layout gives them, two frames per device frame.
struct OldLayout {
  const char* name;
  bool versionless;
  std::uint16_t revision;
  std::uint16_t minor;
  int suitField;   // the suit word of revisions that store one
  int recordSize;  // 38 only where the revision stores the avatar byte
};

class OldLayouts : public OldRecordingPlayback, public ::testing::WithParamInterface<OldLayout> {};

TEST_P(OldLayouts, OpenPreCalculateAndPlay) {
  const OldLayout& layout = GetParam();
  constexpr int kDeviceFrames = 30;
  rawfixture::File file = fileOf(layout.revision, layout.recordSize, kDeviceFrames, false);
  file.versionless = layout.versionless;
  file.minor = layout.minor;
  file.suitField = layout.suitField;
  const std::vector<std::uint8_t> bytes = rawfixture::build(file);
  const std::string path = folder / "old.raw";
  testsupport::writeFileBytes(path, bytes);

  const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
  ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
  EXPECT_EQ(info->avatarCount, 1);
  EXPECT_EQ(info->frequency, 96);
  EXPECT_EQ(info->frameCount, 2 * kDeviceFrames);
  for (int b = 0; b < 16; ++b) EXPECT_EQ(info->avatars[0].sensorIds[b], b + 1) << b;
  EXPECT_EQ(info->avatars[0].sensorIds[18], 17);

  CkSetRunningMode(1);
  ASSERT_EQ(CkOpenRawDataFile(path.c_str()), 1) << CkGetLastErrorMessage();
  const int total = CkPreCalculateRawFile(0);
  EXPECT_GE(total, 2 * kDeviceFrames - 4) << CkGetLastErrorMessage();
  EXPECT_LE(total, 2 * kDeviceFrames);
  testsupport::ProgressLog played;
  CkRegisterRawDataPlayingProgressHandle(&played, &testsupport::ProgressLog::Record);
  CkRawDataPlaySetSpeed(100.0f);
  ASSERT_EQ(CkRawDataPlayStart(), total);
  // Waits on the playback's own report of its last frame, with a generous time-out. The position
  // moves before the progress callback of that frame has run, so both are waited for.
  const auto lastReported = [&] {
    const std::vector<int> done = played.Done();
    return !done.empty() && done.back() == total - 1;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((CkRawDataPlayGetPlayingPosition() != total - 1 || !lastReported()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), total - 1);
  CkRawDataPlayPause();
  const std::vector<int> done = played.Done();
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back(), total - 1);
  CalculatedData frame;
  ASSERT_EQ(CkGetCalculatedData(0, &frame), 0);
  for (double v : frame.state) ASSERT_TRUE(std::isfinite(v));
}

INSTANTIATE_TEST_SUITE_P(Revisions, OldLayouts,
                         ::testing::Values(OldLayout{"Versionless", true, 0, 0, 0, 37},
                                           OldLayout{"R3583", false, 3583, 0, 0, 37},
                                           OldLayout{"R3606", false, 3606, 0, 0, 37},
                                           OldLayout{"R4391SuitWord30", false, 4391, 0, 30, 37},
                                           OldLayout{"R4444", false, 4444, 0, 17, 37},
                                           OldLayout{"R4445", false, 4445, 2, 17, 37},
                                           OldLayout{"R5129", false, 5129, 2, 17, 38}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
