// The character manager's task commands: removing characters, labels, names, contact colours,
// props, the camera, the reset, and actor ids of every size.
#include <osg/Material>
#include <osgGA/OrbitManipulator>
#include <osgManipulator/Dragger>
#include <osgText/Text3D>
#include <osgViewer/CompositeViewer>

#include <limits>

#include "framewell/actor_frame_manager.h"
#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"
#include "support/characters_fixture.h"
#include "taskora/task_command.h"

namespace {

using characters::CharactersFixture;

// Runs the manager's commands on characters built by the fixture and checks the effect in three
// places: the actor entries, the stage's scene and the shared state singleton. A command works in
// two steps, first attached to a task command and then executed, and each step has its own result.
// Removal takes a count and an id, while the entries are looked up by the id as text. Where a test
// checks that something was reset, it first sets a value that differs from the reset one.
ViewraState::ViewraStateManager& state() { return *ViewraState::ViewraStateManager::instance(); }

class CharacterCommands : public CharactersFixture {
 protected:
  // Attaching only hands the work to the command; ProcessExec does it, and its result is what the
  // caller gets. A refused attachment is recorded as a test failure here, so a command that is
  // expected to be refused must be attached by hand instead.
  bool runWith(const std::function<bool(Taskora::TaskCommand*)>& attach) {
    osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
    EXPECT_TRUE(attach(command.get()));
    return command->ProcessExec();
  }
};

TEST_F(CharacterCommands, NamesShowWhileTwoOrMoreCharactersAreThere) {
  ASSERT_TRUE(build(7, "Anna"));
  EXPECT_FALSE(labelShown("7"));
  ASSERT_TRUE(build(8, "Ben"));
  EXPECT_TRUE(labelShown("7"));
  EXPECT_TRUE(labelShown("8"));
  // The count comes first and the id second. One character is left, and its label goes off again.
  ASSERT_TRUE(remove(1, 8));
  EXPECT_FALSE(labelShown("7"));
  EXPECT_EQ(actors().count("8"), 0u);
}

TEST_F(CharacterCommands, RemovingTakesCharactersOutOfTheSceneAndTheirAnimationsOutOfPlay) {
  // The count decides how the id is read: 0 ignores it and clears everything, 1 removes that id,
  // and 3 with two characters present fails and changes nothing. A missing id still counts as
  // success.
  const struct {
    const char* name;
    std::uint64_t count;
    unsigned actor;
    bool result;
    std::vector<std::string> left;
  } cases[] = {
      {"count 0 removes every character", 0, 0, true, {}},
      {"one character by id", 1, 8, true, {"7"}},
      {"an id that is not there", 1, 9, true, {"7", "8"}},
      {"a count above the characters", 3, 8, false, {"7", "8"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(build(7, "Anna"));
    ASSERT_TRUE(build(8, "Ben"));
    // Keeps the animation alive after its actor is gone, so that it can still be asked about its
    // flag.
    osg::ref_ptr<Animora::Animation> ben = actors().at("8").animation;
    EXPECT_EQ(remove(c.count, c.actor), c.result) << c.name;
    std::vector<std::string> left;
    for (const auto& actor : actors()) left.push_back(actor.first);
    EXPECT_EQ(left, c.left) << c.name;
    EXPECT_EQ(stage_.characters().getNumChildren(), c.left.size()) << c.name;
    // The animation must be registered and flagged exactly as long as the actor has an entry, so
    // both checks take their expectation from the entries.
    const bool benLeft = actors().count("8") != 0;
    EXPECT_EQ(stage_.animations().isRegistered(ben.get()), benLeft) << c.name;
    EXPECT_EQ(ben->hasAnimationFrameDataFlag(), benLeft) << c.name;
    // Empties the manager for the next case. It succeeds even when the case has already removed
    // everyone.
    ASSERT_TRUE(remove(0, 0));
  }
}

TEST_F(CharacterCommands, RenamingChangesTheLabelOfThatActorOnly) {
  ASSERT_TRUE(build(7, "Anna"));
  ASSERT_TRUE(build(8, "Ben"));
  EXPECT_TRUE(rename(8, "Bea"));
  EXPECT_EQ(actors().at("8").labelText->getText().createUTF8EncodedString(), "Bea");
  EXPECT_EQ(actors().at("7").labelText->getText().createUTF8EncodedString(), "Anna");
  EXPECT_FALSE(rename(9, "Nobody"));
}

TEST_F(CharacterCommands, AContactColourReachesEveryCharacterAndIsRemembered) {
  ASSERT_TRUE(build(7, "Anna"));
  ASSERT_TRUE(build(8, "Ben"));
  ASSERT_TRUE(recolour("RightHand", 0.0f, 0.0f, 1.0f));
  for (const char* actor : {"7", "8"}) {
    osg::Node* marker = characters::contactMarkerOf(bone(actor, "RightHand"));
    auto* material = dynamic_cast<osg::Material*>(
        marker->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    EXPECT_EQ(material->getDiffuse(osg::Material::FRONT), osg::Vec4f(0, 0, 1, 1)) << actor;
  }
  // The colour is also stored under the bone's name, apart from the characters, so it does not
  // depend on any of them staying.
  const auto& remembered = state().getBVHContactColor();
  ASSERT_EQ(remembered.count("RightHand"), 1u);
  EXPECT_EQ(remembered.at("RightHand").blue, 1.0f);
}

// A small skeleton with a prop, dressed by the avatar's prop piece.
const std::vector<characters::TextJoint> kWithProp = {{"Hips", "", {0, 0, 0}},
                                                      {"Props0", "Hips", {0, 0, 10}}};

TEST_F(CharacterCommands, PropCommandsReachTheActorsPropOnly) {
  ASSERT_TRUE(build(7, "Anna", characters::hierarchyText(kWithProp)));
  osg::ref_ptr<Handlora::PropsGeode> prop = actors().at("7").props.at("Props0").get();
  ASSERT_TRUE(prop);
  const auto shown = [](osgManipulator::Dragger* dragger) {
    // A dragger hangs under a switch, and the value of that switch's first child says whether it
    // is shown. The cast is unchecked, so this holds only for draggers placed that way.
    return static_cast<osg::Switch*>(dragger->getParent(0))->getValue(0);
  };
  auto& figura = manager();
  EXPECT_TRUE(runWith(
      [&](Taskora::TaskCommand* c) { return figura.ShowPropsDragger(c, 7, "Props0", true); }));
  EXPECT_TRUE(shown(prop->getPropsDragger()));
  // The two draggers are switched separately: showing one must leave the other hidden.
  EXPECT_FALSE(shown(prop->getContactPointDragger()));
  EXPECT_TRUE(runWith([&](Taskora::TaskCommand* c) {
    return figura.ShowContactPointDragger(c, 7, "Props0", true);
  }));
  EXPECT_TRUE(shown(prop->getContactPointDragger()));

  // Declared outside the lambda because the command is handed a bare pointer into this matrix,
  // which has to live until the command has run.
  const osg::Matrixd moved = osg::Matrixd::translate(1, 2, 3);
  EXPECT_TRUE(runWith([&](Taskora::TaskCommand* c) {
    return figura.SetPropsGemoetryMat(c, 7, "Props0", moved.ptr());
  }));
  // The joint offset (0, 0, 10) of the text becomes (0, -10, 0) in the scene. Taking it off leaves
  // the translation that was set, so the full position is (1, -8, 3).
  EXPECT_EQ(prop->GetPropsPosition() - osg::Vec3f(0, -10, 0), osg::Vec3f(1, 2, 3));

  // Another actor or prop name changes nothing.
  for (const auto& [actor, name] :
       std::vector<std::pair<int, std::string>>{{8, "Props0"}, {7, "Props1"}}) {
    // Attaching succeeds here and the execution fails, since the actor or prop is looked up only
    // when the command runs.
    EXPECT_FALSE(runWith(
        [&](Taskora::TaskCommand* c) { return figura.ShowPropsDragger(c, actor, name, false); }));
    EXPECT_FALSE(runWith([&](Taskora::TaskCommand* c) {
      return figura.SetPropsGemoetryMat(c, actor, name, osg::Matrixd::identity().ptr());
    }));
  }
  // Both failed commands asked to hide the dragger, so its still being shown proves that they did
  // not touch this prop.
  EXPECT_TRUE(shown(prop->getPropsDragger()));
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  // A null matrix is refused on attaching and leaves the command without an implementation, so
  // there is nothing to execute.
  EXPECT_FALSE(figura.SetPropsGemoetryMat(command.get(), 7, "Props0", nullptr));
  EXPECT_FALSE(command->hasCmdExcImp());
}

TEST_F(CharacterCommands, TheCameraIsTracedAndSentHome) {
  auto& figura = manager();
  EXPECT_TRUE(runWith([&](Taskora::TaskCommand* c) { return figura.CameraTrace(c, true, "8"); }));
  EXPECT_TRUE(state().getCameraTraceState());
  EXPECT_EQ(state().getCameraTraceIdStr(), "8");

  osg::ref_ptr<osgViewer::CompositeViewer> viewer = new osgViewer::CompositeViewer;
  // Two views, so that a command which sent only the first camera home would be noticed.
  for (int i = 0; i < 2; ++i) {
    osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
    osg::ref_ptr<osgGA::OrbitManipulator> camera = new osgGA::OrbitManipulator;
    camera->setHomePosition({0, -1000, 300}, {0, 0, 0}, {0, 0, 1});
    camera->setTransformation({500, 0, 0}, {500, 100, 0}, {0, 0, 1});
    // False keeps the view from sending the camera home when it is attached. The camera thus
    // starts with its centre at (500, 100, 0), and only the command can bring it to the origin.
    view->setCameraManipulator(camera, false);
    viewer->addView(view);
  }
  characters::Stage::registerViewer(viewer.get());
  Figura::SharedStateAccess::setCameraTraceMatrix(osg::Matrixd::translate(5, 0, 0));
  EXPECT_TRUE(runWith([&](Taskora::TaskCommand* c) { return figura.CameraHomePosition(c); }));
  for (unsigned i = 0; i < viewer->getNumViews(); ++i) {
    auto* camera =
        static_cast<osgGA::OrbitManipulator*>(viewer->getView(i)->getCameraManipulator());
    EXPECT_EQ(camera->getCenter(), osg::Vec3d(0, 0, 0)) << i;
  }
  EXPECT_TRUE(state().getCameraTraceMatrix().isIdentity());
}

TEST_F(CharacterCommands, RemovingTheTracedActorStopsTheTraceMovement) {
  ASSERT_TRUE(build(7, "Anna"));
  // The trace is tied to an actor by the text of its id, so it has to match the actor removed
  // below.
  Figura::SharedStateAccess::setCameraTraceIdStr("7");
  Figura::SharedStateAccess::setCameraTraceMatrix(osg::Matrixd::translate(5, 0, 0));
  ASSERT_TRUE(remove(1, 7));
  EXPECT_TRUE(state().getCameraTraceMatrix().isIdentity());
}

TEST_F(CharacterCommands, AResetForgetsEveryCharacter) {
  ASSERT_TRUE(build(7, "Anna"));
  ASSERT_TRUE(build(8, "Ben"));
  EXPECT_TRUE(
      runWith([&](Taskora::TaskCommand* c) { return manager().ResetCharacterizationManager(c); }));
  EXPECT_TRUE(actors().empty());
  EXPECT_EQ(stage_.characters().getNumChildren(), 0u);
  // The same id can be built again after the reset, and the scene then holds just the new
  // character.
  ASSERT_TRUE(build(7, "Anna"));
  EXPECT_EQ(stage_.characters().getNumChildren(), 1u);
}

// Ids arrive signed for the build and the props and unsigned for renaming and removal; an id at
// or above 2^31 names one actor all the same, whose frames are read under the same id.
TEST_F(CharacterCommands, IdsOfEverySizeNameTheSameActor) {
  // The values lie on both sides of 2^31. As a signed int, 4000000000 becomes -294967296 and the
  // largest value becomes -1, yet both must lead back to the same actor.
  for (const unsigned id :
       {7u, 2147483647u, 2147483648u, 4000000000u, std::numeric_limits<unsigned>::max()}) {
    // The entry's key is the unsigned decimal text, for example "4000000000" and never
    // "-294967296".
    const std::string text = std::to_string(id);
    ASSERT_TRUE(build(static_cast<int>(id), "Anna")) << id;
    ASSERT_TRUE(build(8, "Ben"));
    ASSERT_EQ(actors().count(text), 1u) << id;
    EXPECT_TRUE(rename(id, "Anne")) << id;
    EXPECT_EQ(actors().at(text).labelText->getText().createUTF8EncodedString(), "Anne") << id;
    // Frames are written under the unsigned id although the build got a signed one. The hips reach
    // (40, 0, 95) only if both mean the same actor.
    characters::writeFrame(id, characters::restFrame(ckJointCount(), {40, 95, 0}));
    stage_.update();
    EXPECT_EQ(bone(text, "Hips")->getMatrix().getTrans(), osg::Vec3d(40, 0, 95)) << id;
    EXPECT_TRUE(remove(1, id)) << id;
    EXPECT_EQ(actors().count(text), 0u) << id;
    ASSERT_TRUE(remove(0, 0));
  }
}

}  // namespace
