// Memory or threads run out: every call reports it (3, or 5 for a thread) and returns its
// failure value, nothing changes, and the library works on once the resource is back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "resource_limits.h"
#include "support/ck_fixture.h"
#include "support/raw_recording.h"
#include "support/temp_folder.h"

namespace {

class ExhaustedResources : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkSetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str()), 0);
  }
  // A recording of the swaying actor, opened in raw-file mode.
  std::string RecordAndOpen(int deviceFrames) {
    testsupport::RecordingOptions options;
    options.deviceFrames = deviceFrames;
    const std::string path = testsupport::recordSwayingActors(options);
    EXPECT_FALSE(path.empty()) << CkGetLastErrorMessage();
    CkSetRunningMode(1);
    EXPECT_EQ(CkOpenRawDataFile(path.c_str()), 1) << CkGetLastErrorMessage();
    return path;
  }
  testsupport::TempFolder folder;
};

TEST_F(ExhaustedResources, PreCalculationThatDoesNotFitGivesThree) {
  RecordAndOpen(60);
  {
    // Each stored frame takes several kilobytes: 120 frames need about a megabyte.
    limits::MemoryLimit limit(256 << 10);
    EXPECT_EQ(CkPreCalculateRawFile(0), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 3);
  }
  EXPECT_EQ(CkRawDataPlayGetTotalFrames(), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 31) << "nothing is pre-calculated, no playback runs";
  EXPECT_EQ(CkPreCalculateRawFile(0), 120) << CkGetLastErrorMessage();
  EXPECT_EQ(CkRawDataPlayStart(), 120);
}

// With room for the solving lanes' buffers (a few megabytes) but not for every stored frame,
// memory runs out on an avatar's storing thread midway: the frames made so far go, error 3.
TEST_F(ExhaustedResources, PreCalculationOnLanesThatRunsOutMidwayDropsItsFrames) {
  RecordAndOpen(400);  // 800 frames, some 6.5 MB stored
  ck::g_manager->Playback().SetStoringThreads(ck::DataPlayRaw::StoringThreads::kAlways);
  {
    limits::MemoryLimit limit(5 << 20);
    EXPECT_EQ(CkPreCalculateRawFile(0), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 3);
    EXPECT_EQ(ck::g_manager->AvatarAt(0)->StoredFrames().StoredFrameCount(), 0);
  }
  EXPECT_EQ(CkRawDataPlayGetTotalFrames(), 0);
  EXPECT_EQ(CkPreCalculateRawFile(0), 800) << CkGetLastErrorMessage();
  ck::g_manager->Playback().SetStoringThreads(ck::DataPlayRaw::StoringThreads::kAutomatic);
}

TEST_F(ExhaustedResources, RecordingThatDoesNotFitLeavesTheOpenOneInPlace) {
  testsupport::RecordingOptions options;
  options.deviceFrames = 400;  // some 260 KB of packets
  const std::string large = testsupport::recordSwayingActors(options);
  ASSERT_FALSE(large.empty());
  ASSERT_EQ(CkRemoveAvatar(0), 0);
  options.deviceFrames = 10;
  const std::string small = testsupport::recordSwayingActors(options);
  ASSERT_FALSE(small.empty());
  CkSetRunningMode(1);
  ASSERT_EQ(CkOpenRawDataFile(small.c_str()), 1);
  ASSERT_EQ(CkPreCalculateRawFile(0), 20);
  {
    limits::MemoryLimit limit(128 << 10);
    EXPECT_EQ(CkOpenRawDataFile(large.c_str()), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 3);
  }
  EXPECT_EQ(CkRawDataPlayGetTotalFrames(), 20) << "the recording open before stays";
  EXPECT_EQ(CkGetAvatarCount(), 1);
  EXPECT_EQ(CkOpenRawDataFile(large.c_str()), 1) << CkGetLastErrorMessage();
  EXPECT_EQ(CkPreCalculateRawFile(0), 800);
}

TEST_F(ExhaustedResources, AvatarThatDoesNotFitIsNotMade) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  {
    limits::MemoryLimit limit(64 << 10);
    EXPECT_EQ(CkCreateAvatar(), -1);
    EXPECT_EQ(CkGetLastErrorCode(), 3);
  }
  EXPECT_EQ(CkGetAvatarCount(), 1);
  EXPECT_EQ(CkCreateAvatar(), 1);
}

TEST_F(ExhaustedResources, AvatarWhoseThreadCannotStartIsNotMade) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  {
    limits::NoNewThreads noThreads;
    EXPECT_EQ(CkCreateAvatar(), -1);
    EXPECT_EQ(CkGetLastErrorCode(), 5);
  }
  EXPECT_EQ(CkGetAvatarCount(), 1);
  EXPECT_EQ(CkCreateAvatar(), 1);
}

// The summary of a recording holds its header only: a recording far larger than the memory
// left is summed up all the same.
TEST_F(ExhaustedResources, RawFileInfoReadsTheHeaderOnly) {
  testsupport::RecordingOptions options;
  options.deviceFrames = 800;  // some 500 KB of packets
  const std::string path = testsupport::recordSwayingActors(options);
  ASSERT_FALSE(path.empty());
  const std::size_t size = testsupport::readFileBytes(path).size();
  ASSERT_GT(size, 500000u);
  limits::MemoryLimit limit(size / 2);
  const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
  ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
  EXPECT_EQ(info->frameCount, 1600);
}

// Starting a recording whose buffers do not fit gives 3 and records nothing.
TEST_F(ExhaustedResources, RecordingThatCannotStartGivesThree) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  {
    limits::MemoryLimit limit(1 << 20);
    EXPECT_EQ(CkExportRawData(), nullptr);
    EXPECT_EQ(CkGetLastErrorCode(), 3);
    EXPECT_EQ(CkExportBvhData(0), nullptr);
    EXPECT_EQ(CkGetLastErrorCode(), 3);
  }
  EXPECT_TRUE(folder.Entries().empty());
  EXPECT_NE(CkExportRawData(), nullptr);
  CkStopExportRawData();
}

}  // namespace
