// The layout and view-size commands on a viewer whose views draw nowhere.
#include <gtest/gtest.h>

#include <osg/Viewport>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <memory>
#include <vector>

#include "camera_manipulator.h"
#include "easy_spliter.h"
#include "easy_spliter_helper.h"
#include "framewell/scene_cfg_share.h"
#include "layout_cmd_handlers.h"
#include "redraw_provider.h"
#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"
#include "support/rects.h"
#include "taskora/task_command.h"
#include "view_setup.h"

namespace {

using Framewell::SceneCfgShare;
using Viewra::SharedStateAccess;

// The pane list needs a redraw provider; with no widget to repaint, the calls do nothing.
class NoRedraw : public Viewra::IRedrawProvider {
 public:
  void drawSeparatorLine(bool, int, int, int, int, int) override {}
  void setViewSizeDirty(bool) override {}
  void setDragging(bool) override {}
};

using Viewport = Viewra::SpliterRect;

// A viewer with its main view, and the pane list of an 800 x 600 widget, all registered.
class LayoutCommand : public ::testing::Test {
 protected:
  // The shared objects are released first, so that the pointers registered below go into fresh
  // ones. The commands find the viewer, main view and panes only through these registrations.
  void SetUp() override {
    SceneCfgShare::releaseIns();
    ViewraState::ViewraStateManager::releaseIns();
    root.setRect({0, 0, 800, 600});
    Viewra::PaneViewport whole{0, 0, 800, 600, 800.0 / 600};
    mainView = Viewra::addSceneView(*viewer, nullptr, whole);
    SharedStateAccess::setMainViewPtr(mainView);
    SharedStateAccess::setCompositeViewer(viewer.get());
    SharedStateAccess::setMainRootItemPtr(&root);
    SharedStateAccess::setSpliterHelper(&paneList);
  }
  // Runs before the fixture's members are destroyed, so the registered pointers are dropped while
  // their targets still exist.
  void TearDown() override {
    SceneCfgShare::releaseIns();
    ViewraState::ViewraStateManager::releaseIns();
  }

  // Takes ownership of the handler: the command deletes it on return, so it has to come from new
  // and must not be used afterwards.
  static bool run(Taskora::ICmdExcDelegate* handler) {
    osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
    command->setCmdExcImp(handler);
    return command->ProcessExec();
  }
  static bool layOut(Commora::ViewLayout layout, double ratio = 1.0) {
    return run(new Viewra::ViewControlForQTCmdExcHandler(layout, ratio));
  }
  std::vector<Viewport> viewports() const { return viewportsOf(*viewer); }

  osg::ref_ptr<osgViewer::CompositeViewer> viewer = new osgViewer::CompositeViewer;
  osgViewer::View* mainView = nullptr;
  Viewra::EasySpliter root;
  NoRedraw provider;
  // Declared after the root and the provider it points to, so it is destroyed before them.
  Viewra::EasySpliterHelper paneList{&root, &provider};
};

TEST_F(LayoutCommand, EachLayoutGivesEveryPaneAView) {
  struct Case {
    Commora::ViewLayout layout;
    int width;
    std::vector<Viewport> expected;
  };
  // Rectangles are x, y, width and height, with y counted from the bottom. Panes are 4 pixels
  // apart: 800 - 4 = 796 gives two of 398, the second starting at 402. In the other splits the
  // right column is a third rounded down, 796 / 3 = 265, and the left takes the remaining 531.
  // Three stacked panes share 592 as 198, 197 and 197, top first.
  const std::vector<Case> cases = {
      {Commora::ViewLayoutDouble, 800, {{0, 0, 398, 600}, {402, 0, 398, 600}}},
      {Commora::ViewLayoutQuadruple,
       800,
       {{0, 0, 531, 600}, {535, 402, 265, 198}, {535, 201, 265, 197}, {535, 0, 265, 197}}},
      {Commora::ViewLayoutTriple,
       900,
       {{0, 0, 598, 600}, {602, 302, 298, 298}, {602, 0, 298, 298}}},
      {Commora::ViewLayoutSingle, 900, {{0, 0, 900, 600}}},
  };
  // All cases run on one viewer, so going from four panes to three and then one also checks that
  // surplus views are removed while the main view stays first.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layout " << c.layout);
    root.setRect({0, 0, c.width, 600});
    EXPECT_TRUE(layOut(c.layout));
    EXPECT_EQ(viewer->getView(0), mainView);
    EXPECT_EQ(viewports(), c.expected);
    EXPECT_EQ(SceneCfgShare::instance()->getRootSpliterPtr(), paneList.rootSpliter());
    EXPECT_EQ(paneList.panes().size(), c.expected.size());
  }
}

TEST_F(LayoutCommand, NewViewsLookAtTheSceneLikeTheMainView) {
  ASSERT_TRUE(layOut(Commora::ViewLayoutDouble));
  osgViewer::View* second = viewer->getView(1);
  double fovy = 0, aspect = 0, nearPlane = 0, farPlane = 0;
  ASSERT_TRUE(
      second->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, nearPlane, farPlane));
  EXPECT_NEAR(fovy, 30.0, 1e-9);
  // The aspect comes from the new pane's own size, about 0.663, not from the whole widget's 1.333.
  EXPECT_NEAR(aspect, 398.0 / 600.0, 1e-9);
  EXPECT_NEAR(nearPlane, 1.0, 1e-6);
  EXPECT_NEAR(farPlane, 10000.0, 1e-3);
  EXPECT_EQ(second->getCamera()->getClearColor(), osg::Vec4(0.1f, 0.1f, 0.1f, 1.0f));
  EXPECT_NE(dynamic_cast<Viewra::SceneGraphCameraManipulator*>(second->getCameraManipulator()),
            nullptr);
  // Each view needs a manipulator of its own, or moving the camera in one pane would move it in
  // the other.
  EXPECT_NE(second->getCameraManipulator(), mainView->getCameraManipulator());
}

TEST_F(LayoutCommand, DevicePixelsScaleTheViewports) {
  ASSERT_TRUE(layOut(Commora::ViewLayoutDouble, 2.0));
  // The ratio is applied after the split: 398 x 2 = 796 and 402 x 2 = 804. Splitting 1600 pixels
  // directly would give panes of 798.
  EXPECT_EQ(viewports(), (std::vector<Viewport>{{0, 0, 796, 1200}, {804, 0, 796, 1200}}));
}

TEST_F(LayoutCommand, AnUnknownLayoutFailsAndKeepsTheViews) {
  ASSERT_TRUE(layOut(Commora::ViewLayoutTriple));
  const std::vector<Viewport> before = viewports();
  EXPECT_FALSE(layOut(static_cast<Commora::ViewLayout>(4)));
  EXPECT_EQ(viewports(), before);
  // Failure is not a complete no-op: the views keep their places, but the pane list and the shared
  // root splitter are cleared.
  EXPECT_TRUE(paneList.panes().empty());
  EXPECT_EQ(SceneCfgShare::instance()->getRootSpliterPtr(), nullptr);
}

TEST_F(LayoutCommand, NothingHappensWithoutThePaneList) {
  SharedStateAccess::setSpliterHelper(nullptr);
  EXPECT_FALSE(layOut(Commora::ViewLayoutDouble));
  // Only the main view from the setup is left.
  EXPECT_EQ(viewer->getNumViews(), 1u);
}

TEST_F(LayoutCommand, ASizeChangePlacesTheViewsAgain) {
  EXPECT_FALSE(run(new Viewra::ViewSizeChangeExcHandler)) << "no panes before the first layout";
  ASSERT_TRUE(layOut(Commora::ViewLayoutDouble));
  root.setRect({0, 0, 1000, 500});
  // With no widget to pass a resize on, the test sets both the root item and the splitter inside
  // it. The new panes are (1000 - 4) / 2 = 498 wide, the second starting at 502.
  paneList.rootSpliter()->setRect({0, 0, 1000, 500});
  EXPECT_TRUE(run(new Viewra::ViewSizeChangeExcHandler));
  EXPECT_EQ(viewports(), (std::vector<Viewport>{{0, 0, 498, 500}, {502, 0, 498, 500}}));
}

// Needs no fixture, because the handlers are only constructed and never run.
TEST(LayoutCommands, CarryTheirFlagAndPhaseIds) {
  const Viewra::ViewControlForQTCmdExcHandler layout(Commora::ViewLayoutSingle, 1.0);
  EXPECT_EQ(layout.getExecFlag(), 0);
  EXPECT_EQ(layout.getPrepareId(), 5);
  EXPECT_EQ(layout.getApplyId(), 6);
  EXPECT_EQ(layout.getFinishId(), 7);
  const Viewra::ViewSizeChangeExcHandler size;
  EXPECT_EQ(size.getExecFlag(), 0);
  EXPECT_EQ(size.getPrepareId(), 35);
  EXPECT_EQ(size.getApplyId(), 36);
  EXPECT_EQ(size.getFinishId(), 37);
}

}  // namespace
