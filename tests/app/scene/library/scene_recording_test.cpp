// A recording of the simulated suit played through the real library reaches the scene widget
// through the library's player and the player factory, and from it the view host, under the file
// actor's id and in the output format of the settings.
#include <QTest>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "recording_view_host.h"
#include "recordings/recording_rig.h"
#include "scene/vt_motion_scene_widget.h"

namespace {

namespace ts = tlcore::solver;
using appsolvertest::RecordingRig;
using scenetest::HostCall;
using scenetest::HostLog;
using scenetest::RecordingViewHost;

TEST(SceneWithTheLibrary, ARecordingPlaysIntoTheViewUnderItsActorsId) {
  RecordingRig rig(true);
  const std::string recording = rig.Record(1);
  auto log = std::make_shared<HostLog>();
  auto widget = std::make_unique<VTMotionSceneWidget>(std::make_unique<RecordingViewHost>(log),
                                                      nullptr, &rig.layer.core, &rig.layer.actors,
                                                      &rig.layer.settings);
  widget->show();
  ASSERT_TRUE(widget->isReady());
  rig.layer.settings.SetBvhDataFormat(true, 2);  // X Y Z rotations, positions on every joint

  ts::PlayController& controller = rig.layer.controller;
  ASSERT_TRUE(controller.Open(recording, true));
  ASSERT_EQ(rig.layer.actors.GetActorCount(), 1);
  const ts::Actor* actor = rig.layer.actors.GetActor(0);
  const std::int64_t id = actor->GetId();
  const std::string name = actor->GetName();
  controller.Play(true);
  const auto framesOfActor = [&] {
    int count = 0;
    for (const HostCall& call : log->CallsTo("FlushFrame")) count += call.actorId == id;
    return count;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return framesOfActor() >= 10; }, 60000));
  controller.Pause(true);
  controller.Close(ts::PlayController::kCloseForNextFile);

  const auto built = log->CallsTo("BuildBvhHierarchy");
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(built.back().actorId, id);
  EXPECT_EQ(built.back().text, name);
  EXPECT_GT(built.back().values.at(0), 1000) << "a whole hierarchy text";
  for (const HostCall& call : log->CallsTo("FlushFrame")) {
    ASSERT_EQ(call.actorId, id);
    EXPECT_EQ(call.format.rotationOrder, 2);
    EXPECT_EQ(call.format.withDisplacement, 1);
    EXPECT_EQ(call.values.size(), 59u * 6u) << "six channels on each of the 59 joints";
  }
  const auto centres = log->CallsTo("PutGravity");
  ASSERT_FALSE(centres.empty());
  EXPECT_EQ(centres.back().actorId, id);
  widget.reset();
}

}  // namespace
