// Whatever the library lets a client set, the raw recording it then writes is one that
// CkGetRawFileInfo and CkOpenRawDataFile accept: what a recording could not hold is refused when
// it is set, and changes of the avatar list never leave a recording that lies about its avatars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CkLib.h"
#include "support/ck_fixture.h"
#include "support/raw_recording.h"
#include "support/temp_folder.h"

namespace {

class WrittenFilesReadBack : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkSetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str()), 0);
  }
  // Device frames of the swaying actor for avatar a (ids 1 + 17 a ...).
  void Push(int avatar, int frames) {
    for (int f = 0; f < frames; ++f, ++frame_) {
      const testsupport::Bytes bytes = testsupport::swayingDeviceFrame(
          static_cast<std::uint8_t>(frame_), frame_, 1 + 17 * avatar);
      CkPushData(bytes.data(), static_cast<int>(bytes.size()));
    }
  }
  // Records `frames` device frames of avatar 0; the recording's path.
  std::string Record(int frames) {
    const char* path = CkExportRawData();
    EXPECT_NE(path, nullptr) << CkGetLastErrorMessage();
    if (path == nullptr) return {};
    const std::string recording = path;
    Push(0, frames);
    CkStopExportRawData();
    return recording;
  }
  // The recording's summary, then the recording opened for playback: its avatar count.
  int ReadBack(const std::string& path, int expectedAvatars) {
    const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
    EXPECT_NE(info, nullptr) << CkGetLastErrorMessage();
    if (info == nullptr) return -1;
    EXPECT_EQ(info->avatarCount, expectedAvatars);
    CkSetRunningMode(1);
    const int opened = CkOpenRawDataFile(path.c_str());
    EXPECT_EQ(opened, expectedAvatars) << CkGetLastErrorMessage();
    EXPECT_GT(CkPreCalculateRawFile(0), 0) << CkGetLastErrorMessage();
    CkSetRunningMode(0);
    return opened;
  }
  testsupport::TempFolder folder;
  int frame_ = 0;
};

TEST_F(WrittenFilesReadBack, TwentyAvatarsAndNoMore) {
  for (int a = 0; a < 20; ++a) ASSERT_EQ(CkCreateAvatar(), a);
  EXPECT_EQ(CkCreateAvatar(), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 2);
  EXPECT_EQ(CkGetAvatarCount(), 20);
  testsupport::bindBodySensors(0, 1);
  const std::string path = Record(6);
  ReadBack(path, 20);
}

TEST_F(WrittenFilesReadBack, SuitTypeZeroHoldsFifteenBlocksOfSeventeenIds) {
  ASSERT_EQ(CkSetSensorSuitType(0), 0);
  for (int a = 0; a < 15; ++a) ASSERT_EQ(CkCreateAvatar(), a);
  EXPECT_EQ(CkCreateAvatar(), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 304) << "the 16th avatar would own ids 256..272";
  EXPECT_EQ(CkBindSensor(14, 0, 255), 1);
  testsupport::bindBodySensors(0, 1);
  const std::string path = Record(6);
  ReadBack(path, 15);

  // Suit type 1 with more avatars cannot switch to 0.
  ASSERT_EQ(CkSetSensorSuitType(1), 0);
  ASSERT_EQ(CkCreateAvatar(), 15);
  EXPECT_EQ(CkSetSensorSuitType(0), 304);
  EXPECT_EQ(CkGetSensorSuitType(), 1);
}

TEST_F(WrittenFilesReadBack, RatesUpToWhatTheReaderTakes) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  testsupport::bindBodySensors(0, 1);
  CkSetDataAcquisitionFrequency(0, 1001);
  EXPECT_EQ(CkGetLastErrorCode(), 27);
  EXPECT_EQ(CkGetDataAcquisitionFrequency(0), 96);
  CkSetDataAcquisitionFrequency(0, 1000);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  const std::string path = Record(6);
  const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
  ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
  EXPECT_EQ(info->frequency, 1000);
  ReadBack(path, 1);
}

TEST_F(WrittenFilesReadBack, ASecondRecordingFinishesTheFirst) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  testsupport::bindBodySensors(0, 1);
  const char* first = CkExportRawData();
  ASSERT_NE(first, nullptr);
  const std::string firstPath = first;
  Push(0, 10);
  const char* second = CkExportRawData();
  ASSERT_NE(second, nullptr);
  const std::string secondPath = second;
  EXPECT_NE(secondPath, firstPath);
  Push(0, 4);
  CkStopExportRawData();
  const RawFileInfo* info = CkGetRawFileInfo(firstPath.c_str());
  ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
  EXPECT_EQ(info->frameCount, 20) << "every frame up to the second start";
  info = CkGetRawFileInfo(secondPath.c_str());
  ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
  EXPECT_EQ(info->frameCount, 8);
}

// A recording's header alone is no recording that any reader takes (103): a recording that ends
// before its first packet leaves no file, whichever way it ends, and one with a device frame or
// more reads back.
TEST_F(WrittenFilesReadBack, ARecordingEndsWithAFileOnlyWhenAPacketCame) {
  struct Ending {
    const char* name;
    void (*end)();
  };
  const Ending endings[] = {
      {"stopped", [] { CkStopExportRawData(); }},
      {"finished by the next recording",
       [] {
         ASSERT_NE(CkExportRawData(), nullptr);
         CkStopExportRawData();
       }},
      {"finished by removing an avatar", [] { EXPECT_EQ(CkRemoveAvatar(1), 1); }},
      {"finished by releasing the library",
       [] {
         CkLibRelease();
         CkLibInit();
       }},
  };
  for (const Ending& ending : endings) {
    for (const int frames : {0, 1, 3}) {
      SCOPED_TRACE(std::string(ending.name) + ", " + std::to_string(frames) + " device frames");
      CkLibRelease();
      CkLibInit();
      ASSERT_EQ(CkSetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str()), 0);
      ASSERT_EQ(CkCreateAvatar(), 0);
      ASSERT_EQ(CkCreateAvatar(), 1);
      testsupport::bindBodySensors(0, 1);
      const char* started = CkExportRawData();
      ASSERT_NE(started, nullptr) << CkGetLastErrorMessage();
      const std::string path = started;
      Push(0, frames);
      ending.end();
      const std::vector<std::string> left = folder.Entries();
      const bool kept = std::find_if(left.begin(), left.end(), [&](const std::string& name) {
                          return folder / name == path;
                        }) != left.end();
      EXPECT_EQ(kept, frames > 0);
      if (kept) {
        const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
        ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
        EXPECT_EQ(info->avatarCount, 2);
        EXPECT_EQ(info->frameCount, 2 * frames);
      }
      for (const std::string& name : left) std::remove((folder / name).c_str());
    }
  }
}

TEST_F(WrittenFilesReadBack, AvatarsDoNotComeWhileARecordingRuns) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  testsupport::bindBodySensors(0, 1);
  ASSERT_NE(CkExportRawData(), nullptr);
  EXPECT_EQ(CkCreateAvatar(), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 30);
  EXPECT_EQ(CkGetAvatarCount(), 1);
  CkStopExportRawData();
  EXPECT_EQ(CkCreateAvatar(), 1);
}

// A device unplugged mid-recording must not cost the take: removing its avatar finishes the
// recording with every frame up to the removal, under the avatars it started with.
TEST_F(WrittenFilesReadBack, RemovingAnAvatarFinishesTheRecording) {
  ASSERT_EQ(CkSetSensorSuitType(0), 0);
  for (int a = 0; a < 2; ++a) {
    ASSERT_EQ(CkCreateAvatar(), a);
    testsupport::bindBodySensors(a, 1 + 17 * a);
  }
  const char* started = CkExportRawData();
  ASSERT_NE(started, nullptr);
  const std::string path = started;
  for (int f = 0; f < 8; ++f) {
    Push(0, 1);
    --frame_;
    Push(1, 1);
  }
  EXPECT_EQ(CkRemoveAvatar(1), 1);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  Push(0, 5);  // not recorded any more
  const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
  ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
  EXPECT_EQ(info->avatarCount, 2);
  EXPECT_EQ(info->frameCount, 16);
  ReadBack(path, 2);
}

TEST_F(WrittenFilesReadBack, PropsOnlyWithIdsAPacketCarries) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  testsupport::bindBodySensors(0, 1);
  EXPECT_EQ(CkPropBindSensor(0, 0, 256), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 304);
  PropInfo info{};
  info.sensorId = 300;
  info.parentBone = 10;
  EXPECT_EQ(CkPropSetInfo(0, 1, &info), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 304);
  info.sensorId = 40;
  info.parentBone = 200;
  EXPECT_EQ(CkPropSetInfo(0, 1, &info), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 400);
  ASSERT_EQ(CkPropBindSensor(0, 0, 255), 1);
  ASSERT_EQ(CkPropSetParent(0, 0, 10), 1);
  ReadBack(Record(6), 1);
}

// A calibrated actor with the body dimensions at the ends of what is taken: its calibration
// file loads again and its recording reads back.
TEST_F(WrittenFilesReadBack, CalibratedActorAtTheLimitsOfItsBody) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  testsupport::bindBodySensors(0, 1);
  BodyDimensions dims;
  CkGetBoneDimensions(0, &dims);
  dims.upperLeg = 3.0f;
  dims.heelHeight = 0.001f;
  ASSERT_EQ(CkSetBoneDimensions(0, &dims), 0);
  float progress = 0.0f;
  CkRegisterCalibrationProgressHandle(&progress, [](void* user, int, int, float fraction) {
    *static_cast<float*>(user) = fraction;
  });
  ASSERT_EQ(CkCalibrateAvatar(0, 1), 1);
  for (int f = 0; f < 200 && progress < 1.0f; ++f) Push(0, 1);
  ASSERT_GE(progress, 1.0f);
  EXPECT_EQ(CkLoadCalibrationData(0), 0) << CkGetLastErrorMessage();
  ReadBack(Record(10), 1);
}

}  // namespace
