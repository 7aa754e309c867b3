// Render calls from several data threads while the GUI thread makes the view, switches the output
// format, the camera trace and the current actor: every call that reaches the view names a listed
// actor and carries a format that was set. Run under ThreadSanitizer too.
#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/solver_layer.h"
#include "recording_view_host.h"
#include "scene/vt_motion_scene_widget.h"
#include "tlcore/solver/actor.h"

namespace {

namespace ts = tlcore::solver;
using scenetest::HostCall;
using scenetest::HostLog;
using scenetest::RecordingViewHost;

TEST(SceneFeedHammer, DataThreadsMeetAViewBeingMadeAndSwitched) {
  ckdouble::FreshDouble fresh;
  appsolvertest::SolverLayer<> layer(true);
  ts::Actor* first = layer.actors.AddActor(new ts::Actor, false);
  ts::Actor* second = layer.actors.AddActor(new ts::Actor, false);
  auto log = std::make_shared<HostLog>();
  VTMotionSceneWidget widget(std::make_unique<RecordingViewHost>(log), nullptr, &layer.core,
                             &layer.actors, &layer.settings);

  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&widget, &started, t] {
      const float values[6] = {1, 2, 3, 4, 5, 6};
      const ts::stage_play::BVH_FRAME frame{6, values};
      const float point[3] = {0.1f, 0.9f, 0.2f};
      const int joints[2] = {4, 5};
      started.fetch_add(1);
      for (int i = 0; i < kRounds; ++i) {
        const unsigned role = static_cast<unsigned>((i + t) % 3);  // role 2 has no actor
        widget.FlushFrame(&frame, role);
        widget.PutGravity(point, role);
        widget.LightenJoint(joints, 2, role);
        if (i % 50 == 0) widget.BuildBvhHierarchy("HIERARCHY", role);
      }
    });
  }
  // The GUI thread's share, in bounded steps; the data threads need not have run any of theirs.
  widget.show();
  for (int i = 0; i < 100; ++i) {
    layer.settings.SetBvhDataFormat(i % 2 == 0, i % 2 == 0 ? 3 : 5);
    widget.SetCameraTrace(i % 2 == 0 ? first : second, i % 3 == 0);
    layer.actors.SetCurrentActor(i % 2 == 0 ? first : second, false);
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(started.load(), kThreads);

  const std::vector<std::int64_t> ids{first->GetId(), second->GetId()};
  const auto calls = log->Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().name, "InitalStageplayManager") << "nothing before the view was made";
  for (const HostCall& call : calls) {
    if (call.name == "FlushFrame" || call.name == "PutGravity" || call.name == "LightenJoint" ||
        call.name == "BuildBvhHierarchy") {
      EXPECT_TRUE(call.actorId == ids[0] || call.actorId == ids[1]) << call.name;
    }
    if (call.name == "FlushFrame") {
      const bool first3 = call.format.rotationOrder == 3 && call.format.withDisplacement == 1;
      const bool second5 = call.format.rotationOrder == 5 && call.format.withDisplacement == 0;
      const bool initial = call.format.rotationOrder == 1 && call.format.withDisplacement == 1;
      EXPECT_TRUE(first3 || second5 || initial);
    }
  }
}

}  // namespace
