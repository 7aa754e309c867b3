// Reading an actor's BVH hierarchy text into a motion skeleton.
#include <gtest/gtest.h>
#include <osg/Group>

#include <string>
#include <vector>

#include "animora/animation.h"
#include "animora/skeleton.h"
#include "bvh_hierarchy.h"
#include "readora/reader_writer_bvh.h"
#include "view3d/support/bvh_text.h"

namespace {

using bvhtext::TextJoint;

// Every bone below a node in traversal order (each before its children).
void collectBones(osg::Node* node, std::vector<Animora::Bone*>& bones) {
  if (auto* bone = dynamic_cast<Animora::Bone*>(node)) bones.push_back(bone);
  if (osg::Group* group = node->asGroup()) {
    for (unsigned i = 0; i < group->getNumChildren(); ++i) collectBones(group->getChild(i), bones);
  }
}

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
    ASSERT_EQ(bones.size(), joints.size());  // one bone per joint and per end site
    std::size_t jointCount = 0;
    for (std::size_t i = 0; i < joints.size(); ++i) {
      const TextJoint& joint = joints[i];
      const std::string expected = "7#" + joint.name + (joint.endSite ? "End" : "");
      EXPECT_EQ(bones[i]->getName(), expected);
      const osg::Vec3d turned(joint.offset.x(), -joint.offset.z(), joint.offset.y());
      const osg::Vec3d inSkeleton = bones[i]->getMatrixInSkeletonSpace().getTrans();
      EXPECT_NEAR((inSkeleton - turned).length(), 0.0, 1e-9) << expected;
      EXPECT_NEAR((bones[i]->getMatrix().getTrans() - turned).length(), 0.0, 1e-9) << expected;
      if (!joint.endSite) ++jointCount;
    }
    EXPECT_EQ(jointCount, 59u);
    EXPECT_EQ(result.animation->getJointCount(), 59u);
  }
}

INSTANTIATE_TEST_SUITE_P(AllRotationOrders, ReadoraOrders, ::testing::Range(0, 6));

TEST(Readora, NamesWithoutThePrefixWhenNotAskedFor) {
  const Read result = read(bvhtext::ckHierarchy(1, true), "3", false);
  ASSERT_TRUE(result.ok);
  std::vector<Animora::Bone*> bones;
  collectBones(result.node.get(), bones);
  ASSERT_FALSE(bones.empty());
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
  ASSERT_EQ(bones.size(), 3u);
  // B sits at (1, 2, 3) + (0, 10, 0) in the text, (1, -3, 12) in the scene; its end 5 further
  // along the text's z, the scene's -y.
  const osg::Vec3d places[] = {{1, -3, 2}, {1, -3, 12}, {1, -8, 12}};
  for (int i = 0; i < 3; ++i) {
    const osg::Vec3d undone = places[i] * bones[i]->getInvBindMatrixInSkeletonSpace();
    EXPECT_NEAR(undone.length(), 0.0, 1e-12) << bones[i]->getName();
  }
}

TEST(Readora, WhatFollowsMotionIsNotRead) {
  const std::string joint =
      "HIERARCHY ROOT A { OFFSET 0 0 0 CHANNELS 3 Xrotation Yrotation Zrotation }";
  EXPECT_TRUE(read(joint).ok);
  EXPECT_TRUE(read(joint + "\nMOTION\nFrames: 1\nFrame Time: 0.01\n0 0 0\n").ok);
  EXPECT_TRUE(read(joint + "\nMOTION ROOT { } } garbage").ok);
}

// Texts that are not a hierarchy give false, no node and no animation.
TEST(Readora, MalformedTextsAreRefused) {
  const std::string rotations = "CHANNELS 3 Zrotation Xrotation Yrotation";
  const std::string body = "OFFSET 0 1 2 " + rotations;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"blank", " \n\t "},
      {"no HIERARCHY", "ROOT A { " + body + " }"},
      {"HIERARCHY alone", "HIERARCHY"},
      {"no ROOT", "HIERARCHY JOINT A { " + body + " }"},
      {"no name", "HIERARCHY ROOT { " + body + " }"},
      {"no opening brace", "HIERARCHY ROOT A " + body + " }"},
      {"closing brace missing", "HIERARCHY ROOT A { " + body + " JOINT B { " + body + " }"},
      {"closing brace extra", "HIERARCHY ROOT A { " + body + " } }"},
      {"second root", "HIERARCHY ROOT A { " + body + " } ROOT B { " + body + " }"},
      {"letters for a number", "HIERARCHY ROOT A { OFFSET 0 x 2 " + rotations + " }"},
      {"two points in a number", "HIERARCHY ROOT A { OFFSET 0 1.2.3 2 " + rotations + " }"},
      {"not a number", "HIERARCHY ROOT A { OFFSET 0 nan 2 " + rotations + " }"},
      {"too large", "HIERARCHY ROOT A { OFFSET 0 1e999 2 " + rotations + " }"},
      {"two offset values", "HIERARCHY ROOT A { OFFSET 0 1 " + rotations + " }"},
      {"no OFFSET", "HIERARCHY ROOT A { " + rotations + " }"},
      {"no CHANNELS", "HIERARCHY ROOT A { OFFSET 0 1 2 }"},
      {"four channels",
       "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 4 Xrotation Yrotation "
       "Zrotation Xposition }"},
      {"channel count not a number",
       "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS three Xrotation "
       "Yrotation Zrotation }"},
      {"unknown channel",
       "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 3 Xrotation Yrotation "
       "Wrotation }"},
      {"axis twice", "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 3 Xrotation Yrotation Xrotation }"},
      {"three positions",
       "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 3 Xposition Yposition "
       "Zposition }"},
      {"channels cut short", "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 6 Xposition Yposition"},
      {"End without Site", "HIERARCHY ROOT A { " + body + " End { OFFSET 0 0 1 } }"},
      {"end site without offset", "HIERARCHY ROOT A { " + body + " End Site { } }"},
      {"two end sites",
       "HIERARCHY ROOT A { " + body + " End Site { OFFSET 0 0 1 } End Site { OFFSET 0 0 1 } }"},
      {"stray word", "HIERARCHY ROOT A { " + body + " Joint B { " + body + " } }"},
      {"control character in a name", std::string("HIERARCHY ROOT A\0 { ", 20) + body + " }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Readora::BvhJoint> joints;
    EXPECT_NE(Readora::parseBvhHierarchy(c.text, joints), "");
    EXPECT_TRUE(joints.empty());
    const Read result = read(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.node);
    EXPECT_FALSE(result.animation);
  }
}

// A text cut anywhere before its root's closing brace is refused; reading stays inside the text
// (the sanitizer watches each cut, handed over as a view of exactly that many characters).
TEST(Readora, EveryCutBeforeTheLastBraceIsRefused) {
  const std::string text =
      "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 90 0\n  CHANNELS 6 Xposition Yposition Zposition "
      "Yrotation Xrotation Zrotation\n  JOINT Spine\n  {\n    OFFSET 0 10.5 0\n    CHANNELS 3 "
      "Yrotation Xrotation Zrotation\n    End Site\n    {\n      OFFSET 0 -8 19.6\n    }\n  }\n}\n";
  const std::size_t lastBrace = text.rfind('}');
  for (std::size_t length = 0; length < text.size(); ++length) {
    std::vector<char> copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    std::vector<Readora::BvhJoint> joints;
    const bool ok =
        Readora::parseBvhHierarchy(std::string_view(copy.data(), copy.size()), joints).empty();
    EXPECT_EQ(ok, length > lastBrace) << "cut at " << length;
  }
}

TEST(Readora, NestingIsBounded) {
  std::string deep = "HIERARCHY ROOT J0 { OFFSET 0 1 0 CHANNELS 3 Xrotation Yrotation Zrotation ";
  for (int i = 1; i <= Readora::kMaxJointDepth; ++i) {
    deep += "JOINT J" + std::to_string(i) +
            " { OFFSET 0 1 0 CHANNELS 3 Xrotation Yrotation "
            "Zrotation ";
  }
  deep += std::string(Readora::kMaxJointDepth + 1, '}');
  EXPECT_FALSE(read(deep).ok);
}

}  // namespace
