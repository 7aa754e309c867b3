#include "framewell/scene_cfg_share.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Framewell::SceneCfgShare;

// Entries are only stored, never followed: any distinct addresses serve as nodes.
osg::Group* fakeNode(int& slot) { return reinterpret_cast<osg::Group*>(&slot); }

class SceneRegistry : public ::testing::Test {
 protected:
  // Code that ran earlier in the same process may have left an instance behind, so it is released
  // here as well as in TearDown.
  void SetUp() override { SceneCfgShare::releaseIns(); }
  void TearDown() override { SceneCfgShare::releaseIns(); }
};

TEST_F(SceneRegistry, ANewRegistryHoldsNothing) {
  const SceneCfgShare& registry = *SceneCfgShare::instance();
  EXPECT_EQ(registry.getRootScenNode(), nullptr);
  EXPECT_EQ(registry.getDefaultSceneNode(), nullptr);
  EXPECT_EQ(registry.getCollisionSceneNode(), nullptr);
  EXPECT_EQ(registry.getShadowSceneNode(), nullptr);
  EXPECT_EQ(registry.getCharacterSceneNode(), nullptr);
  EXPECT_EQ(registry.getMainViewPtr(), nullptr);
  EXPECT_EQ(registry.getCompositeViewer(), nullptr);
  EXPECT_EQ(registry.getGroundSceneNode(), nullptr);
  EXPECT_EQ(registry.getOriginMarkerSceneNode(), nullptr);
  EXPECT_EQ(registry.getBaseAnimationManager(), nullptr);
  EXPECT_EQ(registry.getRenderForHwnd(), nullptr);
  EXPECT_EQ(registry.getRenderWindowQT(), nullptr);
  EXPECT_EQ(registry.getMainCameraViewEventHandler(), nullptr);
  EXPECT_EQ(registry.getRenderWindowQTSingleThread(), nullptr);
  EXPECT_EQ(registry.getMainQWidget(), nullptr);
  EXPECT_EQ(registry.GetExecDir(), "");
  EXPECT_EQ(registry.getSpliterHelper(), nullptr);
  EXPECT_EQ(registry.getMainRootItemPtr(), nullptr);
  EXPECT_EQ(registry.getRootSpliterPtr(), nullptr);
  EXPECT_FALSE(registry.getViewSizeDirtyFlag());
}

TEST_F(SceneRegistry, TheExecutableDirectoryTakenFromItselfStays) {
  SceneCfgShare& registry = *SceneCfgShare::instance();
  EXPECT_TRUE(registry.setExecDir("/opt/tellur/bin"));
  // The argument comes from the registry's own getter, so the setter must cope with a value that
  // may alias the string it is about to replace.
  EXPECT_TRUE(registry.setExecDir(registry.GetExecDir()));
  EXPECT_EQ(registry.GetExecDir(), "/opt/tellur/bin");
}

TEST_F(SceneRegistry, ACopyKeepsTheEntriesOfItsMoment) {
  SceneCfgShare& registry = *SceneCfgShare::instance();
  // Two separate locals give two different addresses, so a copy that followed the registry would
  // be told apart from one that kept its entry.
  int before = 0;
  int after = 0;
  registry.setCharacterSceneNode(fakeNode(before));
  registry.setViewSizeDirtyFlag(true);
  const SceneCfgShare copy(registry);
  registry.setCharacterSceneNode(fakeNode(after));
  EXPECT_EQ(copy.getCharacterSceneNode(), fakeNode(before));
  EXPECT_TRUE(copy.getViewSizeDirtyFlag());
  EXPECT_EQ(registry.getCharacterSceneNode(), fakeNode(after));
}

TEST_F(SceneRegistry, IsOneObjectUntilReleased) {
  SceneCfgShare* registry = SceneCfgShare::instance();
  EXPECT_EQ(SceneCfgShare::instance(), registry);
  registry->setExecDir("/somewhere");
  SceneCfgShare::releaseIns();
  // The registry pointer must not be used after the release, so the instance is fetched again. The
  // test looks at the content and not the address, since a new object may land where the old one
  // was.
  EXPECT_EQ(SceneCfgShare::instance()->GetExecDir(), "");
}

}  // namespace
