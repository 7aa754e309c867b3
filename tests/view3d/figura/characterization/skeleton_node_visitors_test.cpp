// The visitors that analyse the avatar model and the motion skeletons, and the node searches.
#include "skeleton_node_visitors.h"

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/MatrixTransform>

#include <initializer_list>
#include <string>

namespace {

using Figura::CommonTypeDef::SBvhBoneVector;
using Figura::CommonTypeDef::SIveBoneNode;
using Figura::CommonTypeDef::SIveBoneVector;

// Hand-made trees: nodes are made with a name and hung under a parent.
template <typename T>
T* hang(osg::Group* parent, const std::string& name, const osg::Vec3d& offset = osg::Vec3d()) {
  osg::ref_ptr<T> node = new T;
  node->setName(name);
  if constexpr (std::is_base_of_v<osg::MatrixTransform, T>) {
    node->setMatrix(osg::Matrixd::translate(offset));
  }
  if (parent != nullptr) parent->addChild(node);
  return node.release();
}

// A motion bone whose skeleton-space matrix holds its offset (as right after reading) while its
// own matrix holds something else, so that the visitor's source is plain.
Animora::Bone* bone(osg::Group* parent, const std::string& name, const osg::Vec3d& offset) {
  Animora::Bone* node = hang<Animora::Bone>(parent, name, osg::Vec3d(99, 99, 99));
  node->setMatrixInSkeletonSpace(osg::Matrixd::translate(offset));
  return node;
}

struct MotionMaps {
  std::map<std::string, Animora::Bone*> bones;
  std::map<std::string, SBvhBoneVector> vectors;
};

MotionMaps analyseMotion(osg::Node* root) {
  MotionMaps maps;
  osg::ref_ptr<osg::NodeVisitor> bones = new Figura::CBvhSkeletonNodeVisitor(&maps.bones);
  root->accept(*bones);
  osg::ref_ptr<osg::NodeVisitor> vectors = new Figura::CBVhCalBoneLenNodeVisitor(&maps.vectors);
  root->accept(*vectors);
  return maps;
}

struct AvatarMaps {
  std::map<std::string, SIveBoneNode> bones;
  std::map<std::string, SIveBoneVector> vectors;
};

void analyseAvatar(osg::Node* root, AvatarMaps& maps) {
  osg::ref_ptr<osg::NodeVisitor> bones = new Figura::CIveSkeletonNodeVisitor(&maps.bones);
  root->accept(*bones);
  osg::ref_ptr<osg::NodeVisitor> vectors = new Figura::CIveCalBoneLenNodeVisitor(&maps.vectors);
  root->accept(*vectors);
}

TEST(StripNamePrefix, DropsEverythingUpToTheFirstHash) {
  const struct {
    const char* name;
    bool stripped;
    const char* result;
  } cases[] = {{"0#Hips", true, "Hips"}, {"Hips", false, "Hips"}, {"a#b#Hips", true, "b#Hips"},
               {"#Hips", true, "Hips"},  {"12#", true, ""},       {"", false, ""}};
  for (const auto& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(Figura::StripNamePrefix(name), c.stripped) << c.name;
    EXPECT_EQ(name, c.result) << c.name;
  }
}

TEST(MotionVisitors, KeyBonesAndBoneVectorsByNamesWithoutPrefix) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  Animora::Skeleton* skeleton = hang<Animora::Skeleton>(root.get(), "Skeleton");
  Animora::Bone* hips = bone(skeleton, "5#Hips", {0, 0, 90});
  Animora::Bone* left = bone(hips, "5#LeftUpLeg", {10, 0, -5});
  bone(hips, "5#RightUpLeg", {-10, 0, -5});
  hang<osg::MatrixTransform>(hips, "5#NotABone", {1, 2, 3});  // a transform, not a bone
  bone(left, "5#LeftLeg", {3, 4, 0});
  Animora::Bone* plain = bone(root.get(), "Hips", {0, 0, 1});  // no prefix: the name as it is
  const MotionMaps maps = analyseMotion(root.get());

  EXPECT_EQ(maps.bones.size(), 4u);
  EXPECT_EQ(maps.bones.at("LeftUpLeg"), left);
  EXPECT_EQ(maps.bones.at("Hips"), plain);  // a later bone of the same name wins
  EXPECT_EQ(maps.bones.count("NotABone"), 0u);
  // A bone with two child bones gives two vectors, one without child bones none.
  EXPECT_EQ(maps.vectors.size(), 3u);
  ASSERT_EQ(maps.vectors.count("Hips&LeftUpLeg"), 1u);
  EXPECT_EQ(maps.vectors.at("Hips&LeftUpLeg").offset, osg::Vec3f(10, 0, -5));
  EXPECT_FLOAT_EQ(maps.vectors.at("Hips&LeftUpLeg").length, std::sqrt(125.0f));
  EXPECT_EQ(maps.vectors.count("Hips&RightUpLeg"), 1u);
  EXPECT_FLOAT_EQ(maps.vectors.at("LeftUpLeg&LeftLeg").length, 5.0f);
  EXPECT_EQ(maps.vectors.count("Hips&NotABone"), 0u);
}

TEST(AvatarVisitors, SeparateJointPiecesFromBones) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  auto* spine = hang<osg::MatrixTransform>(root.get(), "Spine2", {0, 10, 0});
  auto* piece = hang<osg::MatrixTransform>(spine, "Joint:Spine2$", {0, 5, 0});
  hang<osg::MatrixTransform>(spine, "Spine3", {0, 11, 0});
  hang<osg::Geode>(spine, "Joint:NotATransform$");
  hang<osg::MatrixTransform>(spine, "Joint:", {0, 2, 0});
  // A joint piece with a transform child still yields an entry (its own name is not tested).
  hang<osg::MatrixTransform>(piece, "Inside", {1, 0, 0});
  AvatarMaps maps;
  analyseAvatar(root.get(), maps);

  ASSERT_EQ(maps.bones.count("Spine2"), 1u);
  const SIveBoneNode& node = maps.bones.at("Spine2");
  EXPECT_EQ(node.bone, spine);
  ASSERT_EQ(node.joints.size(), 1u);
  EXPECT_EQ(node.joints[0], piece);
  // "Joint:" alone: no bone of its own, not a piece of its parent, but measured as a bone.
  EXPECT_EQ(maps.bones.count("Joint:"), 0u);
  EXPECT_EQ(maps.bones.count("Joint:Spine2$"), 0u);
  EXPECT_EQ(maps.bones.count("Inside"), 1u);
  ASSERT_EQ(maps.vectors.count("Spine2&Joint:"), 1u);
  EXPECT_EQ(maps.vectors.at("Spine2&Joint:").offset, osg::Vec3f(0, 2, 0));
  EXPECT_EQ(maps.vectors.count("Spine2&Joint:Spine2$"), 0u);
  ASSERT_EQ(maps.vectors.count("Spine2&Spine3"), 1u);
  EXPECT_FLOAT_EQ(maps.vectors.at("Spine2&Spine3").length, 11.0f);
  EXPECT_EQ(maps.vectors.count("Joint:Spine2$&Inside"), 1u);

  // A second visit leaves the maps as one did: joint lists are rebuilt, not extended.
  const auto vectors = maps.vectors;
  analyseAvatar(root.get(), maps);
  EXPECT_EQ(maps.bones.at("Spine2").joints.size(), 1u);
  EXPECT_EQ(maps.vectors.size(), vectors.size());
}

TEST(NodeSearches, FindHipsBoneFollowsFirstChildrenOnly) {
  const struct {
    const char* what;
    std::initializer_list<const char*> chain;  // first children, top down
    const char* sideBranch;                    // a second child of the top node
    int found;                                 // index in the chain, -1 for none
  } cases[] = {
      {"third node", {"Root", "Skeleton", "3#Hips", "3#Spine"}, nullptr, 2},
      {"the node itself", {"0#Hips"}, nullptr, 0},
      {"ends in a leaf", {"Root", "Skeleton", "3#Spine"}, nullptr, -1},
      {"name continues after Hips", {"Root", "3#Hips2", "3#HipsX"}, nullptr, -1},
      {"no hash", {"Root", "Hips"}, nullptr, -1},
      {"empty prefix", {"Root", "#Hips"}, nullptr, 1},
      {"on another branch", {"Root", "Other"}, "3#Hips", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<osg::ref_ptr<osg::Group>> chain;
    for (const char* name : c.chain) {
      chain.push_back(hang<osg::Group>(chain.empty() ? nullptr : chain.back().get(), name));
    }
    if (c.sideBranch != nullptr) hang<osg::Group>(chain.front().get(), c.sideBranch);
    const osg::Node* expected =
        c.found >= 0 ? chain[static_cast<std::size_t>(c.found)].get() : nullptr;
    EXPECT_EQ(Figura::FindHipsBone(chain.front().get()), expected);
    EXPECT_EQ(Figura::FindHipsBone(static_cast<const osg::Node*>(chain.front().get())), expected);
  }
  EXPECT_EQ(Figura::FindHipsBone(static_cast<osg::Node*>(nullptr)), nullptr);
}

TEST(NodeSearches, FindNodeByNamePartAndFindSkeletonGoDepthFirst) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->setName("1");
  osg::Group* neck = hang<osg::Group>(root.get(), "1#Neck");
  osg::Group* headTop = hang<osg::Group>(neck, "1#HeadTop");
  hang<osg::Group>(headTop, "Head");
  osg::Group* second = hang<osg::Group>(root.get(), "Head");
  EXPECT_EQ(Figura::FindNodeByNamePart(root.get(), "Head"), headTop);
  EXPECT_EQ(Figura::FindNodeByNamePart(root.get(), ""), root.get());
  EXPECT_EQ(Figura::FindNodeByNamePart(root.get(), "Tail"), nullptr);

  EXPECT_EQ(Figura::FindSkeleton(root.get()), nullptr);
  Animora::Skeleton* deep = hang<Animora::Skeleton>(headTop, "Skeleton");
  hang<Animora::Skeleton>(second, "Skeleton");
  EXPECT_EQ(Figura::FindSkeleton(root.get()), deep);
  EXPECT_EQ(Figura::FindSkeleton(deep), deep);
}

}  // namespace
