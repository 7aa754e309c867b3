// The play controller with the library's raw player: a recording of the simulated suit opens in
// the controller's order of events, loads, and loops over a play range.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/event_log.h"
#include "recordings/recording_rig.h"

namespace {

using appsolvertest::EventLog;
using appsolvertest::RecordingRig;
using tlcore::solver::Actor;
using tlcore::solver::PlayController;
using Events = std::vector<std::string>;

// Opens raw recordings in the play controller and checks the events an EventLog collects, attached
// both as delegate and as playing delegate. The first test attaches the log before Open, because
// the opening sequence is what it compares; the second attaches it afterwards, so that it sees
// just the looping playback. Both detach the log before it goes out of scope.
TEST(PlayControllerWithTheLibrary, ARecordingOpensInOrderLoadsAndGetsOneActorPerAvatar) {
  RecordingRig rig(true);  // the player factory brings the loading progress
  const std::string recording = rig.Record(2);
  EventLog log;
  rig.layer.controller.AddDelegate(&log);
  rig.layer.controller.AddPlayingDelegate(&log);

  ASSERT_TRUE(rig.layer.controller.Open(recording, true));

  EXPECT_EQ(log.Take(), Events({"opening 1", "raw opened", "precalculated", "stop", "opened 1",
                                "position 0", "playing 0"}));
  const std::vector<float> ratios = log.Ratios();
  ASSERT_FALSE(ratios.empty());
  EXPECT_FLOAT_EQ(ratios.back(), 1.0f);
  // Equal neighbours pass, so the progress may stand still but must not go back.
  EXPECT_TRUE(std::is_sorted(ratios.begin(), ratios.end()));
  ASSERT_EQ(rig.layer.actors.GetActorCount(), 2);
  EXPECT_EQ(rig.layer.actors.GetActor(1)->GetKind(), Actor::kFileActor);
  EXPECT_GT(rig.layer.controller.GetTotalFrames(), 40);
  EXPECT_FALSE(rig.layer.factor->IsSuspended());

  rig.layer.controller.RemoveDelegate(&log);
  rig.layer.controller.RemovePlayingDelegate(&log);
}

TEST(PlayControllerWithTheLibrary, ARangeLoopsAtEightTimesTheSpeedAndStaysInside) {
  RecordingRig rig;
  const std::string recording = rig.Record(1);
  PlayController& controller = rig.layer.controller;
  ASSERT_TRUE(controller.Open(recording, true));
  EventLog log;
  controller.AddDelegate(&log);
  controller.AddPlayingDelegate(&log);
  controller.SetSpeed(8.0f);
  controller.SetRepeat(true);
  controller.SetPlayRange(10, 20);
  controller.SetPlayingPosition(10);
  controller.Play(true);

  // The first play, then one more for every loop.
  const auto loops = [](const Events& events) {
    // Three plays are two loops; before the first play the result is -1, which keeps the wait
    // below going.
    return std::count(events.begin(), events.end(), "play") - 1;
  };
  ASSERT_TRUE(log.WaitUntil([&](const Events& events) { return loops(events) >= 2; }));
  controller.Pause(true);
  controller.RemoveDelegate(&log);
  controller.RemovePlayingDelegate(&log);

  int playing = 0;
  for (const std::string& event : log.Events()) {
    if (event.rfind("playing ", 0) != 0) continue;
    ++playing;
    // The prefix with its blank is 8 characters long, so "playing 14" leaves "14"; a bare "play"
    // event was skipped above.
    const int position = std::stoi(event.substr(8));
    EXPECT_GE(position, 10) << event;
    EXPECT_LE(position, 20) << event;
  }
  // Without a minimum, the range checks would also pass if no position had been reported.
  EXPECT_GE(playing, 20);
}

}  // namespace
