// The actors' update callbacks: the centre-of-mass marker, the stick-contact markers, the name
// label and the camera's trace, each on small hand-made nodes fed through the frame buffers.
#include <gtest/gtest.h>
#include <osg/Material>
#include <osg/ShapeDrawable>

#include "figura/actor_update_callbacks.h"
#include "framewell/actor_frame_manager.h"
#include "readora/reader_writer_bvh.h"
#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"
#include "support/stage.h"

namespace {

using characters::Stage;
using FiguraCommonDef::CharacterizationBuilding;
using FiguraCommonDef::CharacterizationReady;

// Must stay the number behind the "7" given to the callbacks and the "7#" before bone names: the
// buffers are keyed by the number, the callbacks by the text.
constexpr int kActor = 7;

ViewraState::ViewraStateManager& state() { return *ViewraState::ViewraStateManager::instance(); }

// The view's own centre-of-mass switch: a sphere transform and a disc transform, both off.
osg::ref_ptr<osg::Switch> gravityMarker() {
  osg::ref_ptr<osg::Switch> markers = new osg::Switch;
  // Added switched off, so a test that finds a child on knows that an update turned it on.
  markers->addChild(new osg::MatrixTransform, false);
  markers->addChild(new osg::MatrixTransform, false);
  return markers;
}

osg::Vec3d translationOf(osg::Node* node) {
  // The cast is unchecked: the node must be a MatrixTransform.
  return static_cast<osg::MatrixTransform*>(node)->getMatrix().getTrans();
}

void expectNear(const osg::Vec3d& actual, const osg::Vec3d& expected, const char* what) {
  // The buffers hold floats and the expectations are doubles: 0.1f scaled by 100 is not exactly
  // 10, and the tolerance takes up the difference.
  EXPECT_NEAR(actual.x(), expected.x(), 1e-4) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-4) << what;
  EXPECT_NEAR(actual.z(), expected.z(), 1e-4) << what;
}

osg::Vec4f markerColor(osg::Switch& markers, unsigned i) {
  // Relies on the layout of a contact marker: a group whose first child carries the material in
  // its own state set. If the callback builds its markers differently, this chain has to follow.
  osg::Node* sphere = static_cast<osg::Group*>(markers.getChild(i))->getChild(0);
  auto* material = dynamic_cast<osg::Material*>(
      sphere->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
  return material->getDiffuse(osg::Material::FRONT);
}

// Each test gets its own Stage, constructed before SetUp and destroyed after TearDown, so buffers
// and registries do not carry over from one test to the next.
class UpdateCallbacks : public ::testing::Test {
 protected:
  Stage stage_;
};

// Where a change is expected, the switch starts in the opposite state, so a callback that does
// nothing fails the row. The two building rows are set up so that a ready scene would change them:
// data would show the hidden marker, and missing data would hide the shown one.
TEST_F(UpdateCallbacks, CentreOfMassFollowsTheDataWhileShownAndReady) {
  const struct {
    const char* name;
    bool show;
    FiguraCommonDef::ECharacterizaionState characters;
    bool written;
    bool shownBefore;
    bool shownAfter;
  } cases[] = {
      {"shown and ready, with data", true, CharacterizationReady, true, false, true},
      {"display off hides while data arrives", false, CharacterizationReady, true, true, false},
      {"no data hides", true, CharacterizationReady, false, true, false},
      {"while building nothing changes (hidden)", true, CharacterizationBuilding, true, false,
       false},
      {"while building nothing changes (shown)", true, CharacterizationBuilding, false, true, true},
  };
  for (const auto& c : cases) {
    // It registers over the fixture's stage_, and its destructor clears the registry and the
    // singletons at the end of each row, so nothing here may count on stage_ still being
    // registered.
    Stage stage;  // fresh buffers and registry
    osg::ref_ptr<osg::Switch> markers = gravityMarker();
    if (c.shownBefore) markers->setAllChildrenOn();
    markers->setUpdateCallback(new Figura::GravityUpdateCallback(markers.get(), "7"));
    stage.characters().addChild(markers);
    Stage::setCenterOfMassShow(c.show);
    Figura::SharedStateAccess::setCharacterizationState(c.characters);
    if (c.written) characters::writeGravity(kActor, {10, 90, -5});
    stage.update();
    EXPECT_EQ(markers->getValue(0), c.shownAfter) << c.name;
    EXPECT_EQ(markers->getValue(1), c.shownAfter) << c.name;
  }
}

// A Y-up point (x, y, z) becomes (x, -z, y): (10, 90, -5) gives the sphere (10, 5, 90). The disc
// takes the same x and y with z = 0. The switch and the building state are not set first, so this
// part relies on the values of a freshly created registry.
TEST_F(UpdateCallbacks, CentreOfMassIsTurnedToZUpWithTheDiscOnTheGround) {
  osg::ref_ptr<osg::Switch> markers = gravityMarker();
  markers->setUpdateCallback(new Figura::GravityUpdateCallback(markers.get(), "7"));
  stage_.characters().addChild(markers);
  characters::writeGravity(kActor, {10, 90, -5});
  stage_.update();
  expectNear(translationOf(markers->getChild(0)), {10, 5, 90}, "sphere");
  expectNear(translationOf(markers->getChild(1)), {10, 5, 0}, "disc");

  // Switched off and on again: the marker comes back with the next frame that has data.
  Stage::setCenterOfMassShow(false);
  stage_.update();
  EXPECT_FALSE(markers->getValue(0));
  Stage::setCenterOfMassShow(true);
  // Differs from the first point in every coordinate, so a marker that is merely shown again at
  // its old place fails: (-20, 100, 30) becomes (-20, -30, 100).
  characters::writeGravity(kActor, {-20, 100, 30});
  stage_.update();
  EXPECT_TRUE(markers->getValue(0));
  expectNear(translationOf(markers->getChild(0)), {-20, -30, 100}, "sphere after");
}

class StickContacts : public UpdateCallbacks {
 protected:
  void SetUp() override {
    markers_ = new osg::Switch;
    host_ = new osg::Group;
    // The callback hangs on host_ but fills markers_, a sibling, so the node that carries it need
    // not be the switch it works on.
    host_->setUpdateCallback(new Figura::StickContactUpdateCallback(markers_.get(), "7"));
    stage_.characters().addChild(host_);
    stage_.characters().addChild(markers_);
  }
  osg::ref_ptr<osg::Switch> markers_;
  osg::ref_ptr<osg::Group> host_;
};

TEST_F(StickContacts, EachPointIsASphereInCentimetresRedWhileTouching) {
  // Metres with Y up become centimetres with Z up: (0.1, 0, 0.2) gives (10, -20, 0). Both contacts
  // lie at one point and differ only in state; 0x100 is not zero, but its low byte is, so the
  // second one does not touch.
  characters::writeContacts(kActor, {{0.1f, 0.0f, 0.2f, 1}, {0.1f, 0.0f, 0.2f, 0x100}});
  stage_.update();
  ASSERT_EQ(markers_->getNumChildren(), 2u);
  expectNear(translationOf(markers_->getChild(0)), {10, -20, 0}, "marker");
  EXPECT_EQ(markerColor(*markers_, 0), osg::Vec4f(1, 0, 0, 1)) << "state 1 touches";
  EXPECT_EQ(markerColor(*markers_, 1), osg::Vec4f(0, 0, 1, 1)) << "only the low byte counts";
  EXPECT_TRUE(markers_->getValue(0));
  EXPECT_TRUE(markers_->getValue(1));

  // The states swap places while the count stays 2, so both colours have to change on markers that
  // already exist.
  characters::writeContacts(kActor, {{0.0f, 0.5f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 1}});
  stage_.update();
  EXPECT_EQ(markerColor(*markers_, 0), osg::Vec4f(0, 0, 1, 1));
  EXPECT_EQ(markerColor(*markers_, 1), osg::Vec4f(1, 0, 0, 1));
  expectNear(translationOf(markers_->getChild(0)), {0, 0, 50}, "marker moved up");
}

TEST_F(StickContacts, MarkersAreRebuiltOnlyWhenTheCountChanges) {
  characters::writeContacts(kActor, std::vector<Commora::BVH_STICKCONTACT>(20));
  stage_.update();
  ASSERT_EQ(markers_->getNumChildren(), 20u);
  // Fewer contacts must shrink the switch to 10 children, not just hide the surplus.
  characters::writeContacts(kActor, std::vector<Commora::BVH_STICKCONTACT>(10));
  stage_.update();
  ASSERT_EQ(markers_->getNumChildren(), 10u);
  // Holding a reference keeps the old marker alive, so a rebuilt one cannot be allocated at the
  // same address and pass the comparison below.
  const osg::ref_ptr<osg::Node> first = markers_->getChild(0);
  for (int frame = 0; frame < 10; ++frame) {
    characters::writeContacts(kActor, std::vector<Commora::BVH_STICKCONTACT>(10));
    stage_.update();
  }
  EXPECT_EQ(markers_->getChild(0), first.get()) << "the same count reuses the markers";
}

// A single marker is hidden when the data goes, like any other count.
TEST_F(StickContacts, ASingleMarkerIsHiddenWhenTheDataGoes) {
  // One marker is the smallest count that can be shown; three stand for the general case. Each
  // count gets a Stage and a switch of its own.
  for (const std::size_t count : {1u, 3u}) {
    Stage stage;
    osg::ref_ptr<osg::Switch> markers = new osg::Switch;
    markers->setUpdateCallback(new Figura::StickContactUpdateCallback(markers.get(), "7"));
    stage.characters().addChild(markers);
    characters::writeContacts(kActor, std::vector<Commora::BVH_STICKCONTACT>(count));
    stage.update();
    ASSERT_EQ(markers->getNumChildren(), count);
    EXPECT_TRUE(markers->getValue(0)) << count;
    // With the actor's buffers gone, the next read finds no contacts, which is different from
    // reading an empty list.
    ASSERT_TRUE(Framewell::ActorFrameManager::Ins()->DelActorBuffer(kActor));
    stage.update();
    EXPECT_FALSE(markers->getValue(0)) << count << " marker(s) after the data went";
    // The count is the same as before, so a callback that switched markers on only when rebuilding
    // them would leave these hidden.
    characters::writeContacts(kActor, std::vector<Commora::BVH_STICKCONTACT>(count));
    stage.update();
    EXPECT_TRUE(markers->getValue(0)) << count << " marker(s) back with the data";
  }
}

// The writer decides the count: more than the first room of 100 records are all shown.
TEST_F(StickContacts, MoreThanAHundredContactsAreAllShown) {
  std::vector<Commora::BVH_STICKCONTACT> contacts(150);
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    // Contact i lies at i / 100 m, so its marker belongs at i cm: the last one, 149, at x = 149.
    // Odd indexes touch, which makes that one red.
    contacts[i].x = static_cast<float>(i) / 100.0f;
    contacts[i].state = i % 2;
  }
  characters::writeContacts(kActor, contacts);
  stage_.update();
  ASSERT_EQ(markers_->getNumChildren(), 150u);
  expectNear(translationOf(markers_->getChild(149)), {149, 0, 0}, "last marker");
  EXPECT_EQ(markerColor(*markers_, 149), osg::Vec4f(1, 0, 0, 1));
}

TEST_F(StickContacts, NothingChangesWhileACharacterIsBuilt) {
  Figura::SharedStateAccess::setCharacterizationState(CharacterizationBuilding);
  characters::writeContacts(kActor, std::vector<Commora::BVH_STICKCONTACT>(4));
  stage_.update();
  EXPECT_EQ(markers_->getNumChildren(), 0u);
  Figura::SharedStateAccess::setCharacterizationState(CharacterizationReady);
  // No new write comes before this update: the contacts written during the building stayed in the
  // buffer and are picked up once the state is ready again.
  stage_.update();
  EXPECT_EQ(markers_->getNumChildren(), 4u);
}

// ---- name label ----

struct LabelRig {
  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::MatrixTransform> label;
  osg::ref_ptr<osgText::Text3D> text;
};

// A head bone (anchor) under parentNode with a 20 x 20 x 30 box, the label under parentNode.
LabelRig labelUnder(osg::Group* parentNode) {
  LabelRig rig;
  rig.label = new osg::MatrixTransform;
  rig.text = new osgText::Text3D;
  // The label's height depends on this size: the expected offset in the test below contains half
  // of it, 6.
  rig.text->setCharacterSize(12);
  osg::ref_ptr<Animora::Bone> head = new Animora::Bone("7#Head");
  head->setMatrix(osg::Matrixd::translate(0, 0, 10));
  // Centred on z = 15 and 30 high, the box spans z from 0 to 30 in the head's own frame; the
  // head's matrix lifts that to 10 to 40 in the parent's.
  head->addChild(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 15), 20, 20, 30)));
  parentNode->addChild(head);
  parentNode->addChild(rig.label);
  // The callback is given bare pointers. The parent node keeps the head and the label alive, and
  // the returned rig holds the label and the text for the test.
  head->addUpdateCallback(
      new Figura::ActorNameUpdateCallback(head.get(), rig.label.get(), rig.text.get()));
  return rig;
}

TEST_F(UpdateCallbacks, TheLabelSitsAboveTheHeadUprightInTheSkeleton) {
  osg::ref_ptr<Animora::Skeleton> skeleton = new Animora::Skeleton;
  osg::ref_ptr<Animora::Bone> neck = new Animora::Bone("7#Neck");
  // The neck is turned a quarter turn about x in the skeleton: the label undoes that turn.
  const osg::Quat turn(osg::PI_2, osg::Vec3d(1, 0, 0));
  // OSG transforms row vectors, so the left factor acts first: the neck is turned, then raised to
  // z = 150. Only the turn has a counterpart in the expected label matrix; the height has none,
  // because the label hangs below the neck.
  neck->setMatrixInSkeletonSpace(osg::Matrixd::rotate(turn) * osg::Matrixd::translate(0, 0, 150));
  skeleton->addChild(neck);
  stage_.characters().addChild(skeleton);
  const LabelRig rig = labelUnder(neck.get());
  stage_.update();
  // The head's box in the neck's frame: z from 10 to 40, centred on x and y; h = 12.
  const osg::Matrixd expected =
      osg::Matrixd::translate(0, 0, 30 + 6 + 1) * osg::Matrixd::rotate(turn.inverse());
  const osg::Matrixd actual = rig.label->getMatrix();
  // The expected matrix moves the label up by 37, which is the box's 30, half the character size
  // and 1 more, and then applies the inverse turn. Comparing all 16 elements checks rotation and
  // position together.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.ptr()[i], expected.ptr()[i], 1e-9) << i;
}

TEST_F(UpdateCallbacks, ALabelWhoseAnchorHangsFromNoBoneStaysWhereItIs) {
  osg::ref_ptr<osg::Switch> skeletonSwitch = new osg::Switch;
  stage_.characters().addChild(skeletonSwitch);
  // The parent is a plain switch, so there is no bone whose turn could be undone. The label keeps
  // the identity matrix it was constructed with.
  const LabelRig rig = labelUnder(skeletonSwitch.get());
  stage_.update();
  EXPECT_TRUE(rig.label->getMatrix().isIdentity());
}

// ---- camera trace ----

class CameraTrace : public UpdateCallbacks {
 protected:
  // Reads the small skeleton as actor 7, puts the trace callback on a root above it and registers
  // the animation with the stage's manager. A written frame thus reaches the bones through the
  // manager, and the trace callback follows the hips. A fatal failure in SetUp keeps the test body
  // from running.
  void SetUp() override {
    joints_ = characters::smallBody();
    osg::Node* node = nullptr;
    Animora::Animation* animation = nullptr;
    ASSERT_TRUE(Readora::ReaderWriterBVH::readBVHNode(characters::hierarchyText(joints_), nullptr,
                                                      node, animation, "7", true));
    skeleton_ = node->asGroup();
    animation_ = animation;
    root_ = new osg::Group;
    root_->addChild(skeleton_);
    auto* hips = dynamic_cast<Animora::Bone*>(characters::findNamed(skeleton_.get(), "7#Hips"));
    ASSERT_NE(hips, nullptr);
    root_->addUpdateCallback(new Figura::ActorTraceUpdateCallback(hips, "7"));
    stage_.animations().registerAnimation(animation_.get(), true);
    stage_.characters().addChild(root_);
  }

  // One call is one frame and one update, so the movement a test expects is the difference between
  // the points of two successive calls. The angles are all 0, and joints_ must be the list the
  // hierarchy was written from, or the value count does not fit its channels.
  void moveTo(const osg::Vec3d& hips) {
    characters::writeFrame(kActor, characters::restFrame(joints_.size(), hips));
    stage_.update();
  }

  std::vector<characters::TextJoint> joints_;
  osg::ref_ptr<osg::Group> skeleton_;
  osg::ref_ptr<Animora::Animation> animation_;
  osg::ref_ptr<osg::Group> root_;
};

// Positions are turned to Z up: (0, 95, 0) is reported as (0, 0, 95) and (100, 95, -20) as (100,
// 20, 95). The movement is their difference, (100, 20, 0), and needs an earlier position to exist.
TEST_F(CameraTrace, TheTracedActorWritesItsHipsAndItsMovementOfEachUpdate) {
  Figura::SharedStateAccess::setCameraTraceIdStr("7");
  moveTo({0, 95, 0});  // BVH, Y up
  expectNear(state().getCurActorPosition(), {0, 0, 95}, "first position");
  EXPECT_TRUE(state().getCameraTraceMatrix().isIdentity()) << "no movement before a second update";
  moveTo({100, 95, -20});
  expectNear(state().getCurActorPosition(), {100, 20, 95}, "second position");
  expectNear(state().getCameraTraceMatrix().getTrans(), {100, 20, 0}, "movement");
  stage_.update();  // the same frame again: no movement
  expectNear(state().getCameraTraceMatrix().getTrans(), {0, 0, 0}, "standing still");
}

// The actor is traced at x = 60, left untraced at 500 and traced again at 510. Measuring from the
// last traced position would give 450, and following it silently meanwhile would give 10; the
// identity matrix rules out both. Only the next step, 510 to 520, counts as movement.
TEST_F(CameraTrace, OnlyTheTracedActorWritesAndATraceThatComesBackStartsStill) {
  Figura::SharedStateAccess::setCameraTraceIdStr("8");
  moveTo({50, 95, 0});
  expectNear(state().getCurActorPosition(), {0, 0, 0}, "another actor is traced");
  Figura::SharedStateAccess::setCameraTraceIdStr("7");
  moveTo({60, 95, 0});
  Figura::SharedStateAccess::setCameraTraceIdStr("8");
  moveTo({500, 95, 0});
  Figura::SharedStateAccess::setCameraTraceIdStr("7");
  moveTo({510, 95, 0});
  EXPECT_TRUE(state().getCameraTraceMatrix().isIdentity()) << "no jump of 450 cm";
  moveTo({520, 95, 0});
  expectNear(state().getCameraTraceMatrix().getTrans(), {10, 0, 0}, "movement");
}

}  // namespace
