// The play controller driving a scripted player: opening by suffix, the order of its events, play
// states, the play range with its loop, and what the playing delegates see.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/event_log.h"
#include "fixtures/scripted_player.h"
#include "fixtures/solver_layer.h"

namespace {

using appsolvertest::EventLog;
using appsolvertest::ScriptedPlayer;
using appsolvertest::SolverLayer;
using tlcore::solver::CoreSolver;
using tlcore::solver::PlayController;
using Events = std::vector<std::string>;

// The one log is registered both as delegate and as playing delegate, so Take() returns both kinds
// of event in a single order. What reaches the player is recorded apart from that, in
// player.Calls(); the tests compare the two to see what was announced and what was really done.
class PlayControllerTest : public ::testing::Test {
 protected:
  PlayControllerTest() {
    controller.AddDelegate(&log);
    controller.AddPlayingDelegate(&log);
  }
  // This body runs before any member is destroyed. The log is declared after the layer and so dies
  // first; without these removals the controller would still hold pointers to it while being torn
  // down.
  ~PlayControllerTest() override {
    controller.RemoveDelegate(&log);
    controller.RemovePlayingDelegate(&log);
  }
  // Opens take.raw and forgets what that told anyone.
  void OpenTake() {
    // A failed ASSERT returns from this helper alone, so the calling test would carry on without
    // an open recording.
    ASSERT_TRUE(controller.Open("/data/take.raw", true));
    log.Take();
    player.ClearCalls();
  }
  std::string FilePath() {
    std::string path;
    controller.GetFilePath(path);
    return path;
  }

  // Members are built in declaration order and destroyed in reverse, so the double is there before
  // the layer starts and outlives it.
  ckdouble::FreshDouble fresh;
  SolverLayer<ScriptedPlayer> layer;
  // Both references point into layer, which therefore has to stay declared above them.
  PlayController& controller = layer.controller;
  ScriptedPlayer& player = layer.player;
  EventLog log;
};

TEST_F(PlayControllerTest, OpeningARecordingSendsItsEventsInOrder) {
  // Set before any file is open, the speed is handed over during the open, after the player's own
  // open and before the seek to 0.
  controller.SetSpeed(2.0f);
  ASSERT_TRUE(controller.Open("/data/take.RAW", true));
  // The stop comes before "opened 1", and the position events come last. "playing 0" carries a
  // position, not a state: the controller is still stopped afterwards.
  EXPECT_EQ(log.Take(), Events({"opening 1", "raw opened", "precalculated", "stop", "opened 1",
                                "position 0", "playing 0"}));
  EXPECT_EQ(player.Calls(),
            std::vector<std::string>({"open /data/take.RAW", "speed 2.000000", "seek 0"}));
  EXPECT_EQ(layer.core.GetRunningMode(), CoreSolver::kRecording);
  // The at(0) throws when the call was never made, so a missing call fails the test instead of
  // reading past the end.
  EXPECT_EQ(ckdouble::CallsTo("CkPreCalculateRawFile").at(0).args, std::vector<double>({1}));
  EXPECT_EQ(controller.GetPlayState(), PlayController::kStopped);
  EXPECT_EQ(controller.GetFileKind(), PlayController::kRawFile);
  EXPECT_EQ(controller.GetPlayer(), &player);
  EXPECT_EQ(FilePath(), "/data/take.RAW");

  // Without notify the file events of the open itself stay quiet; the loading steps do not.
  ASSERT_TRUE(controller.Open("/data/second.raw", false));
  // The first three events belong to closing take.RAW and arrive although notify is false.
  // Compared with the first open, just "opening 1" and "opened 1" are gone; the second "stop" is
  // part of loading.
  EXPECT_EQ(log.Take(), Events({"closing 0", "closed 0", "stop", "raw opened", "precalculated",
                                "stop", "position 0", "playing 0"}));
}

TEST_F(PlayControllerTest, OpeningRefusesOtherSuffixesAndIgnoresTheOpenPath) {
  EXPECT_FALSE(controller.Open("/data/take.bvh", true));
  // Here "raw" ends a folder name and the file has no suffix, so the test has to look at the last
  // path component.
  EXPECT_FALSE(controller.Open("/data.raw/take", true));
  // A refused suffix sends no event, not even a failed open, although notify was true.
  EXPECT_TRUE(log.Events().empty());
  EXPECT_EQ(FilePath(), "");
  EXPECT_EQ(controller.GetPlayState(), PlayController::kNeverOpened);
  EXPECT_TRUE(controller.IsSupportedFile("RAW"));
  EXPECT_FALSE(controller.IsSupportedFile("bvh"));

  OpenTake();
  // Opening the path that is already open succeeds without a single player call, so it does not
  // rewind the recording either.
  EXPECT_TRUE(controller.Open("/data/take.raw", true));
  EXPECT_TRUE(log.Events().empty());
  EXPECT_TRUE(player.Calls().empty());

  // An unsupported file still closes the one that was open.
  EXPECT_FALSE(controller.Open("/data/take.fbx", true));
  EXPECT_EQ(log.Take(), Events({"closing 0", "closed 0", "stop"}));
  EXPECT_EQ(FilePath(), "");
}

TEST_F(PlayControllerTest, ASecondRecordingReplacesTheFirstWithoutASecondModeSwitch) {
  OpenTake();
  // The first open made its own mode switch; clearing it leaves the calls of the second open to be
  // checked.
  ckdouble::ClearCalls();
  ASSERT_TRUE(controller.Open("/data/second.raw", true));
  const Events events = log.Take();
  // Guards the begin() + 4 below, which would run past the end of a shorter list.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(Events(events.begin(), events.begin() + 4),
            Events({"closing 0", "closed 0", "stop", "opening 1"}));
  EXPECT_TRUE(ckdouble::CallsTo("CkSetRunningMode").empty());
  // The old recording is closed before the player opens the next one.
  EXPECT_EQ(player.Calls().front(), "close");
}

TEST_F(PlayControllerTest, AFailedOpenIsToldEvenWithoutNotifyAndForgetsThePlayer) {
  OpenTake();
  // From here on the scripted player refuses to open, while the suffix is still accepted, so the
  // failure comes from the player itself.
  player.opens = false;
  EXPECT_FALSE(controller.Open("/data/broken.raw", false));
  EXPECT_EQ(log.Take(), Events({"closing 0", "closed 0", "stop", "open failed 1"}));
  EXPECT_EQ(controller.GetPlayer(), nullptr);
  EXPECT_EQ(controller.GetFileKind(), PlayController::kNoFile);
  EXPECT_EQ(FilePath(), "");
  // Nothing to drive now.
  controller.Play(true);
  EXPECT_EQ(controller.GetTotalFrames(), 0);
  // Play and GetTotalFrames added nothing here: with no player the controller ignores the one and
  // answers 0 to the other by itself.
  EXPECT_EQ(player.Calls(), std::vector<std::string>({"close", "open /data/broken.raw"}));
}

TEST_F(PlayControllerTest, PlayStatesWithAndWithoutNotify) {
  OpenTake();
  // With false the player is still driven, as the first three calls in the list below show
  // ("reverse off", "play", "pause"), but no event is sent and the controller's state stays as it
  // was.
  controller.Play(false);
  controller.Pause(false);
  EXPECT_TRUE(log.Events().empty());
  EXPECT_EQ(controller.GetPlayState(), PlayController::kStopped);

  controller.Play(true);
  controller.ReversePlay(true);  // already playing: only the direction changes
  controller.Pause(true);
  controller.ReversePlay(true);
  controller.Stop(true);
  EXPECT_EQ(log.Take(), Events({"play", "reverse", "pause", "reverse", "stop"}));
  // The direction is set before each start. The lone "reverse on" is the turn made while already
  // playing, which needs no second "play".
  EXPECT_EQ(player.Calls(),
            std::vector<std::string>({"reverse off", "play", "pause", "reverse off", "play",
                                      "reverse on", "pause", "reverse on", "play", "stop"}));
  EXPECT_EQ(controller.GetPlayState(), PlayController::kStopped);
}

TEST_F(PlayControllerTest, SteppingReportsThePositionOnlyWhileNotPlaying) {
  OpenTake();
  controller.SetToNext();
  controller.SetToNext();
  controller.SetToPrev();
  controller.Play(true);
  controller.SetToNext();
  controller.SetPlayingPosition(40);
  // While stopped, each step is reported as "playing n". Once playing, the step is silent and the
  // jump to 40 gives its position event without a "playing 40", since the player's own progress
  // reports take over that part.
  EXPECT_EQ(log.Take(), Events({"playing 1", "playing 2", "playing 1", "play", "position 40"}));
}

TEST_F(PlayControllerTest, TheRangeFiltersProgressAndItsEndPausesOrLoops) {
  OpenTake();
  controller.SetPlayRange(10, 20);
  controller.Play(true);
  log.Take();
  player.ClearCalls();
  // Both bounds belong to the range: 9 is dropped, while 10 is passed on.
  for (int position : {9, 10, 15}) player.Report(position);
  EXPECT_EQ(log.Take(), Events({"playing 10", "playing 15"}));

  // The end frame is shown to the delegates first, and the pause follows because repeat is off.
  player.Report(20);
  EXPECT_EQ(log.Take(), Events({"playing 20", "pause"}));
  EXPECT_EQ(controller.GetPlayState(), PlayController::kPaused);

  controller.SetRepeat(true);
  controller.Play(true);
  log.Take();
  player.ClearCalls();
  player.Report(20);
  // The loop pauses, seeks and starts again in that order. Because the seek happens while paused,
  // it reports "playing 10" as well as "position 10".
  EXPECT_EQ(log.Take(), Events({"playing 20", "pause", "position 10", "playing 10", "play"}));
  EXPECT_EQ(player.Calls(), std::vector<std::string>({"pause", "seek 10", "reverse off", "play"}));
  EXPECT_EQ(controller.GetPlayState(), PlayController::kPlaying);

  // Backwards the loop runs from the range's start to its end.
  controller.ReversePlay(true);
  log.Take();
  player.ClearCalls();
  player.Report(10);
  EXPECT_EQ(log.Take(), Events({"playing 10", "pause", "position 20", "playing 20", "reverse"}));
  EXPECT_EQ(player.Calls(), std::vector<std::string>({"pause", "seek 20", "reverse on", "play"}));
  EXPECT_EQ(controller.GetPlayState(), PlayController::kPlayingReverse);
}

// A player set going at a bound reports the frame after it first; that report ends the range as
// one at the bound does, unseen by the playing delegates.
TEST_F(PlayControllerTest, AReportPastTheRangeEndInThePlayingDirectionEndsTheRange) {
  OpenTake();
  controller.SetPlayRange(10, 20);
  controller.Play(true);
  log.Take();
  // With the end at 20, frame 21 pauses like 20 would, but no "playing 21" is sent.
  player.Report(21);
  EXPECT_EQ(log.Take(), Events({"pause"}));
  EXPECT_EQ(controller.GetPlayState(), PlayController::kPaused);
  player.Report(23);  // paused: no end to reach
  EXPECT_TRUE(log.Take().empty());

  controller.SetRepeat(true);
  controller.Play(true);
  log.Take();
  player.Report(22);
  EXPECT_EQ(log.Take(), Events({"pause", "position 10", "playing 10", "play"}));
  player.Report(5);  // before the start while playing forward: nothing to end
  EXPECT_TRUE(log.Take().empty());

  controller.ReversePlay(true);
  log.Take();
  // Backwards the range ends at its start, so 9 is the report past the bound and the loop goes on
  // from 20.
  player.Report(9);
  EXPECT_EQ(log.Take(), Events({"pause", "position 20", "playing 20", "reverse"}));
  player.Report(25);  // past the end while playing backward: nothing to end
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(PlayControllerTest, ANewFilePlaysWholeWhateverRangeTheFileBeforeHad) {
  OpenTake();
  controller.SetPlayRange(10, 20);
  controller.Close(PlayController::kCloseForNextFile);
  // The range is taken from the new file's length: 60 frames give 0 to 59, the last index being
  // one less than the total.
  player.total = 60;
  ASSERT_TRUE(controller.Open("/data/second.raw", true));
  int start = -1;
  int end = -1;
  controller.GetPlayRange(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 59);
  controller.Play(true);
  log.Take();
  // Both positions lie outside the earlier 10 to 20 and would be dropped if that range had
  // survived the close.
  for (int position : {5, 30}) player.Report(position);
  EXPECT_EQ(log.Take(), Events({"playing 5", "playing 30"}));
  player.Report(59);
  EXPECT_EQ(log.Take(), Events({"playing 59", "pause"}));
}

TEST_F(PlayControllerTest, ProgressOfAnotherPlayerReachesNobody) {
  OpenTake();
  controller.SetPlayRange(0, 50);
  log.Take();
  ScriptedPlayer other(layer.factor);
  // Position 5 lies inside the range, so it is not the range filter that drops this report.
  controller.OnPlayingProgress(5, 100, &other);
  EXPECT_TRUE(log.Events().empty());
}

TEST_F(PlayControllerTest, LiveWorkClosesTheRecordingButNothingWhenNoneWasEverOpened) {
  layer.core.SetRunningMode(CoreSolver::kLive, true);
  EXPECT_TRUE(log.Events().empty());
  // Leaves live mode again, so that the recording below is opened from a neutral mode.
  layer.core.SetRunningMode(CoreSolver::kNoSource, true);

  OpenTake();
  layer.core.SetRunningMode(CoreSolver::kLive, true);
  // Going live closes with "closing 1" and "closed 1", where replacing one file by another gives 0
  // in both.
  EXPECT_EQ(log.Take(), Events({"closing 1", "closed 1", "stop"}));
  EXPECT_EQ(controller.GetPlayer(), nullptr);
  EXPECT_EQ(controller.GetFileKind(), PlayController::kNoFile);

  // The next recording switches the library to raw-file processing again.
  ckdouble::ClearCalls();
  ASSERT_TRUE(controller.Open("/data/take.raw", true));
  EXPECT_EQ(ckdouble::CallsTo("CkSetRunningMode").at(0).args, std::vector<double>({1}));
}

TEST_F(PlayControllerTest, SpeedIsKeptUntilAFileOpens) {
  controller.SetSpeed(4.0f);
  // With no file open the speed is just kept in the controller. Once one is open, SetSpeed reaches
  // the player at once.
  EXPECT_TRUE(player.Calls().empty());
  EXPECT_EQ(controller.GetSpeed(), 4.0f);
  OpenTake();
  EXPECT_EQ(player.Speed(), 4.0f);
  controller.SetSpeed(0.5f);
  EXPECT_EQ(player.Speed(), 0.5f);
}

TEST_F(PlayControllerTest, LoadingProgressIsARatioAndZeroForAnEmptyRecording) {
  controller.OnRawFileLoadingProgress(25, 100);
  controller.OnRawFileLoadingProgress(100, 100);
  // A total of 0 is answered with 0 rather than divided by; 25 of 100 gives 0.25.
  controller.OnRawFileLoadingProgress(0, 0);
  EXPECT_EQ(log.Ratios(), std::vector<float>({0.25f, 1.0f, 0.0f}));
}

TEST_F(PlayControllerTest, LoadingEndsAtOneOnceTheRecordingIsSolved) {
  // The library reports frame indices, the last one short of the frame count.
  ckdouble::SetHook("CkPreCalculateRawFile", [this] {
    controller.OnRawFileLoadingProgress(50, 100);
    controller.OnRawFileLoadingProgress(99, 100);
  });
  ASSERT_TRUE(controller.Open("/data/take.raw", true));
  // 50 / 100 and 99 / 100 come from the hook; the closing 1.0 is added by the controller after the
  // library's call succeeded.
  EXPECT_EQ(log.Ratios(), std::vector<float>({0.5f, 0.99f, 1.0f}));

  // A recording that could not be solved does not claim so.
  ckdouble::SetHook("CkPreCalculateRawFile", {});
  ckdouble::SetAnswer("CkPreCalculateRawFile", 0);
  ASSERT_TRUE(controller.Open("/data/second.raw", true));
  // Ratios() was not cleared, so the count staying at 3 means the failed solve added no closing
  // 1.0. The open itself still succeeds.
  EXPECT_EQ(log.Ratios().size(), 3u);
}

TEST_F(PlayControllerTest, UninitializeStopsAPlayingPlayerAndLetsGoOfIt) {
  OpenTake();
  controller.ReversePlay(true);
  player.ClearCalls();
  controller.Uninitialize();
  EXPECT_EQ(player.Calls(), std::vector<std::string>({"stop"}));
  EXPECT_EQ(player.GetDelegate(), nullptr);
  // The stop goes straight to the player without passing through the controller's own state, which
  // therefore still says kPlayingReverse.
  EXPECT_EQ(controller.GetPlayState(), PlayController::kPlayingReverse);
}

}  // namespace
