// Posing a character from the actor's frames in the shared buffers, checked against Assimp's
// reading of a BVH file made of the same header and frame.
#include <gtest/gtest.h>
#include <osg/Switch>

#include <string>
#include <vector>

#include "framewell/actor_frame_manager.h"
#include "posing_support.h"

namespace {

using posing::Character;

constexpr double kToleranceCm = 0.01;

// The values of one frame for a header: every joint's positions (with displacement) near its
// offset, and angles over the whole circle.
std::vector<float> handMadeFrame(const std::string& hierarchy, bool displacement, unsigned seed) {
  posing::Values random(seed);
  std::vector<float> values;
  bool root = true;
  for (const posing::TextJoint& joint : posing::scanJoints(hierarchy)) {
    if (joint.endSite) continue;
    if (root || displacement) {
      for (int axis = 0; axis < 3; ++axis) {
        values.push_back(static_cast<float>(joint.offset[axis]) + random.next(-20, 20));
      }
    }
    for (int angle = 0; angle < 3; ++angle) values.push_back(random.next(-179, 179));
    root = false;
  }
  return values;
}

// Every joint the character posed is where Assimp puts it, and its skeleton-space matrix holds
// the same place (the skeleton stands at the scene's origin).
void expectPosedAsAssimp(const Character& character, const std::string& hierarchy,
                         const std::vector<float>& frame) {
  const auto expected = posing::assimpPositions(hierarchy, frame);
  const auto world = posing::boneWorldPositions(character.root.get());
  const auto inSkeleton = posing::boneSkeletonPositions(character.root.get());
  int compared = 0;
  for (const posing::TextJoint& joint : posing::scanJoints(hierarchy)) {
    if (joint.endSite) continue;
    ASSERT_EQ(expected.count(joint.name), 1u) << joint.name;
    ASSERT_EQ(world.count(joint.name), 1u) << joint.name;
    EXPECT_LT((world.at(joint.name) - expected.at(joint.name)).length(), kToleranceCm)
        << joint.name;
    EXPECT_LT((inSkeleton.at(joint.name) - world.at(joint.name)).length(), 1e-6) << joint.name;
    ++compared;
  }
  EXPECT_EQ(compared, 59);
}

struct Format {
  int order;
  bool displacement;
};

std::string formatName(const ::testing::TestParamInfo<Format>& info) {
  return "Order" + std::to_string(info.param.order) +
         (info.param.displacement ? "WithDisplacement" : "WithoutDisplacement");
}

std::vector<Format> allFormats() {
  std::vector<Format> formats;
  for (int order = 0; order < 6; ++order) {
    formats.push_back({order, true});
    formats.push_back({order, false});
  }
  return formats;
}

class HandMadeFrames : public ::testing::TestWithParam<Format> {
 protected:
  void TearDown() override { Framewell::ActorFrameManager::ReleasIns(); }
};

TEST_P(HandMadeFrames, PoseEveryJointWhereAssimpDoes) {
  const Format format = GetParam();
  const std::string hierarchy = posing::ckHierarchy(format.order, format.displacement);
  const Character character = posing::makeCharacter(hierarchy, 11);
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::vector<float> frame = handMadeFrame(hierarchy, format.displacement, seed);
    ASSERT_EQ(frame.size(), format.displacement ? 59u * 6 : 59u * 3 + 3);
    posing::writeFrame(11, frame);
    posing::updateScene(character.root.get());
    expectPosedAsAssimp(character, hierarchy, frame);
  }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, HandMadeFrames, ::testing::ValuesIn(allFormats()), formatName);

class Posing : public ::testing::Test {
 protected:
  void SetUp() override {
    hierarchy_ = posing::ckHierarchy(1, true);
    character_ = posing::makeCharacter(hierarchy_, kActor);
  }
  void TearDown() override { Framewell::ActorFrameManager::ReleasIns(); }

  static constexpr unsigned kActor = 5;
  std::string hierarchy_;
  Character character_;
};

// The layout follows from the count alone; any other count leaves the pose as it was.
TEST_F(Posing, AFrameOfAWrongCountIsSkipped) {
  const std::vector<float> good = handMadeFrame(hierarchy_, true, 7);
  posing::writeFrame(kActor, good);
  posing::updateScene(character_.root.get());
  const auto posed = posing::boneWorldPositions(character_.root.get());
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, std::size_t{59 * 3}, std::size_t{59 * 3 + 4},
        std::size_t{59 * 6 - 1}, std::size_t{59 * 6 + 1}, std::size_t{59 * 6 + 6}}) {
    SCOPED_TRACE(count);
    posing::writeFrame(kActor, std::vector<float>(count, 45.0f));
    posing::updateScene(character_.root.get());
    EXPECT_EQ(posing::boneWorldPositions(character_.root.get()), posed);
  }
}

TEST_F(Posing, TheSkeletonSwitchTurnsOnWithTheFirstFrame) {
  osg::ref_ptr<osg::Switch> attach = new osg::Switch;
  attach->addChild(character_.skeletonGroup, false);
  character_.root->replaceChild(character_.skeletonGroup, attach);
  character_.animation->setAttachNodePtr(attach);
  posing::updateScene(character_.root.get());
  EXPECT_FALSE(attach->getValue(0));  // no frame yet
  posing::writeFrame(kActor, std::vector<float>(10, 0.0f));
  posing::updateScene(character_.root.get());
  EXPECT_FALSE(attach->getValue(0));  // a frame that cannot be posed
  posing::writeFrame(kActor, handMadeFrame(hierarchy_, true, 1));
  posing::updateScene(character_.root.get());
  EXPECT_TRUE(attach->getValue(0));
}

TEST_F(Posing, UntilTheFirstFrameBonesStandAtTheirOffsets) {
  posing::updateScene(character_.root.get());
  const auto world = posing::boneWorldPositions(character_.root.get());
  osg::Vec3d hips;
  for (const posing::TextJoint& joint : posing::scanJoints(hierarchy_)) {
    if (joint.name == "Hips")
      hips = osg::Vec3d(joint.offset.x(), -joint.offset.z(), joint.offset.y());
  }
  EXPECT_LT((world.at("Hips") - hips).length(), 1e-9);
  // Skeleton space now holds the accumulated place, no longer the offset from the parent.
  EXPECT_LT((posing::boneSkeletonPositions(character_.root.get()).at("Spine") - world.at("Spine"))
                .length(),
            1e-9);
}

}  // namespace
