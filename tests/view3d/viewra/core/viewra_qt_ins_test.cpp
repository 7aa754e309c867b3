// The singleton's exports before any render window exists.
#include <gtest/gtest.h>

#include <osg/observer_ptr>

#include "framewell/scene_cfg_share.h"
#include "statura/viewra_state_manager.h"
#include "taskora/task_command.h"
#include "viewra/viewra_qt_ins.h"

namespace {

using Viewra::ViewraQTIns;

class WithoutWindow : public ::testing::Test {
 protected:
  // Starts each test with a new singleton and a new render state, so that no window or flag from
  // another test in the same process is left.
  void SetUp() override {
    ViewraQTIns::releaseIns();
    ViewraState::ViewraStateManager::releaseIns();
  }
  void TearDown() override {
    ViewraQTIns::releaseIns();
    ViewraState::ViewraStateManager::releaseIns();
    Framewell::SceneCfgShare::releaseIns();
  }
  ViewraQTIns& views() { return *ViewraQTIns::instance(); }
};

TEST_F(WithoutWindow, TheWindowCallsFail) {
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  EXPECT_FALSE(views().pushPreFrameUpdateCmd(command.get()));
  // The only reference is the local pointer's; a queue that had kept the command would make it 2.
  EXPECT_EQ(command->referenceCount(), 1) << "a refused command stays the caller's";
  EXPECT_FALSE(views().EnableRenderUpdate());
  EXPECT_FALSE(views().DisableRenderUpdate());
  EXPECT_FALSE(views().ViewResize(800, 600));
  EXPECT_FALSE(views().initalRenderIns(nullptr));
}

// The command must come back without work attached, so the caller can tell that nothing was
// prepared and may still use it for something else.
TEST_F(WithoutWindow, ALayoutNeedsTheWindowsPixelRatio) {
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  EXPECT_FALSE(views().ChangeViewLayout(Commora::ViewLayoutDouble, command.get()));
  EXPECT_FALSE(command->hasCmdExcImp());
}

// Unlike the call with a size, the one without arguments succeeds without a window. The second
// call shows that it does not depend on the first.
TEST_F(WithoutWindow, AResizeCommandIsMadeAndFreed) {
  EXPECT_TRUE(views().ViewResize());
  EXPECT_TRUE(views().ViewResize());
}

TEST_F(WithoutWindow, SceneSwitchesAttachTheirWorkToTheCallersCommand) {
  using Change = bool (ViewraQTIns::*)(bool, Taskora::TaskCommand*);
  // Pairs each switch with the getter that reads its flag back, both as member pointers, so one
  // loop covers all the switches.
  struct Case {
    Change change;
    bool (ViewraState::ViewraStateManager::*read)() const;
  };
  const Case cases[] = {
      {&ViewraQTIns::ChangeGroundVisible, &ViewraState::ViewraStateManager::getGroundVisible},
      {&ViewraQTIns::ChangeShadowVisible, &ViewraState::ViewraStateManager::getShadowVisible},
      {&ViewraQTIns::ChangeOriginMarkerVisible,
       &ViewraState::ViewraStateManager::getOriginMarkerVisible},
      {&ViewraQTIns::ChangeCenterOfMassShow, &ViewraState::ViewraStateManager::getCenterOfMassShow},
  };
  const ViewraState::ViewraStateManager& state = *ViewraState::ViewraStateManager::instance();
  for (const Case& c : cases) {
    // Whatever the flag starts as, setting false and then true makes at least one of the two a
    // real change.
    for (bool on : {false, true}) {
      osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
      EXPECT_TRUE((views().*c.change)(on, command.get()));
      EXPECT_TRUE(command->hasCmdExcImp());
      // The switch only attaches the work; running the command directly stands in for the frame
      // that would normally do it, so no window is needed.
      EXPECT_TRUE(command->ProcessExec());
      EXPECT_EQ((state.*c.read)(), on);
    }
    // With no command there is nothing to attach the work to, and the call reports false.
    EXPECT_FALSE((views().*c.change)(true, nullptr));
  }
}

}  // namespace
