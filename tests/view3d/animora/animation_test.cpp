// The animation's contact markers, the hand-over of a pose between bones, and the manager that
// plays the animations.
#include <gtest/gtest.h>
#include <osg/Material>
#include <osg/Switch>

#include <string>
#include <vector>

#include "animora/skeleton.h"
#include "animora/update_bone.h"
#include "framewell/actor_frame_manager.h"
#include "posing_support.h"

namespace {

using posing::Character;

// A small skeleton: a root with two chains, so that markers and poses are easy to name.
const char* const kHierarchy =
    "HIERARCHY\nROOT Hips\n{\nOFFSET 0 90 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation "
    "Xrotation Yrotation\nJOINT Spine\n{\nOFFSET 0 10 0\nCHANNELS 3 Zrotation Xrotation "
    "Yrotation\nJOINT Head\n{\nOFFSET 0 20 0\nCHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n"
    "{\nOFFSET 0 15 0\n}\n}\n}\nJOINT LeftUpLeg\n{\nOFFSET 10 -5 0\nCHANNELS 3 Zrotation "
    "Xrotation Yrotation\nEnd Site\n{\nOFFSET 0 -40 0\n}\n}\n}\nMOTION\n";
const std::vector<std::string> kJoints = {"Hips", "Spine", "Head", "LeftUpLeg"};

// The bone of a joint, by its name without the prefix.
Animora::Bone* boneOf(osg::Node* node, const std::string& joint) {
  if (auto* bone = dynamic_cast<Animora::Bone*>(node)) {
    const std::string& name = bone->getName();
    if (name.substr(name.find('#') + 1) == joint) return bone;
  }
  if (osg::Group* group = node->asGroup()) {
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
      if (Animora::Bone* found = boneOf(group->getChild(i), joint)) return found;
    }
  }
  return nullptr;
}

osg::Switch* markerOf(osg::Node* root, const std::string& joint) {
  Animora::Bone* bone = boneOf(root, joint);
  if (bone == nullptr) return nullptr;
  for (unsigned i = 0; i < bone->getNumChildren(); ++i) {
    auto* marker = dynamic_cast<osg::Switch*>(bone->getChild(i));
    if (marker != nullptr && marker->getName() == "ContactMarker") return marker;
  }
  return nullptr;
}

osg::Vec4 markerColor(osg::Switch* marker) {
  const auto* material = dynamic_cast<const osg::Material*>(
      marker->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
  return material != nullptr ? material->getDiffuse(osg::Material::FRONT) : osg::Vec4();
}

std::vector<bool> shownMarkers(osg::Node* root) {
  std::vector<bool> shown;
  for (const std::string& joint : kJoints) shown.push_back(markerOf(root, joint)->getValue(0));
  return shown;
}

// A frame with displacement that turns every joint by the same angles.
std::vector<float> frameTurnedBy(float angle) {
  std::vector<float> values;
  const float positions[4][3] = {{5, 90, 0}, {0, 10, 0}, {0, 20, 0}, {10, -5, 0}};
  for (const auto& position : positions) {
    values.insert(values.end(), position, position + 3);
    values.insert(values.end(), {angle, angle / 2, -angle});
  }
  return values;
}

class Animation : public ::testing::Test {
 protected:
  void SetUp() override { character_ = posing::makeCharacter(kHierarchy, kActor); }
  void TearDown() override { Framewell::ActorFrameManager::ReleasIns(); }

  static constexpr unsigned kActor = 9;
  Character character_;
};

TEST_F(Animation, MarkersFollowTheLatestFlags) {
  osg::Node* root = character_.root.get();
  for (const std::string& joint : kJoints) ASSERT_NE(markerOf(root, joint), nullptr) << joint;
  // No flags yet: every marker hidden.
  posing::updateScene(root);
  EXPECT_EQ(shownMarkers(root), std::vector<bool>({false, false, false, false}));
  const struct {
    const char* what;
    std::vector<int> flags;
    std::vector<bool> shown;
  } cases[] = {
      {"one per joint", {1, 0, 1, 0}, {true, false, true, false}},
      {"fewer than joints", {0, 1}, {false, true, false, false}},
      {"more than joints, extras ignored",
       {0, 0, 0, 1, 1, 1, 1, 1, 1},
       {false, false, false, true}},
      {"none in contact", {0, 0, 0, 0}, {false, false, false, false}},
      {"any non-zero value", {2, -1, 0, 0}, {true, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    posing::writeFlags(kActor, c.flags);
    posing::updateScene(root);
    EXPECT_EQ(shownMarkers(root), c.shown);
  }
  // Flags made unreadable hide every marker.
  posing::writeFlags(kActor, {1, 1, 1, 1});
  posing::updateScene(root);
  ASSERT_TRUE(markerOf(root, "Head")->getValue(0));
  Framewell::ActorFrameManager::Ins()->DelActorBuffer(kActor);
  posing::updateScene(root);
  EXPECT_EQ(shownMarkers(root), std::vector<bool>({false, false, false, false}));
}

TEST_F(Animation, ChangeJointContactColorRecoloursThatJointOnly) {
  osg::Node* root = character_.root.get();
  for (const std::string& joint : kJoints) {
    EXPECT_EQ(markerColor(markerOf(root, joint)), osg::Vec4(1, 0, 0, 1)) << joint;
  }
  EXPECT_TRUE(character_.animation->ChangeJointContactColor("Head", osg::Vec4f(0, 1, 0.5f, 1)));
  EXPECT_EQ(markerColor(markerOf(root, "Head")), osg::Vec4(0, 1, 0.5f, 1));
  EXPECT_EQ(markerColor(markerOf(root, "Spine")), osg::Vec4(1, 0, 0, 1));
  // Names are the joints' own: neither the prefixed bone name nor an unknown joint matches.
  EXPECT_FALSE(character_.animation->ChangeJointContactColor("9#Spine", osg::Vec4f(0, 0, 1, 1)));
  EXPECT_FALSE(character_.animation->ChangeJointContactColor("Tail", osg::Vec4f(0, 0, 1, 1)));
  EXPECT_EQ(markerColor(markerOf(root, "Spine")), osg::Vec4(1, 0, 0, 1));
}

TEST_F(Animation, ApplyOtherMatrixStartsABoneInAnotherBonesPose) {
  posing::writeFrame(kActor, frameTurnedBy(40));
  posing::updateScene(character_.root.get());
  const Character rebuilt = posing::makeCharacter(kHierarchy, kActor + 1);  // no frames
  auto* oldHips = dynamic_cast<Animora::UpdateBone*>(
      boneOf(character_.root.get(), "Hips")->getUpdateCallback());
  auto* newHips =
      dynamic_cast<Animora::UpdateBone*>(boneOf(rebuilt.root.get(), "Hips")->getUpdateCallback());
  ASSERT_NE(oldHips, nullptr);
  ASSERT_NE(newHips, nullptr);
  newHips->ApplyOtherMatrix(*oldHips);
  EXPECT_EQ(newHips->getLocalMatrix(), oldHips->getLocalMatrix());
  posing::updateScene(rebuilt.root.get());
  EXPECT_EQ(boneOf(rebuilt.root.get(), "Hips")->getMatrix(),
            boneOf(character_.root.get(), "Hips")->getMatrix());
  EXPECT_EQ(boneOf(rebuilt.root.get(), "Hips")->getMatrixInSkeletonSpace(),
            boneOf(character_.root.get(), "Hips")->getMatrixInSkeletonSpace());
}

TEST_F(Animation, OnlyPlayingAnimationsWithTheirFrameDataFlagPose) {
  Animora::BasicAnimationManager& manager = *character_.manager;
  Animora::Animation* animation = character_.animation.get();
  osg::Node* root = character_.root.get();
  const auto hipsMatrix = [&] { return boneOf(root, "Hips")->getMatrix(); };

  posing::writeFrame(kActor, frameTurnedBy(10));
  posing::updateScene(root);
  const osg::Matrixd at10 = hipsMatrix();

  EXPECT_TRUE(manager.stopAnimation(animation));
  EXPECT_FALSE(manager.isPlaying(animation));
  posing::writeFrame(kActor, frameTurnedBy(20));
  posing::updateScene(root);
  EXPECT_EQ(hipsMatrix(), at10);

  manager.playAll();
  posing::updateScene(root);
  const osg::Matrixd at20 = hipsMatrix();
  EXPECT_NE(at20, at10);

  animation->removeAnimationFrameDataFlag();
  posing::writeFrame(kActor, frameTurnedBy(30));
  posing::updateScene(root);
  EXPECT_EQ(hipsMatrix(), at20);

  EXPECT_TRUE(manager.unregisterAnimation(animation));
  EXPECT_FALSE(manager.isRegistered(animation));
  EXPECT_FALSE(manager.unregisterAnimation(animation));
}

TEST(AnimationManager, RegistersOnceAndRefusesWhatItDoesNotHold) {
  osg::ref_ptr<Animora::BasicAnimationManager> manager = new Animora::BasicAnimationManager;
  osg::ref_ptr<Animora::Animation> first = new Animora::Animation;
  osg::ref_ptr<Animora::Animation> second = new Animora::Animation;
  EXPECT_FALSE(manager->registerAnimation(nullptr));
  EXPECT_FALSE(manager->stopAnimation(nullptr));
  EXPECT_FALSE(manager->playAnimation(first.get()));
  EXPECT_TRUE(manager->registerAnimation(first.get()));
  EXPECT_FALSE(manager->isPlaying(first.get()));
  EXPECT_TRUE(manager->registerAnimation(first.get(), true));
  EXPECT_EQ(manager->getAnimationCount(), 1u);
  EXPECT_TRUE(manager->isPlaying(first.get()));
  EXPECT_TRUE(manager->registerAnimation(second.get(), false));
  manager->stopAll();
  EXPECT_FALSE(manager->isPlaying(first.get()));
  EXPECT_TRUE(manager->playAnimation(second.get()));
  EXPECT_TRUE(manager->isPlaying(second.get()));
  EXPECT_FALSE(manager->isPlaying(first.get()));
  // The manager keeps what it plays alive.
  osg::observer_ptr<Animora::Animation> watched = second.get();
  second = nullptr;
  EXPECT_TRUE(watched.valid());
  EXPECT_TRUE(manager->unregisterAnimation(watched.get()));
  EXPECT_FALSE(watched.valid());
}

TEST(AnimationId, IsTheActorsKeyWhenItIsADecimalNumber) {
  const struct {
    const char* id;
    unsigned key;
  } cases[] = {{"0", 0},  {"12", 12},       {"4294967295", 4294967295u},
               {"", 0},   {"abc", 0},       {"12abc", 0},
               {"-1", 0}, {"4294967296", 0}};
  for (const auto& c : cases) {
    osg::ref_ptr<Animora::Animation> animation = new Animora::Animation;
    animation->setId(c.id);
    EXPECT_EQ(animation->getActorKey(), c.key) << c.id;
    EXPECT_EQ(animation->getId(), c.id);
  }
}

}  // namespace
