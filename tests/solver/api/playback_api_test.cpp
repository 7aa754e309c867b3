/*
 * Exercises playback of raw recordings through the exported C functions and compares what is shown
 * with exact frame lists. A test usually records synthetic actors, opens the file in raw mode,
 * pre-calculates it and only then plays, seeks or steps, because the controls report errors before
 * that point. Playback runs on its own thread, so tests wait for it to pause before they read
 * results. The progress log, registered as a callback, collects the frame numbers that the checks
 * compare. A device frame becomes two playback frames, which explains the doubled totals.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "support/recording_fixture.h"

namespace {

using testsupport::ProgressLog;
using testsupport::RecordingOptions;

class PlaybackApi : public testsupport::RecordingTest {
 protected:
  ck::DataPlayRaw& Playback() { return ck::g_manager->Playback(); }
  // Plays from the current position until playback pauses by itself.
  void PlayToThePause(float speed = 1000.0f) {
    // At speed 1000 a frame lasts about 0.01 ms (1000 / 96 / 1000), so a whole recording plays
    // almost at once. A failed ASSERT leaves only this helper; the calling test carries on with
    // its own checks.
    ASSERT_EQ(CkRawDataPlaySetSpeed(speed), 0);
    CkRawDataPlayStart();
    ASSERT_TRUE(WaitUntilPaused());
  }
  // Stays empty until a test registers it. Registering it late keeps earlier seeks out of the
  // expected lists.
  ProgressLog progress;
};

// Both ends are included, and the sign of step picks the comparison: range(9, 0, -1) gives the ten
// values 9 down to 0. The step must not be 0, since i would then never move.
std::vector<int> range(int first, int last, int step = 1) {
  std::vector<int> out;
  for (int i = first; step > 0 ? i <= last : i >= last; i += step) out.push_back(i);
  return out;
}

TEST_F(PlaybackApi, PreCalculationStoresTwoFramesPerDeviceFrameAndReportsItsProgress) {
  RecordAndOpen({1, 20});
  ProgressLog loading;
  CkRegisterRawFileLoadingProgressHandle(&loading, &ProgressLog::Record);
  // 20 device frames give 2 * 20 = 40 playback frames. The return value is that total, and 0
  // stands for failure.
  const int total = CkPreCalculateRawFile(0);
  ASSERT_EQ(total, 40) << CkGetLastErrorMessage();
  EXPECT_EQ(CkRawDataPlayGetTotalFrames(), 40);
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), 0);
  EXPECT_EQ(ck::g_manager->AvatarAt(0)->StoredFrames().StoredFrameCount(), 40);
  // Up to the end and never beyond the last frame.
  EXPECT_EQ(loading.Done(), range(2, 39));
  for (int t : loading.Totals()) EXPECT_EQ(t, 40);
}

TEST_F(PlaybackApi, TwoAvatarsPlayToTheFewestFrames) {
  RecordAndOpen({2, 12});
  ASSERT_EQ(CkGetAvatarCount(), 2);
  // The total is counted per avatar, not summed: two avatars with 12 device frames each give 24,
  // not 48.
  EXPECT_EQ(CkPreCalculateRawFile(0), 24);
  EXPECT_EQ(ck::g_manager->AvatarAt(1)->StoredFrames().StoredFrameCount(), 24);
}

TEST_F(PlaybackApi, ExportsNeedRawModeThenAPreCalculatedFile) {
  using Export = int (*)();
  // The exports differ in their parameters, so captureless lambdas wrap them into one function
  // pointer type, and both rounds below can run the same table.
  const std::vector<std::pair<const char*, Export>> exports = {
      {"start", [] { return CkRawDataPlayStart(); }},
      {"pause", [] { return CkRawDataPlayPause(); }},
      {"stop", [] { return CkRawDataPlayStop(); }},
      {"speed", [] { return CkRawDataPlaySetSpeed(2.0f); }},
      {"seek", [] { return CkRawDataPlaySetPlayingPosition(0); }},
      {"position", [] { return CkRawDataPlayGetPlayingPosition(); }},
      {"total", [] { return CkRawDataPlayGetTotalFrames(); }},
      {"next", [] { return CkRawDataPlaySetToNext(); }},
      {"previous", [] { return CkRawDataPlaySetToPrev(); }},
      {"reverse", [] { return CkRawDataEnableReversePlay(1); }},
  };
  // Outside raw mode each control reports 30. After the switch to raw mode the same calls report
  // 31, because no pre-calculated file is there yet.
  for (const auto& [name, call] : exports) {
    call();
    EXPECT_EQ(CkGetLastErrorCode(), 30) << name;
  }
  // Opening has its own code for the wrong mode, 108, so the refusal is about the mode and not
  // about the file name.
  EXPECT_EQ(CkOpenRawDataFile("whatever.raw"), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 108);
  CkSetRunningMode(1);
  for (const auto& [name, call] : exports) {
    call();
    EXPECT_EQ(CkGetLastErrorCode(), 31) << name;
  }
  // Raw mode alone is not enough: with no recording open there is nothing to calculate, which
  // gives 0 and code 109.
  EXPECT_EQ(CkPreCalculateRawFile(0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 109);
}

TEST_F(PlaybackApi, PlaysEveryFrameInOrderThenPausesOnTheLast) {
  const int total = RecordAndPreCalculate({1, 15});
  ASSERT_EQ(total, 30);
  CkRegisterRawDataPlayingProgressHandle(&progress, &ProgressLog::Record);
  PlayToThePause();
  // The first start after pre-calculation shows frame 0 as well, so all 30 frames are reported,
  // although the position already read 0.
  EXPECT_EQ(progress.Done(), range(0, 29));
  for (int t : progress.Totals()) EXPECT_EQ(t, 30);
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), 29);
  // Playing on at the end shows nothing again.
  progress.Clear();
  PlayToThePause();
  EXPECT_TRUE(progress.Done().empty());
  // Stop shows frame 0 again; playing on continues after it.
  EXPECT_EQ(CkRawDataPlayStop(), 0);
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), 0);
  PlayToThePause();
  // The log was not cleared after the stop, so a list that begins at 1 also shows that stopping
  // reports no progress for frame 0.
  EXPECT_EQ(progress.Done(), range(1, 29));
}

TEST_F(PlaybackApi, FramePeriodFollowsFrequencyAndSpeed) {
  ASSERT_EQ(RecordAndPreCalculate({1, 4}), 8);
  ck::DataPlayRaw& playback = Playback();
  // The period is 1000 / frequency / speed in milliseconds: 10.417 at 96 Hz and speed 1, 5.208 at
  // speed 2 and 20.833 at speed 0.5.
  EXPECT_NEAR(playback.FramePeriod(), 1000.0 / 96, 1e-3);
  CkRawDataPlaySetSpeed(2.0f);
  EXPECT_NEAR(playback.FramePeriod(), 5.2083, 1e-3);
  CkRawDataPlaySetSpeed(0.5f);
  EXPECT_NEAR(playback.FramePeriod(), 20.833, 1e-3);
  // Speed 0 is reported and keeps the pace.
  EXPECT_EQ(CkRawDataPlaySetSpeed(0.0f), 32);
  EXPECT_NEAR(playback.FramePeriod(), 20.833, 1e-3);
  // A negative speed is taken over, unlike 0, and turns the sign of the period.
  CkRawDataPlaySetSpeed(-1.0f);
  EXPECT_LT(playback.FramePeriod(), 0);
  // The data frequency of raw-file mode is the recording's pace too.
  CkRawDataPlaySetSpeed(2.0f);
  CkSetDataAcquisitionFrequency(0, 120);
  EXPECT_NEAR(playback.FramePeriod(), 1000.0 / 120 / 2, 1e-3);
}

TEST_F(PlaybackApi, FramesArePacedByTheirPeriod) {
  ASSERT_EQ(RecordAndPreCalculate({1, 10}), 20);
  CkRegisterRawDataPlayingProgressHandle(&progress, &ProgressLog::Record);
  PlayToThePause(4.0f);  // 2.6 ms per frame
  const auto times = progress.Times();
  ASSERT_EQ(times.size(), 20u);
  // Twenty frames have 19 gaps between them, hence 19 periods of 2.604 ms, about 49.5 ms. The
  // lower bound allows 5 % for timer error, and the upper one leaves two seconds for a busy
  // machine.
  const double elapsed =
      std::chrono::duration<double, std::milli>(times.back() - times.front()).count();
  const double period = 1000.0 / 96 / 4;
  EXPECT_GE(elapsed, 19 * period * 0.95);
  EXPECT_LT(elapsed, 19 * period + 2000.0);
}

TEST_F(PlaybackApi, SeekingChecksTheRangeAndShowsTheFrame) {
  const int total = RecordAndPreCalculate({1, 10});
  // With 20 frames the valid positions are 0 to 19, so the total itself is already out of range. A
  // seek returns 1 when it is done and 0 when it is refused.
  EXPECT_EQ(CkRawDataPlaySetPlayingPosition(total), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 20);
  EXPECT_EQ(CkRawDataPlaySetPlayingPosition(-1), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 20);
  EXPECT_EQ(CkRawDataPlaySetPlayingPosition(total - 1), 1);
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), total - 1);
  EXPECT_EQ(CkRawDataPlaySetPlayingPosition(7), 1);
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), 7);
  // Playing on continues after the frame the seek showed.
  CkRegisterRawDataPlayingProgressHandle(&progress, &ProgressLog::Record);
  PlayToThePause();
  EXPECT_EQ(progress.Done(), range(8, total - 1));
}

TEST_F(PlaybackApi, SteppingMovesOneFrameAndStopsAtTheEnds) {
  const int total = RecordAndPreCalculate({1, 4});
  ASSERT_EQ(total, 8);
  // Stepping returns the position it ends on. At either end it stays put instead of wrapping: 0 on
  // the first frame and total - 1, here 7, on the last.
  EXPECT_EQ(CkRawDataPlaySetToPrev(), 0);
  EXPECT_EQ(CkRawDataPlaySetToNext(), 1);
  EXPECT_EQ(CkRawDataPlaySetToNext(), 2);
  EXPECT_EQ(CkRawDataPlaySetToPrev(), 1);
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), 1);
  CkRawDataPlaySetPlayingPosition(total - 1);
  EXPECT_EQ(CkRawDataPlaySetToNext(), total - 1);
  EXPECT_TRUE(Playback().Paused());
}

TEST_F(PlaybackApi, ReversePlayRunsBackToFrameZeroThenContinuesFromTheEnd) {
  const int total = RecordAndPreCalculate({1, 8});
  ASSERT_EQ(total, 16);
  CkRawDataPlaySetPlayingPosition(10);
  EXPECT_EQ(CkRawDataEnableReversePlay(1), 0);
  CkRegisterRawDataPlayingProgressHandle(&progress, &ProgressLog::Record);
  PlayToThePause();
  // The seek has already shown frame 10, so reverse play begins with 9.
  EXPECT_EQ(progress.Done(), range(9, 0, -1));
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), 0);
  progress.Clear();
  PlayToThePause();
  // Starting again in reverse from frame 0 wraps to the last frame, 15. Forward play differs: at
  // its end it shows nothing more.
  EXPECT_EQ(progress.Done(), range(15, 0, -1));
  // Forwards again from where reverse play stood.
  EXPECT_EQ(CkRawDataEnableReversePlay(0), 0);
  progress.Clear();
  PlayToThePause();
  EXPECT_EQ(progress.Done(), range(1, 15));
}

TEST_F(PlaybackApi, ControlsFromTheCallerWhilePlaying) {
  const int total = RecordAndPreCalculate({1, 20});
  CkRegisterRawDataPlayingProgressHandle(&progress, &ProgressLog::Record);
  CkRawDataPlaySetSpeed(20.0f);
  CkRawDataPlayStart();
  // The rounds mix speeds and directions: even rounds run at 40 and odd ones at 10, and every
  // third round, from round 0 on, plays in reverse.
  for (int round = 0; round < 20; ++round) {
    CkRawDataPlaySetPlayingPosition(round % total);
    CkRawDataPlaySetToNext();
    CkRawDataPlaySetSpeed(round % 2 == 0 ? 40.0f : 10.0f);
    CkRawDataEnableReversePlay(round % 3 == 0 ? 1 : 0);
    CkRawDataPlayStart();
    // The next round's controls meet a thread that has played on: it shows a frame, or comes to
    // an end and pauses.
    const std::size_t reported = progress.Count();
    ASSERT_TRUE(progress.WaitForMore(reported, [this] { return Playback().Paused(); }));
  }
  CkRawDataPlayPause();
  // How the controls interleave with the playing thread varies from run to run, so only the range
  // of the frames can be checked, not their order.
  for (int frame : progress.Done()) {
    EXPECT_GE(frame, 0);
    EXPECT_LT(frame, total);
  }
}

TEST_F(PlaybackApi, PreCalculatingAgainWhilePlayingRestartsCleanly) {
  const int total = RecordAndPreCalculate({1, 10});
  // At speed 0.05 a frame lasts about 208 ms, so the next calls arrive while playback is still
  // under way.
  CkRawDataPlaySetSpeed(0.05f);  // a slow pace keeps the thread waiting
  CkRawDataPlayStart();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CkPreCalculateRawFile(0), total);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The stored frames are replaced, not appended to: the count is 20 again and not 40. Playback
  // ends up paused on frame 0.
  EXPECT_EQ(ck::g_manager->AvatarAt(0)->StoredFrames().StoredFrameCount(), total);
  EXPECT_TRUE(Playback().Paused());
  EXPECT_EQ(CkRawDataPlayGetPlayingPosition(), 0);
}

TEST_F(PlaybackApi, ClosingOrReleasingWhilePlayingEndsThePlayback) {
  RecordAndPreCalculate({1, 10});
  CkRawDataPlaySetSpeed(0.05f);
  CkRawDataPlayStart();
  CkCloseRawDataFile();
  EXPECT_EQ(CkRawDataPlayGetTotalFrames(), 0);
  // Code 31 instead of 30 shows that closing the file keeps raw mode, which is why the file can be
  // reopened below without setting the mode again.
  EXPECT_EQ(CkGetLastErrorCode(), 31);
  EXPECT_EQ(ck::g_manager->AvatarAt(0)->StoredFrames().StoredFrameCount(), 0);
  // Reopened and playing, the library goes away with the thread still running.
  ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
  ASSERT_GT(CkPreCalculateRawFile(0), 0);
  CkRawDataPlaySetSpeed(1000.0f);
  CkRawDataPlayStart();
  CkLibRelease();
  CkLibInit();
  EXPECT_EQ(CkGetAvatarCount(), 0);
}

TEST_F(PlaybackApi, AvatarsMayGoWhilePlaying) {
  RecordAndPreCalculate({2, 20});
  CkRegisterRawDataPlayingProgressHandle(&progress, &ProgressLog::Record);
  CkRawDataPlaySetSpeed(50.0f);
  CkRawDataPlayStart();
  // Each removal comes once the thread has shown a frame since the last change (or has come to
  // the end of the recording).
  const auto playedOn = [this](std::size_t reported) {
    return progress.WaitForMore(reported, [this] { return Playback().Paused(); });
  };
  ASSERT_TRUE(playedOn(0));
  // The return value is the number of avatars left. The remaining one moves down to index 0, so
  // the second removal uses the same index.
  EXPECT_EQ(CkRemoveAvatar(0), 1);
  ASSERT_TRUE(playedOn(progress.Count()));
  EXPECT_EQ(CkRemoveAvatar(0), 0);
  // Even with no avatar left the playback must still come to its pause.
  ASSERT_TRUE(WaitUntilPaused());
}

TEST_F(PlaybackApi, ReturningToRealTimeRestoresTheLiveAvatars) {
  const std::string path = testsupport::recordSwayingActors({1, 6});
  CkCreateAvatar();
  // Making the recording leaves one live avatar, so these two bring the count to 3, with indexes 0
  // to 2.
  CkCreateAvatar();
  CkBindSensor(2, 3, 40);
  CkSetSensorAcceleratorType(2, 3, 2);
  CkSetRunningMode(1);
  ASSERT_EQ(CkOpenRawDataFile(path.c_str()), 1);
  // Opening the file puts the recording's single avatar in place of the three live ones.
  ASSERT_EQ(CkGetAvatarCount(), 1);
  ASSERT_GT(CkPreCalculateRawFile(0), 0);
  CkRawDataPlaySetSpeed(0.05f);
  CkRawDataPlayStart();
  // The mode changes while the playing thread is waiting between slow frames, so the switch has to
  // end playback as well as bring back the avatars and their sensor settings.
  CkSetRunningMode(0);
  ASSERT_EQ(CkGetAvatarCount(), 3);
  EXPECT_EQ(CkGetSensorId(0, 0), 1);
  EXPECT_EQ(CkGetSensorId(2, 3), 40);
  EXPECT_EQ(CkGetSensorAcceleratorType(2, 3), 2);
  EXPECT_EQ(CkGetSensorId(1, 0), 0);
  CkRawDataPlayGetTotalFrames();
  EXPECT_EQ(CkGetLastErrorCode(), 30);
}

TEST_F(PlaybackApi, PlayingReFeedsTheRecordedPacketsToARawRecording) {
  const int total = RecordAndPreCalculate({1, 10});
  const char* copyPath = CkExportRawData();
  ASSERT_NE(copyPath, nullptr);
  const std::string copy = copyPath;
  PlayToThePause();
  CkStopExportRawData();
  ASSERT_EQ(total, 20);
  // Both files end in the same 10 device frames of 17 records.
  const std::vector<std::uint8_t> original = testsupport::readFileBytes(recording);
  const std::vector<std::uint8_t> replayed = testsupport::readFileBytes(copy);
  // 10 device frames * 17 records * 38 bytes = 6460 bytes. Only these tails are compared, counted
  // back from the end, so whatever precedes them may differ. The size checks keep both starting
  // points inside the buffers.
  const std::size_t records = 10 * 17 * 38;
  ASSERT_GE(original.size(), records);
  ASSERT_GE(replayed.size(), records);
  EXPECT_TRUE(std::equal(original.end() - records, original.end(), replayed.end() - records));
}

// Counts the BVH data frames that reach the client.
void countFrame(void* user, int, const void*, const float*) { ++*static_cast<int*>(user); }

TEST_F(PlaybackApi, ReversePlayShowsStoredResultsWithoutCallbacks) {
  const int total = RecordAndPreCalculate({1, 6});
  int frames = 0;
  CkEnableBvhDataBoardcast(1);
  CkRegisterBvhDataBoardcastHandle(&frames, countFrame);
  CkRawDataPlaySetPlayingPosition(total - 1);
  // Cleared after the seek so that only frames sent during reverse play are counted.
  frames = 0;
  CkRawDataEnableReversePlay(1);
  PlayToThePause();
  EXPECT_EQ(frames, 0);
  const ck::StoredFrame& first = *ck::g_manager->AvatarAt(0)->StoredFrames().StoredFrameAt(0);
  EXPECT_EQ(first.centreOfMass.x(), 888888.0f);
  EXPECT_EQ(first.centreOfMass.z(), 888888.0f);
  // Forwards, frame 0 is re-established and every frame goes out again.
  CkRawDataEnableReversePlay(0);
  PlayToThePause();
  // All 12 frames count, frame 0 included, although playback already stood on it.
  EXPECT_EQ(frames, total);
}

TEST_F(PlaybackApi, UpperBodyRecordingStoresNoContactData) {
  RecordingOptions options;
  options.deviceFrames = 5;
  options.combinationMode = 1;
  ASSERT_EQ(RecordAndPreCalculate(options), 10);
  ASSERT_EQ(CkGetSensorCombinationMode(0), 1);
  for (int i = 0; i < 10; ++i) {
    const ck::StoredFrame& stored = *ck::g_manager->AvatarAt(0)->StoredFrames().StoredFrameAt(i);
    EXPECT_EQ(stored.contactFlags, 0u);
    // Outside full-body mode these pointers are null, so code that reads stored frames has to test
    // them before use. The input is still kept, and the frames play as usual.
    EXPECT_EQ(stored.jointStarts, nullptr);
    EXPECT_EQ(stored.leftFootPoints, nullptr);
    EXPECT_TRUE(stored.HasInput());
  }
  CkRegisterRawDataPlayingProgressHandle(&progress, &ProgressLog::Record);
  PlayToThePause();
  EXPECT_EQ(progress.Done(), range(0, 9));
}

TEST_F(PlaybackApi, OpeningAFileThatIsNoRecordingFails) {
  CkSetRunningMode(1);
  const std::string path = folder / "not.raw";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the library opens it.
  std::ofstream(path) << "hello";
  EXPECT_EQ(CkOpenRawDataFile(path.c_str()), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 102);
  EXPECT_EQ(CkOpenRawDataFile(nullptr), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 32);
}

}  // namespace

namespace {

// A last line without a line break counts too. A file that cannot be opened gives 0, which then
// fails the caller's check.
int lineCount(const std::string& path) {
  std::ifstream in(path);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

TEST_F(PlaybackApi, PlayedPacketsReachARunningRawTextExport) {
  ASSERT_EQ(RecordAndPreCalculate({1, 10}), 20);
  const char* exported = CkExportRawDataTxt(0, 1);  // sensor 1 sits on the hips
  ASSERT_NE(exported, nullptr) << CkGetLastErrorMessage();
  const std::string path = exported;
  PlayToThePause();
  CkStopExportRawDataTxt(0);
  // Two lines per packet: the frames shown re-feed the packets of their device frames.
  EXPECT_GE(lineCount(path), 2 * 9);
}

}  // namespace
