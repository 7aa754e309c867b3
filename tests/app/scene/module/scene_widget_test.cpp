// The scene widget against a recording stand-in for the view host, over the solver layer's test
// double: nothing reaches the view before it is made, every render call reaches it under the
// actor's id, and the widget stops being the render provider before it takes the view down.
#include <QCoreApplication>

#include <memory>
#include <string>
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
using Names = std::vector<std::string>;

// Tests keep their widgets in locals, so these are destroyed before the fixture's members. That
// order is needed: a widget holds pointers into the layer and gives up its place as render
// provider on its way out.
class SceneWidget : public ::testing::Test {
 protected:
  // The widget takes over the host, while the log stays shared with the fixture and can be read
  // after the widget is gone. Construction already makes the widget the core's render provider;
  // the view waits for show().
  std::unique_ptr<VTMotionSceneWidget> MakeWidget() {
    return std::make_unique<VTMotionSceneWidget>(std::make_unique<RecordingViewHost>(log), nullptr,
                                                 &layer.core, &layer.actors, &layer.settings);
  }
  // A widget whose view is made, with the log emptied.
  std::unique_ptr<VTMotionSceneWidget> ReadyWidget() {
    auto widget = MakeWidget();
    widget->show();
    EXPECT_TRUE(widget->isReady());
    log->Clear();
    return widget;
  }
  // The newest actor becomes the current one. Roles follow the order of adding, so role 0 is the
  // first actor and role 1 the second.
  ts::Actor* AddActor() { return layer.actors.AddActor(new ts::Actor, false); }

  ckdouble::FreshDouble fresh;
  appsolvertest::SolverLayer<> layer{true};  // with the player factory the provider goes to
  std::shared_ptr<HostLog> log = std::make_shared<HostLog>();
  const float frameValues[4] = {1, 2, 3, 4};
  const ts::stage_play::BVH_FRAME frame{4, frameValues};
  const float centreOfMass[3] = {0.5f, 1.25f, -2.0f};
};

// Every render-provider operation, for one role.
void CallEveryRenderOperation(VTMotionSceneWidget& widget, const ts::stage_play::BVH_FRAME& frame,
                              const float* point, unsigned role) {
  // The recording host keeps only the counts of contacts and joints, so these two calls show up in
  // the log as 2 and 3, whatever the arrays hold.
  const ts::stage_play::BVH_STICKCONTACT contacts[2] = {};
  const int joints[3] = {1, 2, 3};
  widget.BuildBvhHierarchy("HIERARCHY", role);
  widget.FlushFrame(&frame, role);
  widget.PutGravity(point, role);
  widget.StickContact(contacts, 2, role);
  widget.LightenJoint(joints, 3, role);
}

// An actor exists, so role 0 resolves and the silence comes from the missing view alone. After
// show() the log holds only the call that makes the view: what was sent earlier is dropped, not
// queued.
TEST_F(SceneWidget, NothingReachesTheViewBeforeTheFirstShow) {
  AddActor();
  auto widget = MakeWidget();
  EXPECT_EQ(layer.core.GetRenderProvider(), widget.get());
  CallEveryRenderOperation(*widget, frame, centreOfMass, 0);
  widget->RequireActorsCount(1);
  widget->ChangeContactColor(6, 1, 2, 3);
  widget->SetGroundVisible(false);
  widget->SetViewLayout(2);
  EXPECT_TRUE(log->Calls().empty());
  EXPECT_FALSE(widget->isReady());

  widget->show();
  ASSERT_EQ(log->Names(), Names{"InitalStageplayManager"});
  EXPECT_EQ(log->Calls()[0].text, QCoreApplication::applicationDirPath().toStdString());
  widget->FlushFrame(&frame, 0);
  EXPECT_EQ(log->CallsTo("FlushFrame").size(), 1u);
}

TEST_F(SceneWidget, AViewThatCouldNotBeMadeIsTriedAgainAtTheNextShow) {
  log->initialises = false;
  auto widget = MakeWidget();
  widget->show();
  EXPECT_FALSE(widget->isReady());
  widget->RequireActorsCount(1);
  // Calling show() on a visible widget brings no new show event, so it must be hidden before the
  // second attempt.
  widget->hide();
  log->initialises = true;
  widget->show();
  EXPECT_TRUE(widget->isReady());
  EXPECT_EQ(log->Names(), (Names{"InitalStageplayManager", "InitalStageplayManager"}));
  widget->hide();
  widget->show();
  EXPECT_EQ(log->Names().size(), 2u) << "made once";
}

// Role 0 is the first actor while the second is current, so the ids prove that the role picks the
// actor and not the current selection.
TEST_F(SceneWidget, RenderCallsReachTheViewUnderTheActorsIdInItsUnits) {
  ts::Actor* first = AddActor();
  AddActor();  // the current actor
  layer.settings.SetBvhDataFormat(false, 4);
  auto widget = ReadyWidget();
  CallEveryRenderOperation(*widget, frame, centreOfMass, 0);
  widget->RequireActorsCount(2);

  const auto calls = log->Calls();
  ASSERT_EQ(log->Names(), (Names{"BuildBvhHierarchy", "FlushFrame", "PutGravity", "StickContact",
                                 "LightenJoint", "RequireActorsCount"}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(calls[i].actorId, first->GetId()) << calls[i].name;
  EXPECT_EQ(calls[0].text, first->GetName());
  EXPECT_EQ(calls[0].values, std::vector<float>{9}) << "the hierarchy text's length";
  EXPECT_EQ(calls[1].values, std::vector<float>({1, 2, 3, 4}));
  EXPECT_EQ(calls[1].format.rotationOrder, 4);
  EXPECT_EQ(calls[1].format.withDisplacement, 0);
  EXPECT_EQ(calls[2].values, std::vector<float>({50, 125, -200})) << "metres become centimetres";
  EXPECT_EQ(calls[3].values, std::vector<float>{2});
  EXPECT_EQ(calls[4].values, std::vector<float>{3});
  EXPECT_EQ(calls[5].values, std::vector<float>{2});

  // The format follows the output settings.
  layer.settings.SetBvhDataFormat(true, 1);
  // The widget is not shown again or rebuilt, so the new format can only arrive if the settings
  // are read at the flush.
  widget->FlushFrame(&frame, 0);
  const HostCall flushed = log->CallsTo("FlushFrame").back();
  EXPECT_EQ(flushed.format.rotationOrder, 1);
  EXPECT_EQ(flushed.format.withDisplacement, 1);
}

TEST_F(SceneWidget, ARoleWithoutActorChangesNothing) {
  AddActor();
  auto widget = ReadyWidget();
  // With one actor, role 1 is the first past the end. 0xFFFFFFFF would become -1 as a signed int
  // and slip past a check of the upper bound alone.
  for (unsigned role : {1u, 2u, 1000u, 0xFFFFFFFFu}) {
    CallEveryRenderOperation(*widget, frame, centreOfMass, role);
  }
  EXPECT_TRUE(log->Calls().empty());
}

// Role 1 is the current actor, role 0 is not. The log is emptied after the trace is switched on,
// so the one setCameraTraceState left comes from building the current actor's hierarchy; the other
// build sends none.
TEST_F(SceneWidget, TheCurrentActorsHierarchyRenewsItsCameraTraceFirst) {
  ts::Actor* first = AddActor();
  ts::Actor* current = AddActor();
  ASSERT_EQ(layer.actors.GetCurrentActor(), current);
  auto widget = ReadyWidget();
  widget->SetCameraTrace(current, true);
  log->Clear();

  widget->BuildBvhHierarchy("HIERARCHY", 1);
  widget->BuildBvhHierarchy("HIERARCHY", 0);
  const auto calls = log->Calls();
  ASSERT_EQ(log->Names(), (Names{"setCameraTraceState", "BuildBvhHierarchy", "BuildBvhHierarchy"}));
  EXPECT_EQ(calls[0].text, std::to_string(current->GetId()));
  EXPECT_EQ(calls[0].values, std::vector<float>{1});
  EXPECT_EQ(calls[1].actorId, current->GetId());
  EXPECT_EQ(calls[2].actorId, first->GetId());
}

// Joints without a name in the table send nothing. Channels are divided by 255, so 255 gives 1 and
// 51 gives 0.2. The recording puts the three unused fields first, hence the leading zeros.
TEST_F(SceneWidget, ContactColoursReachTheEndEffectorsScaledToOne) {
  auto widget = ReadyWidget();
  const struct {
    int joint;
    const char* name;  // null: no call
  } cases[] = {{6, "LeftFoot"}, {3, "RightFoot"}, {14, "LeftHand"}, {10, "RightHand"},
               {7, nullptr},    {0, nullptr},     {-1, nullptr},    {15, nullptr}};
  for (const auto& c : cases) {
    log->Clear();
    widget->ChangeContactColor(c.joint, 255, 51, 0);
    const auto calls = log->CallsTo("ChangeContactColor");
    if (c.name == nullptr) {
      EXPECT_TRUE(calls.empty()) << c.joint;
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << c.joint;
    EXPECT_EQ(calls[0].text, c.name);
    EXPECT_EQ(calls[0].values, std::vector<float>({0, 0, 0, 1.0f, 0.2f, 0}));
  }
}

// The camera trace passes its actor as text, "0" for none, so its recorded actorId stays -1, while
// removing and renaming use the numeric id. SetViewLayout takes the number of panes and the view
// gets one less: 4 arrives as 3.
TEST_F(SceneWidget, SceneOperationsReachTheView) {
  ts::Actor* actor = AddActor();
  auto widget = ReadyWidget();
  const struct {
    std::function<void()> call;
    std::string name;
    std::int64_t actorId;
    std::string text;
    std::vector<float> values;
  } cases[] = {
      {[&] { widget->SetGroundVisible(false); }, "ChangeGroundVisible", -1, "", {0}},
      {[&] { widget->SetShadowVisible(true); }, "ChangeShaowVisible", -1, "", {1}},
      {[&] { widget->SetOriginMarkerVisible(false); }, "ChangeOriginMarkerVisible", -1, "", {0}},
      {[&] { widget->SetCenterOfMassVisible(true); }, "ChangeCenterOfMessVisible", -1, "", {1}},
      {[&] { widget->SetViewLayout(4); }, "ChangeViewLayout", -1, "", {3}},
      {[&] { widget->SetViewLayout(1); }, "ChangeViewLayout", -1, "", {0}},
      {[&] { widget->SetCameraTrace(nullptr, true); }, "setCameraTraceState", -1, "0", {1}},
      {[&] { widget->SetCameraTrace(actor, false); },
       "setCameraTraceState",
       -1,
       std::to_string(actor->GetId()),
       {0}},
      {[&] { widget->RemoveActor(actor); }, "RemoveActorById", actor->GetId(), "", {}},
      {[&] { widget->RenameActor(actor); },
       "ChangeActorName",
       actor->GetId(),
       actor->GetName(),
       {}},
      {[&] { widget->EnableRenderAndDataBufferFlush(); },
       "EnableRenderAndDataBufferFlush",
       -1,
       "",
       {}},
      {[&] { widget->DisableRenderAndDataBufferFlush(); },
       "DisableRenderAndDataBufferFlush",
       -1,
       "",
       {}},
  };
  for (const auto& c : cases) {
    log->Clear();
    c.call();
    const auto calls = log->Calls();
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].name, c.name);
    EXPECT_EQ(calls[0].actorId, c.actorId) << c.name;
    EXPECT_EQ(calls[0].text, c.text) << c.name;
    EXPECT_EQ(calls[0].values, c.values) << c.name;
  }
  log->Clear();
  // These two ignore a null actor, unlike SetCameraTrace, which sends "0" for it.
  widget->RemoveActor(nullptr);
  widget->RenameActor(nullptr);
  EXPECT_TRUE(log->Calls().empty());
  EXPECT_FALSE(widget->cameraTrace());
}

TEST_F(SceneWidget, GoingAwayItStopsBeingTheRenderProviderBeforeTheViewGoes) {
  auto widget = ReadyWidget();
  ASSERT_EQ(layer.core.GetRenderProvider(), widget.get());
  bool providerGone = false;
  // Runs under the log's mutex, which is not recursive, so it must not read the log. It asks the
  // core at the moment of ReleaseIns, since a check after the reset could not tell which step came
  // first.
  log->onCall = [&](const HostCall& call) {
    if (call.name == "ReleaseIns") providerGone = layer.core.GetRenderProvider() == nullptr;
  };
  widget.reset();
  EXPECT_EQ(log->Names(), Names{"ReleaseIns"});
  EXPECT_TRUE(providerGone);

  // A widget whose view was never made has nothing to take down.
  log->onCall = nullptr;
  log->Clear();
  // The widget is made and destroyed in one statement without a show, so no ReleaseIns is sent,
  // yet it still gives up its place as provider.
  MakeWidget().reset();
  EXPECT_TRUE(log->Calls().empty());
  EXPECT_EQ(layer.core.GetRenderProvider(), nullptr);
}

// The second widget replaces the first as provider when it is made. The first may clear that place
// only if it still holds it, or render calls would stop reaching the second.
TEST_F(SceneWidget, ItLeavesAnotherRenderProviderInPlace) {
  auto first = MakeWidget();
  auto second = MakeWidget();
  first.reset();
  EXPECT_EQ(layer.core.GetRenderProvider(), second.get());
}

}  // namespace
