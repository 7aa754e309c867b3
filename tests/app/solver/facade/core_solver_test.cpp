// The library's start and end, and the application's running modes.
#include <memory>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/test_classes.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_settings.h"
#include "tlcore/solver/stageplay_factor.h"

namespace {

using tlcore::solver::CoreSolver;

// Runs the whole life of the library and compares the complete call log, so an added, missing or
// reordered library call fails here.
TEST(CoreSolverLifecycle, StartsAndEndsTheLibraryInOrderAndCallsNothingAfterwards) {
  ckdouble::Reset();
  // Set before the solver is made, since the version is read before Initialize. The 16-bit parts
  // come out lowest first, so this value reads as 1, 2, 3, 4.
  ckdouble::SetLibVersion(0x0004000300020001ull);
  auto core = std::make_unique<CoreSolver>();
  EXPECT_EQ(core->GetLibVersion()[0], 1);
  EXPECT_EQ(core->GetLibVersion()[1], 2);
  EXPECT_EQ(core->GetLibVersion()[2], 3);
  EXPECT_EQ(core->GetLibVersion()[3], 4);
  core->Initialize();
  auto actors = std::make_unique<appsolvertest::TestActors>();
  // The solver keeps using the actor list it is given, so the list is made first and freed after
  // it.
  auto solver = std::make_unique<appsolvertest::TestActorSolver>(actors.get());
  auto pipe = std::make_unique<tlcore::solver::OutputPipe>();
  pipe->Initialize();
  auto settings = std::make_unique<tlcore::solver::OutputSettings>();

  // The pipe has to let go of its callbacks while the library is still running, so it is released
  // ahead of the core.
  pipe->Release();
  core->Release();
  // CkGetLibVersion appears once although the version was asked for four times, so the value is
  // kept. The four broadcast registrations appear twice: once when the pipe starts and once when
  // it is released. Making the output settings adds no call.
  const std::vector<std::string> expected = {"CkLibInit",
                                             "CkGetLibVersion",
                                             "CkCreateStageplay",
                                             "CkRegisterRawFileLoadingProgressHandle",
                                             "CkRegisterCalibrationProgressHandle",
                                             "CkRegisterPropDataCallbackHandle",
                                             "CkRegisterBvhDataBoardcastHandle",
                                             "CkRegisterCalculatedDataBoardcastHandle",
                                             "CkRegisterActionRecognitionStringDataBoardcastHandle",
                                             "CkRegisterBodyCenterMassCallback",
                                             "CkRegisterBvhDataBoardcastHandle",
                                             "CkRegisterCalculatedDataBoardcastHandle",
                                             "CkRegisterActionRecognitionStringDataBoardcastHandle",
                                             "CkRegisterBodyCenterMassCallback",
                                             "CkCloseStageplay",
                                             "CkLibRelease"};
  EXPECT_EQ(ckdouble::CallNames(), expected);
  // The 0 in the last registration shows that it clears the callback instead of setting it again.
  EXPECT_EQ(ckdouble::CallsTo("CkRegisterBodyCenterMassCallback").back().args[0], 0);

  // After the release, the destructors must not touch the library again: a second release or
  // unregistering would come after CkLibRelease. The objects go in reverse order of creation.
  ckdouble::ClearCalls();
  settings.reset();
  pipe.reset();
  solver.reset();
  actors.reset();
  core.reset();
  EXPECT_TRUE(ckdouble::Calls().empty());
}

// The fixture is its own delegate and writes each notification into a list as text, so order and
// arguments are compared together. It can also ask for another mode from inside a notification.
class RunningModeTest : public ::testing::Test, public CoreSolver::IDelegate {
 protected:
  void SetUp() override {
    core.Initialize();
    core.AddDelegate(this);
    ckdouble::ClearCalls();
  }
  void OnRunningModeChanging(int newMode, int oldMode) override {
    events.push_back("changing " + std::to_string(newMode) + " " + std::to_string(oldMode));
    // Calls back into the solver while it is still in the middle of a change, which is the case
    // its guard has to handle.
    if (nested >= 0) core.SetRunningMode(nested, true);
  }
  void OnRunningModeChanged(int newMode, int oldMode) override {
    events.push_back("changed " + std::to_string(newMode) + " " + std::to_string(oldMode));
  }
  void OnRawFileLoadingProgress(int current, int total) override {
    events.push_back("loading " + std::to_string(current) + "/" + std::to_string(total));
  }

  ckdouble::FreshDouble fresh;
  CoreSolver core;
  std::vector<std::string> events;
  // Negative means that no change is asked for from inside the notification. 0 could not serve for
  // this, as it is a mode.
  int nested = -1;
};

// The steps run from mode 0 through 1, 2, 3 and 0 to 2. Modes 1 and 2 send library modes 0 and 1,
// while 3 and 0 send nothing. The last step sends 1 again although 1 was also the last value sent,
// so the call must not be skipped as a repeat.
TEST_F(RunningModeTest, EachModeSelectsItsLibraryModeBetweenTheNotifications) {
  const struct {
    int mode;
    std::vector<double> libraryMode;  // empty: no library call
  } steps[] = {{1, {0}}, {2, {1}}, {3, {}}, {0, {}}, {2, {1}}};
  // A new solver starts in mode 0, which the first notification has to report as the old mode.
  int previous = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.mode);
    events.clear();
    ckdouble::ClearCalls();
    core.SetRunningMode(step.mode, true);
    EXPECT_EQ(core.GetRunningMode(), step.mode);
    const std::string change = std::to_string(step.mode) + " " + std::to_string(previous);
    EXPECT_EQ(events, std::vector<std::string>({"changing " + change, "changed " + change}));
    const auto calls = ckdouble::CallsTo("CkSetRunningMode");
    EXPECT_EQ(calls.size(), step.libraryMode.size());
    // Guards the element access for the modes that make no library call.
    if (!calls.empty()) {
      EXPECT_EQ(calls[0].args, step.libraryMode);
    }
    previous = step.mode;
  }
}

// Setting the current mode again must neither notify the delegates nor reach the library, even
// with notification asked for.
TEST_F(RunningModeTest, TheSameModeAgainDoesNothing) {
  core.SetRunningMode(2, true);
  events.clear();
  ckdouble::ClearCalls();
  core.SetRunningMode(2, true);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(ckdouble::Calls().empty());
}

// The request for mode 2 arrives while the change to 1 is being announced. It is dropped, not
// queued: mode 1 stands, there is one pair of notifications, and the library is called once.
TEST_F(RunningModeTest, AChangeAskedForDuringTheNotificationsIsIgnored) {
  nested = 2;
  core.SetRunningMode(1, true);
  EXPECT_EQ(core.GetRunningMode(), 1);
  EXPECT_EQ(events, std::vector<std::string>({"changing 1 0", "changed 1 0"}));
  ASSERT_EQ(ckdouble::CallsTo("CkSetRunningMode").size(), 1u);
  // Ends the nested requests, so the change below tests only that the guard was lifted after the
  // first one.
  nested = -1;
  core.SetRunningMode(2, true);  // the next change goes through again
  EXPECT_EQ(core.GetRunningMode(), 2);
}

// Turning notification off silences the delegates only; the library must still be switched.
TEST_F(RunningModeTest, WithoutNotifyTheModeChangesSilently) {
  core.SetRunningMode(2, false);
  EXPECT_EQ(core.GetRunningMode(), 2);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(ckdouble::CallsTo("CkSetRunningMode").size(), 1u);
}

// The fixture cleared the recorded calls but not the registered callback, so firing it still leads
// through the solver to the delegate.
TEST_F(RunningModeTest, LoadingProgressReachesEveryDelegate) {
  ckdouble::FireRawFileLoading(3, 10);
  EXPECT_EQ(events, std::vector<std::string>({"loading 3/10"}));
}

// Five families lead to three calls, with types 0, 1 and 0, so different families can share a
// type. An unknown family such as -1 must not reach the library.
TEST_F(RunningModeTest, DeviceFamiliesSelectTheirSuitTypes) {
  for (int family : {0, 1, 2, 3, -1}) core.SetSensorSuitType(family);
  std::vector<double> types;
  for (const auto& call : ckdouble::CallsTo("CkSetSensorSuitType")) types.push_back(call.args[0]);
  EXPECT_EQ(types, std::vector<double>({0, 1, 0}));
}

// The solver and its player factory must give back the same pointer; a second copy kept in one of
// them could fall out of step.
TEST_F(RunningModeTest, TheRenderProviderLivesInThePlayerFactory) {
  appsolvertest::RecordingProvider provider;
  core.SetRenderProvider(&provider);
  EXPECT_EQ(core.GetRenderProvider(), &provider);
  EXPECT_EQ(core.GetStageplayFactor()->GetRenderProvider(), &provider);
}

// The map and the default bone list do not cover the same families. Family 2 has a default list
// but a null map, and family 0 has a map but an empty list, so a caller must check each result by
// itself.
TEST_F(RunningModeTest, JoinMapsAndDefaultListsFollowTheDeviceFamily) {
  EXPECT_EQ(core.GetJoinSensorMap(0)->GetBoneToSensor().size(), 17u);
  EXPECT_EQ(core.GetJoinSensorMap(0)->GetBoneToSensor().at(18), 17);
  EXPECT_EQ(core.GetJoinSensorMap(1)->GetBoneToSensor().size(), 39u);
  EXPECT_EQ(core.GetJoinSensorMap(2), nullptr);
  EXPECT_EQ(core.GetDefaultBoneList(1), std::vector<int>({1, 2, 3, 4, 5, 6, 8, 12}));
  std::vector<int> legacyBones;
  // Bones 0 to 15 and bone 18 make 17 entries, as many as the map of family 0 holds.
  for (int bone = 0; bone <= 15; ++bone) legacyBones.push_back(bone);
  legacyBones.push_back(18);
  EXPECT_EQ(core.GetDefaultBoneList(2), legacyBones);
  EXPECT_TRUE(core.GetDefaultBoneList(0).empty());
  EXPECT_EQ(CoreSolver::GetDefaultSensorIdList(2), std::vector<std::uint8_t>({163, 164}));
  EXPECT_TRUE(CoreSolver::GetDefaultSensorIdList(0).empty());

  // A legacy map given only as sensor -> bone still yields its bones.
  tlcore::solver::JoinSensorMap bySensor;
  // The keys are sensors 9 and 3 and the values are bones 4 and 1. The other direction stays
  // empty, so the bones can only come from the values.
  bySensor.GetSensorToBone() = {{9, 4}, {3, 1}};
  // Replaces the source of family 2's default list, which now shrinks from 17 bones to the two
  // given here.
  core.SetLegacyJoinSensorMap(bySensor);
  EXPECT_EQ(core.GetDefaultBoneList(2), std::vector<int>({1, 4}));
}

}  // namespace
