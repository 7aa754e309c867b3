// The fixed scene and the commands that switch its parts.
#include <gtest/gtest.h>

#include <osg/CullFace>
#include <osg/Geode>
#include <osg/PolygonOffset>
#include <osg/ShadeModel>
#include <osg/Switch>
#include <osgShadow/ShadowSettings>
#include <osgShadow/ShadowedScene>
#include <osgShadow/SoftShadowMap>

#include <memory>
#include <vector>

#include "framewell/scene_cfg_share.h"
#include "scene_cmd_handlers.h"
#include "scene_root.h"
#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"
#include "taskora/task_command.h"

namespace {

using Framewell::SceneCfgShare;
using ViewraState::ViewraStateManager;

class Scene : public ::testing::Test {
 protected:
  // The registry and the render state are process-wide singletons, so flags or nodes left by an
  // earlier test would otherwise decide how the next scene is built.
  void SetUp() override {
    SceneCfgShare::releaseIns();
    ViewraStateManager::releaseIns();
  }
  void TearDown() override {
    root = nullptr;
    SceneCfgShare::releaseIns();
    ViewraStateManager::releaseIns();
  }
  // Runs the handler's three phases the way the render window runs a command.
  static bool run(Taskora::ICmdExcDelegate* handler) {
    // The reference-counted pointer holds the command for the length of the run. Callers pass a
    // newly made handler and keep no pointer to it.
    osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
    command->setCmdExcImp(handler);
    return command->ProcessExec();
  }
  // An empty switch counts as neither on nor off, so a node that lost its children cannot pass.
  // With mixed children both helpers return false too, which is why the tests check the two
  // separately instead of negating one.
  static bool allOn(const osg::Switch* node) {
    for (unsigned int i = 0; i < node->getNumChildren(); ++i) {
      if (!node->getValue(i)) return false;
    }
    return node->getNumChildren() > 0;
  }
  static bool allOff(const osg::Switch* node) {
    for (unsigned int i = 0; i < node->getNumChildren(); ++i) {
      if (node->getValue(i)) return false;
    }
    return node->getNumChildren() > 0;
  }
  // Looked up on each call, because SetUp and TearDown release the instance and a stored reference
  // would dangle.
  const SceneCfgShare& registry() const { return *SceneCfgShare::instance(); }
  const ViewraStateManager& state() const { return *ViewraStateManager::instance(); }

  osg::ref_ptr<osg::Group> root;
};

// The root holds the shadowed scene and an empty environment group; the shadowed scene holds the
// defaults, with ground and origin marker, and the characters. The registry is compared by
// address, since commands later find the nodes to switch through it.
TEST_F(Scene, TheTreeIsBuiltAndRegistered) {
  root = Viewra::buildSceneRoot();
  ASSERT_EQ(root->getNumChildren(), 2u);
  auto* shadowed = dynamic_cast<osgShadow::ShadowedScene*>(root->getChild(0));
  ASSERT_NE(shadowed, nullptr);
  osg::Group* environment = root->getChild(1)->asGroup();
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(environment->getNumChildren(), 0u);
  ASSERT_EQ(shadowed->getNumChildren(), 2u);
  osg::Group* defaults = shadowed->getChild(0)->asGroup();
  osg::Group* characters = shadowed->getChild(1)->asGroup();
  ASSERT_EQ(defaults->getNumChildren(), 2u);

  EXPECT_EQ(registry().getRootScenNode(), root.get());
  EXPECT_EQ(registry().getShadowSceneNode(), shadowed);
  EXPECT_EQ(registry().getCollisionSceneNode(), shadowed);
  EXPECT_EQ(registry().getDefaultSceneNode(), defaults);
  EXPECT_EQ(registry().getCharacterSceneNode(), characters);
  EXPECT_EQ(registry().getGroundSceneNode(), defaults->getChild(0));
  EXPECT_EQ(registry().getOriginMarkerSceneNode(), defaults->getChild(1));
  // Shadows start off: every node takes part in both traversals and there is no technique.
  EXPECT_EQ(shadowed->getShadowTechnique(), nullptr);
  // 3 is both mask bits, 1 and 2, so a node carrying either of them is visited in both traversals.
  EXPECT_EQ(shadowed->getShadowSettings()->getCastsShadowTraversalMask(), 3u);
  EXPECT_EQ(shadowed->getShadowSettings()->getReceivesShadowTraversalMask(), 3u);
  EXPECT_TRUE(allOn(registry().getGroundSceneNode()));
  EXPECT_TRUE(allOn(registry().getOriginMarkerSceneNode()));
}

// A grid of 101 x 101 vertices, 100 units apart, makes 100 x 100 squares centred on the origin.
// Vertices are stored row by row: i moves along y and j along x, both downward from 5000.
TEST_F(Scene, TheGroundIsACheckerboardOfQuadStrips) {
  const osg::ref_ptr<osg::Geode> geode = Viewra::makeGround();
  ASSERT_EQ(geode->getNumDrawables(), 1u);
  const osg::Geometry* ground = geode->getDrawable(0)->asGeometry();
  const auto* vertices = dynamic_cast<const osg::Vec3Array*>(ground->getVertexArray());
  const auto* colors = dynamic_cast<const osg::Vec4Array*>(ground->getColorArray());
  ASSERT_EQ(vertices->size(), 101u * 101u);
  ASSERT_EQ(colors->size(), vertices->size());
  struct Corner {
    int i, j;
    osg::Vec3 position;
    float grey;
  };
  // A vertex is light when i + j is even. For i = 100, j = 99 the index is 101 * 100 + 99 = 10199,
  // the position (5000 - 9900, 5000 - 10000) and the sum 199, so it is dark.
  for (const Corner& c : std::vector<Corner>{{0, 0, {5000, 5000, 0}, 0.5f},
                                             {0, 1, {4900, 5000, 0}, 0.4f},
                                             {1, 0, {5000, 4900, 0}, 0.4f},
                                             {50, 50, {0, 0, 0}, 0.5f},
                                             {100, 99, {-4900, -5000, 0}, 0.4f},
                                             {100, 100, {-5000, -5000, 0}, 0.5f}}) {
    const std::size_t index = 101 * c.i + c.j;
    EXPECT_EQ((*vertices)[index], c.position) << c.i << ", " << c.j;
    EXPECT_EQ((*colors)[index], osg::Vec4(c.grey, c.grey, c.grey, 1.0f)) << c.i << ", " << c.j;
  }

  ASSERT_EQ(ground->getNumPrimitiveSets(), 100u);
  for (unsigned int i : {0u, 37u, 99u}) {
    // Unsigned short indices are enough, as the largest one is 101 * 101 - 1 = 10200.
    const auto* strip = dynamic_cast<const osg::DrawElementsUShort*>(ground->getPrimitiveSet(i));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getMode(), static_cast<GLenum>(GL_QUAD_STRIP));
    // Each of the 101 columns gives a pair of indices, one from row i + 1 and then one from row i.
    // Strip 0 begins 101, 0 and ends 201, 100. This order winds the quads counter-clockwise seen
    // from above; swapping the pair would turn the ground's front downward, where back-face
    // culling hides it from above.
    ASSERT_EQ(strip->size(), 202u);
    EXPECT_EQ((*strip)[0], 101 * (i + 1));
    EXPECT_EQ((*strip)[1], 101 * i);
    EXPECT_EQ((*strip)[200], 101 * (i + 1) + 100);
    EXPECT_EQ((*strip)[201], 101 * i + 100);
  }
  // Normals smoothed from the one upward normal: every vertex faces up.
  const auto* normals = dynamic_cast<const osg::Vec3Array*>(ground->getNormalArray());
  ASSERT_EQ(normals->size(), vertices->size());
  // 5150 is 101 * 50 + 100, the last vertex of the middle row.
  EXPECT_EQ((*normals)[5150], osg::Vec3(0, 0, 1));

  // Bit 2 is the receiving bit when shadows are on, so the ground takes shadows without casting
  // any.
  EXPECT_EQ(ground->getNodeMask(), 2u);
  const osg::StateSet* state = ground->getStateSet();
  const auto* shading =
      dynamic_cast<const osg::ShadeModel*>(state->getAttribute(osg::StateAttribute::SHADEMODEL));
  ASSERT_NE(shading, nullptr);
  // Flat shading gives each square the colour of one of its vertices; smooth shading would blend
  // the two greys and the checkerboard would blur.
  EXPECT_EQ(shading->getMode(), osg::ShadeModel::FLAT);
  // Without lighting the stored greys reach the screen unchanged.
  EXPECT_EQ(state->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
  const auto* cull = dynamic_cast<const osg::CullFace*>(
      geode->getStateSet()->getAttribute(osg::StateAttribute::CULLFACE));
  ASSERT_NE(cull, nullptr);
  EXPECT_EQ(cull->getMode(), osg::CullFace::BACK);
  EXPECT_EQ(geode->getStateSet()->getMode(GL_CULL_FACE), osg::StateAttribute::ON);
}

// The arguments are the arm's length from the centre, half its width, and the height: 100, 5 and 0
// give two bars of 200 x 10 crossing at the origin.
TEST_F(Scene, TheOriginMarkerIsARedCrossPulledTowardTheEye) {
  const osg::ref_ptr<osg::Geometry> marker = Viewra::makeOriginMarker(100, 5, 0);
  const auto* vertices = dynamic_cast<const osg::Vec3Array*>(marker->getVertexArray());
  const std::vector<osg::Vec3> expected = {{-100, 5, 0}, {-100, -5, 0}, {100, -5, 0}, {100, 5, 0},
                                           {5, -100, 0}, {-5, -100, 0}, {-5, 100, 0}, {5, 100, 0}};
  EXPECT_EQ(std::vector<osg::Vec3>(vertices->begin(), vertices->end()), expected);
  ASSERT_EQ(marker->getNumPrimitiveSets(), 2u);
  for (unsigned int i = 0; i < 2; ++i) {
    const auto* quads = dynamic_cast<const osg::DrawArrays*>(marker->getPrimitiveSet(i));
    EXPECT_EQ(quads->getMode(), static_cast<GLenum>(GL_QUADS));
    // The two bars share one vertex array, so the second starts at vertex 4.
    EXPECT_EQ(quads->getFirst(), static_cast<GLint>(4 * i));
    EXPECT_EQ(quads->getCount(), 4);
  }
  const auto* colors = dynamic_cast<const osg::Vec4Array*>(marker->getColorArray());
  // One colour serves all eight vertices.
  EXPECT_EQ(colors->getBinding(), osg::Array::BIND_OVERALL);
  EXPECT_EQ((*colors)[0], osg::Vec4(1, 0, 0, 1));
  const osg::StateSet* state = marker->getStateSet();
  // The two bars are wound in opposite directions, the first counter-clockwise from above and the
  // second clockwise, so with culling on one of them would vanish from either side.
  EXPECT_EQ(state->getMode(GL_CULL_FACE), osg::StateAttribute::OFF);
  EXPECT_EQ(state->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
  EXPECT_EQ(state->getMode(GL_BLEND), osg::StateAttribute::OFF);
  EXPECT_EQ(state->getMode(GL_LINE_SMOOTH), osg::StateAttribute::ON);
  EXPECT_EQ(state->getMode(GL_POLYGON_OFFSET_LINE), osg::StateAttribute::ON);
  EXPECT_EQ(state->getMode(GL_POLYGON_OFFSET_FILL), osg::StateAttribute::ON);
  const auto* offset = dynamic_cast<const osg::PolygonOffset*>(
      state->getAttribute(osg::StateAttribute::POLYGONOFFSET));
  ASSERT_NE(offset, nullptr);
  // Negative factor and units move the marker's depth toward the eye. It lies at height 0 like the
  // ground, and without the offset the two would fight for the same pixels.
  EXPECT_EQ(offset->getFactor(), -1.0f);
  EXPECT_EQ(offset->getUnits(), -1.0f);
}

// The state has to be set before the build, which reads it. With shadows on, the masks split into
// 1 for casting and 2 for receiving, where both are 3 with shadows off.
TEST_F(Scene, SwitchesStartAsTheRenderStateSays) {
  Viewra::SharedStateAccess::setGroundVisible(false);
  Viewra::SharedStateAccess::setShadowVisible(true);
  root = Viewra::buildSceneRoot();
  EXPECT_TRUE(allOff(registry().getGroundSceneNode()));
  const osgShadow::ShadowedScene* shadowed = registry().getShadowSceneNode();
  EXPECT_NE(dynamic_cast<const osgShadow::SoftShadowMap*>(shadowed->getShadowTechnique()), nullptr);
  EXPECT_EQ(shadowed->getShadowSettings()->getCastsShadowTraversalMask(), 1u);
  EXPECT_EQ(shadowed->getShadowSettings()->getReceivesShadowTraversalMask(), 2u);

  // Run on a ground that started hidden, this shows that the hidden switch still has its children
  // and is registered.
  EXPECT_TRUE(run(new Viewra::GroundCmdExcHandler(true)));
  EXPECT_TRUE(allOn(registry().getGroundSceneNode()));
  EXPECT_TRUE(state().getGroundVisible());
}

TEST_F(Scene, CommandsLeaveTheSceneAndTheRenderStateAgreeing) {
  root = Viewra::buildSceneRoot();
  const osg::Switch* ground = registry().getGroundSceneNode();
  const osg::Switch* marker = registry().getOriginMarkerSceneNode();
  // Both switches start on, so this order makes every step a real change, in both directions.
  for (bool on : {false, true, false}) {
    EXPECT_TRUE(run(new Viewra::GroundCmdExcHandler(on)));
    EXPECT_EQ(allOn(ground), on);
    EXPECT_EQ(allOff(ground), !on);
    EXPECT_EQ(state().getGroundVisible(), on);

    EXPECT_TRUE(run(new Viewra::OriginMakerCmdExcHandler(on)));
    EXPECT_EQ(allOn(marker), on);
    EXPECT_EQ(allOff(marker), !on);
    EXPECT_EQ(state().getOriginMarkerVisible(), on);
  }
}

// Counting the root's children before and after shows that the command added no node there.
TEST_F(Scene, TheCentreOfMassSwitchOnlyReachesTheRenderState) {
  root = Viewra::buildSceneRoot();
  const unsigned int children = root->getNumChildren();
  for (bool show : {false, true}) {
    EXPECT_TRUE(run(new Viewra::CenterOfMassShowCmdExcHandler(show)));
    EXPECT_EQ(state().getCenterOfMassShow(), show);
  }
  EXPECT_EQ(root->getNumChildren(), children);
}

// No scene is built here, so the registry has no nodes to offer. The handlers still have to report
// success and store the flag, so that a scene built later starts from it. Each value is the
// opposite of the starting one, or a command that did nothing could pass.
TEST_F(Scene, CommandsBeforeTheSceneExistsChangeOnlyTheRenderState) {
  EXPECT_TRUE(run(new Viewra::GroundCmdExcHandler(false)));
  EXPECT_TRUE(run(new Viewra::ShadowCmdExcHandler(true)));
  EXPECT_TRUE(run(new Viewra::OriginMakerCmdExcHandler(false)));
  EXPECT_FALSE(state().getGroundVisible());
  EXPECT_TRUE(state().getShadowVisible());
  EXPECT_FALSE(state().getOriginMarkerVisible());
}

struct HandlerIds {
  // Shared ownership, because these handlers are never given to a command, and because filling a
  // vector from a braced list copies its elements, which a unique pointer does not allow.
  std::shared_ptr<Taskora::ICmdExcDelegate> handler;
  int flag, prepare, apply, finish;
};

// The ids are spelled out as numbers, so renumbering a handler fails here. Each handler has three
// consecutive ids, and no two of the ranges overlap.
TEST(SceneCommands, CarryTheirFlagAndPhaseIds) {
  const std::vector<HandlerIds> cases = {
      {std::make_shared<Viewra::GroundCmdExcHandler>(true), 1, 8, 9, 10},
      {std::make_shared<Viewra::ShadowCmdExcHandler>(true), 1, 11, 12, 13},
      {std::make_shared<Viewra::OriginMakerCmdExcHandler>(true), 1, 14, 15, 16},
      {std::make_shared<Viewra::CenterOfMassShowCmdExcHandler>(true), 1, 29, 30, 31},
  };
  for (const HandlerIds& c : cases) {
    EXPECT_EQ(c.handler->getExecFlag(), c.flag);
    EXPECT_EQ(c.handler->getPrepareId(), c.prepare);
    EXPECT_EQ(c.handler->getApplyId(), c.apply);
    EXPECT_EQ(c.handler->getFinishId(), c.finish);
  }
}

}  // namespace
