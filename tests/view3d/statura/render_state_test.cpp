/*
 * Checks the process-wide render-state registry from both sides: values go in through static
 * writer calls and come out through the const getters of the single instance. Releasing the
 * instance around each test keeps a value written in one from reaching the next. After a release
 * the instance has to be fetched again, as the last check does, because references taken earlier
 * belong to the released one.
 */
#include <gtest/gtest.h>

#include <string>

#include "statura/viewra_state_manager.h"

namespace Viewra {

// Stands in for the render window's access class, the way it writes the registry.
class SharedStateAccess {
 public:
  // Looked up on each call and not kept, so the writer follows the registry across a release.
  static ViewraState::ViewraStateManager& state() {
    return *ViewraState::ViewraStateManager::instance();
  }
  static bool setGroundVisible(bool on) { return state().setGroundVisible(on); }
  static bool setCameraTraceIdStr(const std::string& id) { return state().setCameraTraceIdStr(id); }
  static bool setCameraTraceMatrix(const osg::Matrixd& m) {
    return state().setCameraTraceMatrix(m);
  }
  static bool setCharacterizationState(FiguraCommonDef::ECharacterizaionState s) {
    return state().setCharacterizationState(s);
  }
  // The joint name is the key, so a second colour for the same joint replaces the first.
  static bool setBVHContactColor(const std::string& joint, float red, float green, float blue) {
    Commora::BVH_STICKCONTACT_COLOR color;
    color.red = red;
    color.green = green;
    color.blue = blue;
    return state().setBVHContactColor(joint, color);
  }
};

}  // namespace Viewra

namespace {

using ViewraState::ViewraStateManager;
using Writer = Viewra::SharedStateAccess;

class RenderState : public ::testing::Test {
 protected:
  // Released before the test as well, since other code in the same process may already have
  // created the registry.
  void SetUp() override { ViewraStateManager::releaseIns(); }
  void TearDown() override { ViewraStateManager::releaseIns(); }
};

TEST_F(RenderState, StartsAsTheSceneToolBarShowsIt) {
  const ViewraStateManager& state = *ViewraStateManager::instance();
  EXPECT_TRUE(state.getGroundVisible());
  EXPECT_FALSE(state.getShadowVisible());
  EXPECT_TRUE(state.getOriginMarkerVisible());
  EXPECT_TRUE(state.getCenterOfMassShow());
  EXPECT_FALSE(state.getCameraTraceState());
  EXPECT_FALSE(state.getCameraFollowActorRotate());
  EXPECT_EQ(state.getCameraTraceIdStr(), "");
  EXPECT_TRUE(state.getCameraTraceMatrix().isIdentity());
  EXPECT_EQ(state.getCurActorPosition(), osg::Vec3d(0, 0, 0));
  EXPECT_EQ(state.getCharacterizationState(), FiguraCommonDef::CharacterizationReady);
  EXPECT_TRUE(state.getBVHContactColor().empty());
  EXPECT_EQ(state.getRequireActorCount(), 0u);
}

TEST_F(RenderState, AValueWrittenIsReadBack) {
  const ViewraStateManager& state = *ViewraStateManager::instance();
  // Ground starts out visible, so writing false is what shows that the write arrived; writing true
  // would prove nothing.
  EXPECT_TRUE(Writer::setGroundVisible(false));
  EXPECT_TRUE(Writer::setCameraTraceIdStr("1234567"));
  EXPECT_TRUE(Writer::setCameraTraceMatrix(osg::Matrixd::translate(1, 2, 3)));
  EXPECT_TRUE(Writer::setCharacterizationState(FiguraCommonDef::CharacterizationBuilding));
  EXPECT_TRUE(Writer::setBVHContactColor("LeftFoot", 1, 0.5f, 0));
  // Blue goes from 0 to 1 for the same joint. One entry with blue 1 then shows that the later
  // write won and added no second entry.
  EXPECT_TRUE(Writer::setBVHContactColor("LeftFoot", 0, 0, 1));
  EXPECT_FALSE(state.getGroundVisible());
  EXPECT_EQ(state.getCameraTraceIdStr(), "1234567");
  EXPECT_EQ(state.getCameraTraceMatrix().getTrans(), osg::Vec3d(1, 2, 3));
  EXPECT_EQ(state.getCharacterizationState(), FiguraCommonDef::CharacterizationBuilding);
  // ASSERT stops here on an empty map, where at() would throw.
  ASSERT_EQ(state.getBVHContactColor().size(), 1u);
  EXPECT_EQ(state.getBVHContactColor().at("LeftFoot").blue, 1.0f);
  // Released, the registry starts over.
  ViewraStateManager::releaseIns();
  EXPECT_TRUE(ViewraStateManager::instance()->getGroundVisible());
}

}  // namespace
