// Reading an actor's BVH hierarchy text into a motion skeleton.
#include <gtest/gtest.h>
#include <osg/Group>

#include <string>
#include <vector>

#include "animora/animation.h"
#include "animora/skeleton.h"
#include "bvh_hierarchy.h"
#include "common/bvh_text/malformed_hierarchies.h"
#include "readora/reader_writer_bvh.h"
#include "view3d/support/bvh_text.h"

namespace {

using bvhtext::TextJoint;

// Every bone below a node in traversal order (each before its children).
void collectBones(osg::Node* node, std::vector<Animora::Bone*>& bones) {
  // A node that is not a bone is left out, but its children are still visited, so the walk can
  // start at the group above the skeleton.
  if (auto* bone = dynamic_cast<Animora::Bone*>(node)) bones.push_back(bone);
  if (osg::Group* group = node->asGroup()) {
    for (unsigned i = 0; i < group->getNumChildren(); ++i) collectBones(group->getChild(i), bones);
  }
}

// The outcome of one read. It holds the references that keep the node tree and animation alive, so
// raw bone pointers collected from it are good only while it exists.
struct Read {
  bool ok = false;
  osg::ref_ptr<osg::Node> node;
  osg::ref_ptr<Animora::Animation> animation;
};

Read read(const std::string& text, const std::string& name = "7", bool prefix = true) {
  Read result;
  osg::Node* node = reinterpret_cast<osg::Node*>(0x1);  // must be overwritten either way
  Animora::Animation* animation = reinterpret_cast<Animora::Animation*>(0x1);
  result.ok = Readora::ReaderWriterBVH::readBVHNode(text, nullptr, node, animation, name, prefix);
  // Taking the reference touches a non-null object, so the 0x1 placeholder must be gone by now. A
  // refused read has to leave null here, which the reference pointer accepts.
  result.node = node;
  result.animation = animation;
  return result;
}

class ReadoraOrders : public ::testing::TestWithParam<int> {};

// The names, order and offsets of the header, in all six rotation orders and both formats.
TEST_P(ReadoraOrders, EveryJointIsABoneNamedWithTheIdAtItsOffsetTurnedToZUp) {
  for (const bool displacement : {true, false}) {
    SCOPED_TRACE(displacement ? "with displacement" : "without displacement");
    const std::string text = bvhtext::ckHierarchy(GetParam(), displacement);
    const Read result = read(text);
    // Fatal on failure, because the lines below dereference the node.
    ASSERT_TRUE(result.ok);
    osg::Group* group = result.node->asGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), "7");
    ASSERT_GT(group->getNumChildren(), 0u);
    ASSERT_NE(dynamic_cast<Animora::Skeleton*>(group->getChild(0)), nullptr);
    ASSERT_TRUE(result.animation);
    EXPECT_EQ(result.animation->getId(), "7");
    EXPECT_EQ(result.animation->getActorKey(), 7u);

    const std::vector<TextJoint> joints = bvhtext::scanJoints(text);
    std::vector<Animora::Bone*> bones;
    collectBones(group, bones);
    // Also fatal, since the loop walks both lists by one index. That pairing works because the
    // bones come parent first, in the order the text declares the joints.
    ASSERT_EQ(bones.size(), joints.size());  // one bone per joint and per end site
    std::size_t jointCount = 0;
    for (std::size_t i = 0; i < joints.size(); ++i) {
      const TextJoint& joint = joints[i];
      // A joint Hips read under the name 7 becomes "7#Hips", and an end site has "End" added to
      // its scanned name.
      const std::string expected = "7#" + joint.name + (joint.endSite ? "End" : "");
      EXPECT_EQ(bones[i]->getName(), expected);
      // The text has y up and the scene z up, so (x, y, z) becomes (x, -z, y): an offset of (1, 2,
      // 3) is expected at (1, -3, 2).
      const osg::Vec3d turned(joint.offset.x(), -joint.offset.z(), joint.offset.y());
      // The skeleton-space matrix and the bone's own matrix are both held to the same single
      // offset, so after reading neither may contain the sum of the parents' offsets. The summed
      // places show only in the inverse bind matrices, tested further down.
      const osg::Vec3d inSkeleton = bones[i]->getMatrixInSkeletonSpace().getTrans();
      EXPECT_NEAR((inSkeleton - turned).length(), 0.0, 1e-9) << expected;
      EXPECT_NEAR((bones[i]->getMatrix().getTrans() - turned).length(), 0.0, 1e-9) << expected;
      if (!joint.endSite) ++jointCount;
    }
    // End sites have bones but are not joints, so the animation's count is lower than the number
    // of bones.
    EXPECT_EQ(jointCount, 59u);
    EXPECT_EQ(result.animation->getJointCount(), 59u);
  }
}

// The upper end of Range is exclusive, so the parameter runs from 0 to 5.
INSTANTIATE_TEST_SUITE_P(AllRotationOrders, ReadoraOrders, ::testing::Range(0, 6));

TEST(Readora, NamesWithoutThePrefixWhenNotAskedFor) {
  const Read result = read(bvhtext::ckHierarchy(1, true), "3", false);
  ASSERT_TRUE(result.ok);
  std::vector<Animora::Bone*> bones;
  collectBones(result.node.get(), bones);
  ASSERT_FALSE(bones.empty());
  // The root comes first in the traversal. With the prefix it would be "3#Hips".
  EXPECT_EQ(bones.front()->getName(), "Hips");
}

TEST(Readora, InverseBindMatricesUndoTheAccumulatedOffsets) {
  const Read result = read(
      "HIERARCHY ROOT A { OFFSET 1 2 3 CHANNELS 6 Xposition Yposition Zposition Zrotation "
      "Xrotation Yrotation JOINT B { OFFSET 0 10 0 CHANNELS 3 Zrotation Xrotation Yrotation "
      "End Site { OFFSET 0 0 5 } } }");
  ASSERT_TRUE(result.ok);
  std::vector<Animora::Bone*> bones;
  collectBones(result.node.get(), bones);
  // Two joints and one end site, in the order A, B, end, which the places below rely on.
  ASSERT_EQ(bones.size(), 3u);
  // B sits at (1, 2, 3) + (0, 10, 0) in the text, (1, -3, 12) in the scene; its end 5 further
  // along the text's z, the scene's -y.
  const osg::Vec3d places[] = {{1, -3, 2}, {1, -3, 12}, {1, -8, 12}};
  for (int i = 0; i < 3; ++i) {
    // OSG multiplies a row vector from the left. Each inverse bind matrix must carry its bone's
    // summed place back to the origin: for the end site, (1, -8, 12) is moved by (-1, 8, -12).
    const osg::Vec3d undone = places[i] * bones[i]->getInvBindMatrixInSkeletonSpace();
    EXPECT_NEAR(undone.length(), 0.0, 1e-12) << bones[i]->getName();
  }
}

TEST(Readora, WhatFollowsMotionIsNotRead) {
  const std::string joint =
      "HIERARCHY ROOT A { OFFSET 0 0 0 CHANNELS 3 Xrotation Yrotation Zrotation }";
  // The motion part may be missing altogether, which also makes this the baseline for the two
  // reads below.
  EXPECT_TRUE(read(joint).ok);
  EXPECT_TRUE(read(joint + "\nMOTION\nFrames: 1\nFrame Time: 0.01\n0 0 0\n").ok);
  // Unbalanced braces and a second ROOT would spoil the hierarchy if parsing went on past the
  // MOTION keyword.
  EXPECT_TRUE(read(joint + "\nMOTION ROOT { } } garbage").ok);
}

// Texts that are not a hierarchy, or whose joints a skeleton cannot take, give false, no node and
// no animation.
TEST(Readora, MalformedTextsAreRefused) {
  std::vector<bvhtexts::MalformedText> cases = bvhtexts::malformedHierarchies();
  // Well-formed BVH, but no skeleton's joints.
  cases.push_back({"four channels",
                   "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 4 Xrotation Yrotation Zrotation "
                   "Xposition }"});
  cases.push_back(
      {"axis twice", "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 3 Xrotation Yrotation Xrotation }"});
  // The channel count is the same as in an accepted joint, so it is the kind of channel that must
  // be checked here.
  cases.push_back({"three positions",
                   "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 3 Xposition Yposition Zposition }"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Readora::BvhJoint> joints;
    // The parser reports a problem as a non-empty message and must hand back no joints, even if
    // some were read before the fault. The same text then goes through the full reader.
    EXPECT_NE(Readora::parseBvhHierarchy(c.text, joints), "");
    EXPECT_TRUE(joints.empty());
    const Read result = read(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.node);
    EXPECT_FALSE(result.animation);
  }
}

TEST(Readora, NestingIsBounded) {
  std::string deep = "HIERARCHY ROOT J0 { OFFSET 0 1 0 CHANNELS 3 Xrotation Yrotation Zrotation ";
  // J0 is already open, so counting from 1 up to and including the limit nests one joint more than
  // kMaxJointDepth. With a limit of 3 that would be J0 to J3, four joints.
  for (int i = 1; i <= Readora::kMaxJointDepth; ++i) {
    deep += "JOINT J" + std::to_string(i) +
            " { OFFSET 0 1 0 CHANNELS 3 Xrotation Yrotation "
            "Zrotation ";
  }
  // One brace for each open joint keeps the text balanced, so that the depth is what gets it
  // refused and not a missing brace.
  deep += std::string(Readora::kMaxJointDepth + 1, '}');
  EXPECT_FALSE(read(deep).ok);
}

}  // namespace
