// Building an actor's character from CkLib's hierarchy text with the generated avatar, and swapping
// it into the scene: what the character is made of, rebuilding an actor, labels, contact colours,
// and builds that fail.
#include <osg/Material>
#include <osgText/Text3D>

#include "framewell/actor_frame_manager.h"
#include "statura/viewra_state_manager.h"
#include "support/characters_fixture.h"
#include "view3d/support/bvh_text.h"

namespace {

using characters::CharactersFixture;

// Builds characters through the fixture, once or repeatedly under the same id, and reads the
// outcome from the manager's actor entries and from the stage's scene. Entries are keyed by the id
// as text, so what build(7) makes is found under "7". Some tests first empty or spoil the
// manager's fonts or models through a probe, to see what a build does without them. A written
// frame reaches the bones only when the stage updates, so tests that check matrices write, update
// and then read.
class ActorBuild : public CharactersFixture {};

// Works only for a bone that has a contact marker with its own state set and material. Nothing is
// checked for null here, so call it after a successful build.
osg::Vec4f contactColor(Animora::Bone* bone) {
  osg::Node* marker = characters::contactMarkerOf(bone);
  auto* material = dynamic_cast<osg::Material*>(
      marker->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
  return material->getDiffuse(osg::Material::FRONT);
}

// Whether the fitting hung a piece under the bone (a plain transform among its children).
bool hasPieces(Animora::Bone* bone) {
  for (unsigned i = 0; i < bone->getNumChildren(); ++i) {
    osg::Node* child = bone->getChild(i);
    // A bone is itself a matrix transform, so the first cast also succeeds for child bones and the
    // second has to rule them out. A bone whose children are all bones therefore counts as having
    // no piece.
    if (dynamic_cast<osg::MatrixTransform*>(child) && !dynamic_cast<Animora::Bone*>(child)) {
      return true;
    }
  }
  return false;
}

TEST_F(ActorBuild, ACharacterIsASkeletonWithItsDecorationsUnderOneRoot) {
  ASSERT_TRUE(build(7, "Anna"));
  ASSERT_EQ(actors().size(), 1u);
  const Figura::ActorEntry& entry = actors().at("7");
  EXPECT_EQ(entry.actorId, "7");
  ASSERT_EQ(stage_.characters().getNumChildren(), 1u);
  EXPECT_EQ(stage_.characters().getChild(0), entry.root.get());
  EXPECT_TRUE(stage_.animations().isPlaying(entry.animation.get()));
  EXPECT_EQ(ViewraState::ViewraStateManager::instance()->getCharacterizationState(),
            FiguraCommonDef::CharacterizationReady);

  ASSERT_EQ(entry.root->getNumChildren(), 3u);
  // The children are told apart by index alone: skeleton, gravity, contact. Adding another
  // decoration in front of one of them would shift these reads.
  auto* skeletonSwitch = dynamic_cast<osg::Switch*>(entry.root->getChild(0));
  auto* gravitySwitch = dynamic_cast<osg::Switch*>(entry.root->getChild(1));
  auto* contactSwitch = dynamic_cast<osg::Switch*>(entry.root->getChild(2));
  // A child of another type gives a null cast, which has to stop the test before the switches are
  // used.
  ASSERT_TRUE(skeletonSwitch && gravitySwitch && contactSwitch);
  EXPECT_FALSE(skeletonSwitch->getValue(0)) << "shown by the first frame";
  EXPECT_EQ(skeletonSwitch->getChild(0)->getNodeMask(), 1u);
  EXPECT_EQ(gravitySwitch->getNodeMask(), 4u);
  EXPECT_EQ(contactSwitch->getNodeMask(), 4u);
  EXPECT_EQ(gravitySwitch->getNumChildren(), 2u);
  // The callback kept in the entry as contactCallback sits on the gravity switch, with a further
  // callback nested in it, so one update of that node runs both.
  EXPECT_EQ(gravitySwitch->getUpdateCallback(), entry.contactCallback.get());
  EXPECT_NE(gravitySwitch->getUpdateCallback()->getNestedCallback(), nullptr);

  // Every bone of CkLib's skeleton is analysed, and those that the avatar dresses have pieces.
  EXPECT_EQ(entry.skeletonBones.size(), bvhtext::scanJoints(ckText()).size());
  for (const char* name : {"Hips", "Spine2", "Head", "LeftForeArm", "RightUpLeg", "RightFoot"}) {
    Animora::Bone* dressed = bone("7", name);
    // hasPieces dereferences the bone, so a missing name must end the test here.
    ASSERT_NE(dressed, nullptr) << name;
    EXPECT_TRUE(hasPieces(dressed)) << name;
  }

  // The label hangs under the neck, switched off, named after the actor.
  ASSERT_TRUE(entry.labelSwitch && entry.labelText);
  EXPECT_EQ(entry.labelSwitch->getParent(0), bone("7", "Neck"));
  EXPECT_EQ(entry.labelSwitch->getNodeMask(), 4u);
  EXPECT_FALSE(labelShown("7"));
  EXPECT_EQ(entry.labelText->getText().createUTF8EncodedString(), "Anna");
}

TEST_F(ActorBuild, BuildingAnIdAgainReplacesItsCharacterWhichStartsInTheOldPose) {
  ASSERT_TRUE(build(7, "Anna"));
  // Holding the old root and animation keeps them alive after the replacement. The new objects
  // then cannot take over their addresses, which the comparisons below rely on.
  osg::ref_ptr<osg::Group> first = root("7");
  osg::ref_ptr<Animora::Animation> firstAnimation = actors().at("7").animation;
  // The frame data has its second axis up and the scene its third, so {30, 95, 0} is read back as
  // (30, 0, 95).
  characters::writeFrame(7, characters::restFrame(ckJointCount(), {30, 95, 0}));
  stage_.update();
  const osg::Matrixd posed = pose("7", "Hips")->getLocalMatrix();
  ASSERT_EQ(posed.getTrans(), osg::Vec3d(30, 0, 95));

  // The new character has no frame of its own yet.
  Framewell::ActorFrameManager::Ins()->DelActorBuffer(7);
  // The stored frames of actor 7 were deleted just before, so the pose found after this build can
  // only have come from the replaced character.
  ASSERT_TRUE(build(7, "Anna"));
  EXPECT_EQ(actors().size(), 1u);
  ASSERT_EQ(stage_.characters().getNumChildren(), 1u);
  EXPECT_NE(stage_.characters().getChild(0), first.get());
  EXPECT_EQ(stage_.characters().getChild(0), root("7"));
  EXPECT_FALSE(stage_.animations().isRegistered(firstAnimation.get()));
  EXPECT_EQ(pose("7", "Hips")->getLocalMatrix(), posed);
  // An update without any frame must keep the inherited pose and carry it into the bone's own
  // matrix.
  stage_.update();
  EXPECT_EQ(bone("7", "Hips")->getMatrix().getTrans(), osg::Vec3d(30, 0, 95));
}

TEST_F(ActorBuild, WithoutAFontNoLabelIsBuilt) {
  Figura::CharacterizationManagerProbe::fonts(manager()).clear();
  ASSERT_TRUE(build(7, "Anna"));
  ASSERT_TRUE(build(8, "Ben"));
  EXPECT_FALSE(actors().at("7").labelSwitch);
  EXPECT_FALSE(actors().at("7").labelText);
  EXPECT_FALSE(rename(7, "Anne")) << "nothing to rename";
}

TEST_F(ActorBuild, AFontThatIsNoneStillGivesALabel) {
  // The font entry stays but holds null, unlike an empty list of fonts, which gives no label at
  // all. The update afterwards traverses the scene with such a label in it.
  Figura::CharacterizationManagerProbe::fonts(manager()).begin()->second = nullptr;
  ASSERT_TRUE(build(7, "Anna"));
  EXPECT_TRUE(actors().at("7").labelText);
  stage_.update();
}

TEST_F(ActorBuild, ASkeletonWithoutAHeadHasItsLabelUnderTheRootUnmoved) {
  const std::vector<characters::TextJoint> headless = {{"Hips", "", {0, 0, 0}},
                                                       {"Spine", "Hips", {0, 10, 0}}};
  ASSERT_TRUE(build(7, "Anna", characters::hierarchyText(headless)));
  const Figura::ActorEntry& entry = actors().at("7");
  ASSERT_TRUE(entry.labelSwitch);
  EXPECT_EQ(entry.labelSwitch->getParent(0), entry.root.get());
  // The frame is sized for the two joints of this skeleton. It lifts the hips to 95, so the
  // identity matrix below shows that the label did not follow them.
  characters::writeFrame(7, characters::restFrame(headless.size(), {0, 95, 0}));
  stage_.update();
  auto* label = static_cast<osg::MatrixTransform*>(entry.labelSwitch->getChild(0));
  EXPECT_TRUE(label->getMatrix().isIdentity());
}

TEST_F(ActorBuild, ContactColoursChosenBeforeTheBuildReachTheNewCharacter) {
  // No actor exists yet, so the colour can only be remembered and applied by the later build.
  ASSERT_TRUE(recolour("LeftHand", 0.0f, 1.0f, 0.0f));
  ASSERT_TRUE(recolour("RightFoot", 0.2f, 0.4f, 0.6f));
  ASSERT_TRUE(build(7, "Anna"));
  // Three components are given, and the alpha of the marker is 1.
  EXPECT_EQ(contactColor(bone("7", "LeftHand")), osg::Vec4f(0, 1, 0, 1));
  EXPECT_EQ(contactColor(bone("7", "RightFoot")), osg::Vec4f(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(contactColor(bone("7", "LeftFoot")), osg::Vec4f(1, 0, 0, 1)) << "default red";
}

// The command stops at a failed build; the replaced character does not stay behind without an
// entry, and the markers of the others go on following their data.
TEST_F(ActorBuild, AFailedBuildRemovesTheReplacedCharacterAndLeavesTheOthersReady) {
  const struct {
    const char* name;
    std::function<void(CharactersFixture&)> breakIt;
    std::string text;
  } cases[] = {
      {"not a hierarchy", [](CharactersFixture&) {}, "HIERARCHY\nROOT Hips\n{"},
      {"no avatar model",
       [](CharactersFixture& fixture) {
         Figura::CharacterizationManagerProbe::models(fixture.manager()).clear();
       },
       ckText()},
  };
  for (const auto& c : cases) {
    // Each pass ends by releasing the manager, so the fixture is set up again by hand. In the
    // first pass this comes on top of the framework's own call, so SetUp has to bear running
    // twice.
    SetUp();
    ASSERT_TRUE(build(7, "Anna"));
    ASSERT_TRUE(build(8, "Ben"));
    // Broken only after both builds have succeeded, so the rebuild of 7 is the one that fails.
    c.breakIt(*this);
    EXPECT_FALSE(build(7, "Anna", c.text)) << c.name;
    EXPECT_EQ(actors().count("7"), 0u) << c.name;
    ASSERT_EQ(stage_.characters().getNumChildren(), 1u) << c.name;
    EXPECT_EQ(stage_.characters().getChild(0), root("8")) << c.name;
    EXPECT_EQ(ViewraState::ViewraStateManager::instance()->getCharacterizationState(),
              FiguraCommonDef::CharacterizationReady)
        << c.name;
    // Count 0 removes every character. With the manager released after it, nothing that a case
    // broke carries over into the next.
    EXPECT_TRUE(remove(0, 0));
    Figura::CharacterizationManager::releaseIns();
  }
}

}  // namespace
