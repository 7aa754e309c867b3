/*
 * Tests the BVH joint tree and what is written from it. The tree is built first with its 59
 * joints, then UpdateBvhJointOffsets fills each joint's offset, end site and length from the
 * segment lengths and the hand scale, along with a separate offset table in centimetres. From the
 * filled tree come the T-pose offsets, the channel values of a frame and the HIERARCHY text. These
 * walk the joints in the same depth-first order, so a change to the child order shifts all of them
 * together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ck/output/bvh_joint_node.h"

namespace ck {
namespace {

// getline yields no extra element after a final newline, so an empty last element means the text
// really ends in a blank line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Builds a tree and updates its offsets once, so a test can read finished joints straight away.
// The root owns the whole tree: joint pointers found through it are valid only as long as this
// object lives.
struct Skeleton {
  explicit Skeleton(int withDisplacement = 1, int order = 1, float handScale = 1.0f)
      : lengths(toSegmentLengths(defaultBodyDimensions())), root(BuildBvhSkeleton()) {
    // Eigen leaves a default-constructed vector uninitialised, so the table is cleared before the
    // update writes to it.
    ck::setZero(offsets);
    BvhOffsetInputs inputs;
    // The inputs hold only an address; the lengths are a member and so outlive the update call.
    inputs.lengths = &lengths;
    inputs.handScale = handScale;
    inputs.withDisplacement = withDisplacement;
    inputs.rotationOrder = order;
    UpdateBvhJointOffsets(inputs, root.get(), offsets);
  }
  SegmentLengths lengths;
  std::unique_ptr<BvhJointNode> root;
  Eigen::Vector3f offsets[kBoneCount];
};

TEST(BvhSkeleton, HasTheFiftyNineJointsInHierarchyOrder) {
  Skeleton s;
  EXPECT_EQ(CountBvhJoints(s.root.get()), 59);
  // Pairs of hierarchy order and bone number, taken from across the tree. The two agree through
  // the legs (0 to 6) and part at joint 7, which is bone 20, because the order follows the tree
  // depth first and not the bone numbering.
  const std::vector<std::pair<int, int>> orderToBone = {
      {0, 0},   {1, 1},   {3, 3},   {4, 4},   {6, 6},   {7, 20},  {8, 19},  {12, 15},
      {13, 7},  {16, 10}, {17, 25}, {19, 27}, {20, 29}, {23, 32}, {32, 44}, {35, 47},
      {36, 11}, {39, 14}, {40, 56}, {43, 60}, {55, 75}, {58, 78},
  };
  for (auto [order, bone] : orderToBone) {
    const BvhJointNode* joint = FindBvhJointByOrder(s.root.get(), order);
    // Stops the test before a missing joint is dereferenced below.
    ASSERT_NE(joint, nullptr) << order;
    EXPECT_EQ(joint->bone, bone) << "order " << order;
    EXPECT_STREQ(joint->name, standardBoneName(bone));
    EXPECT_EQ(FindBvhJointOrder(s.root.get(), bone), order);
  }
  // Valid orders run from 0 to 58; both neighbours of that range give null.
  EXPECT_EQ(FindBvhJointByOrder(s.root.get(), 59), nullptr);
  EXPECT_EQ(FindBvhJointByOrder(s.root.get(), -1), nullptr);
  // The thumb hangs straight from the hand; the tip bones are end sites, not joints.
  EXPECT_EQ(FindBvhJoint(s.root.get(), 25)->Parent()->bone, kRightHand);
  EXPECT_FALSE(ContainsBvhJoint(s.root.get(), 24));
  EXPECT_FALSE(ContainsBvhJoint(s.root.get(), 28));
  EXPECT_EQ(FindBvhJoint(s.root.get(), kRightShoulder)->Parent()->bone, kSpine3);
  // Neck comes before the shoulders under Spine3.
  EXPECT_EQ(FindBvhJoint(s.root.get(), kSpine3)->Child(0)->bone, kNeck);
  EXPECT_EQ(FindBvhJointByName(s.root.get(), "LeftHandRing2")->bone, 72);
  // The name search is case-sensitive.
  EXPECT_EQ(FindBvhJointByName(s.root.get(), "lefthandring2"), nullptr);
}

// A joint's offset is measured from its parent, so it carries the parent's length: LeftFoot hangs
// below LeftLeg by the length of LeftLeg. The right side has negative x and the left side positive
// x.
TEST(BvhSkeleton, BodyOffsetsFollowTheBoneLengths) {
  Skeleton s;
  const auto& a = s.lengths.firstPart;
  const auto& b = s.lengths.secondPart;
  // A segment's full length is the sum of its two parts. The hips are used split: the first part
  // leads down to the legs, the second up to the spine.
  auto len = [&](int i) { return a[static_cast<std::size_t>(i)] + b[static_cast<std::size_t>(i)]; };
  auto offset = [&](int bone) { return FindBvhJoint(s.root.get(), bone)->offset; };
  EXPECT_FLOAT_EQ(offset(kHips).y(), s.lengths.hipHeight);
  EXPECT_FLOAT_EQ(offset(kRightUpLeg).x(), -s.lengths.hipWidth / 2);
  EXPECT_FLOAT_EQ(offset(kLeftUpLeg).x(), s.lengths.hipWidth / 2);
  EXPECT_FLOAT_EQ(offset(kRightUpLeg).y(), -a[kHips]);
  EXPECT_FLOAT_EQ(offset(kLeftFoot).y(), -len(kLeftLeg));
  EXPECT_FLOAT_EQ(offset(kSpine).y(), b[kHips]);
  EXPECT_FLOAT_EQ(offset(kSpine1).y(), len(kSpine));
  EXPECT_FLOAT_EQ(offset(kHead).y(), len(kNeck));
  // The shoulder joints start a little way out from the spine, by a tenth of both shoulder lengths
  // together. The arm offset is shortened by the same amount, so the arm keeps its distance. With
  // both lengths at 0.2 the inset is 0.04, the right arm adds -0.16, and the sum is -0.2 again.
  const double inset = (static_cast<double>(len(7)) + len(11)) / 10.0;
  EXPECT_FLOAT_EQ(offset(kRightShoulder).x(), static_cast<float>(-inset));
  // The shoulders branch off at two thirds of Spine3's length, not at its end.
  EXPECT_FLOAT_EQ(offset(kLeftShoulder).y(), static_cast<float>(2.0 * len(kSpine3) / 3.0));
  EXPECT_FLOAT_EQ(offset(kRightArm).x(), static_cast<float>(-(len(7) - inset)));
  EXPECT_FLOAT_EQ(offset(kLeftHand).x(), len(kLeftForeArm));
  EXPECT_FLOAT_EQ(offset(kRightForeArm).x(), -len(kRightArm));
  const BvhJointNode* foot = FindBvhJoint(s.root.get(), kRightFoot);
  // The foot's end site drops by the heel height and reaches forward by the foot length.
  EXPECT_FLOAT_EQ(foot->endSite.y(), -s.lengths.heelHeight);
  EXPECT_FLOAT_EQ(foot->endSite.z(), len(kRightFoot));
  EXPECT_FLOAT_EQ(FindBvhJoint(s.root.get(), kHead)->endSite.y(), len(kHead));
  EXPECT_FLOAT_EQ(GetBvhJointLength(s.root.get(), kLeftArm), len(kLeftArm));
  // Bone 28 is no joint of the tree, and a length asked for such a bone is 0.
  EXPECT_EQ(GetBvhJointLength(s.root.get(), 28), 0.0f);
  // The offset table holds centimetres at the bone.
  EXPECT_FLOAT_EQ(s.offsets[kHips].y(), s.lengths.hipHeight * 100.0f);
}

TEST(BvhSkeleton, FingerOffsetsComeFromTheDefaultHandMirroredForTheRight) {
  Skeleton s;
  const BvhJointNode* leftThumb = FindBvhJoint(s.root.get(), 56);
  // The expected value is the hand table's entry times both factors: 3.378 * 0.01 * 0.8 is about
  // 0.027. For the right hand only the sign of x changes.
  EXPECT_FLOAT_EQ(leftThumb->offset.x(), 3.378f * 0.01f * 0.8f);
  EXPECT_FLOAT_EQ(leftThumb->offset.z(), 4.235f * 0.01f * 0.8f);
  EXPECT_FLOAT_EQ(FindBvhJoint(s.root.get(), 25)->offset.x(), -3.378f * 0.01f * 0.8f);
  // A chain's last joint ends at the finger's tip entry; its length is that end site's norm.
  const BvhJointNode* index3 = FindBvhJoint(s.root.get(), 63);
  EXPECT_FLOAT_EQ(index3->endSite.x(), 2.45f * 0.01f * 0.8f);
  EXPECT_FLOAT_EQ(index3->length, 2.45f * 0.01f * 0.8f);
  const BvhJointNode* inIndex = FindBvhJoint(s.root.get(), 29);
  EXPECT_FLOAT_EQ(inIndex->endSite.x(), -7.08f * 0.01f * 0.8f);  // the next entry of the chain

  Skeleton doubled(1, 1, 2.0f);
  // The hand scale multiplies finger offsets and lengths alike, on both hands. The arm checked
  // after the loop must stay as it was, since the scale ends at the hand.
  for (int bone : {25, 30, 47, 58, 78}) {
    EXPECT_FLOAT_EQ(FindBvhJoint(doubled.root.get(), bone)->offset.x(),
                    2.0f * FindBvhJoint(s.root.get(), bone)->offset.x());
    EXPECT_FLOAT_EQ(FindBvhJoint(doubled.root.get(), bone)->length,
                    2.0f * FindBvhJoint(s.root.get(), bone)->length);
  }
  EXPECT_FLOAT_EQ(FindBvhJoint(doubled.root.get(), kLeftArm)->offset.x(),
                  FindBvhJoint(s.root.get(), kLeftArm)->offset.x());
}

TEST(BvhSkeleton, TPoseOffsetsListEveryJointAndEndSite) {
  Skeleton s;
  Eigen::Vector3f tpose[kBoneCount];
  setZero(tpose);
  int count = 0;
  CollectBvhJointOffsets(s.root.get(), s.offsets, tpose, count);
  // The 13 end sites belong to the head, the two feet and the ten fingers. Entries are packed
  // without gaps, each end site directly behind its joint, so every later joint sits further back
  // than its hierarchy order.
  EXPECT_EQ(count, 59 + 13);
  EXPECT_FLOAT_EQ(tpose[0].y(), s.offsets[kHips].y());
  // RightFoot (joint 3) is followed by its end site in centimetres.
  EXPECT_FLOAT_EQ(tpose[4].z(), FindBvhJoint(s.root.get(), kRightFoot)->endSite.z() * 100.0f);
  // LeftUpLeg is joint 4 but entry 5, because the end site of the right foot took entry 4.
  EXPECT_FLOAT_EQ(tpose[5].x(), s.offsets[kLeftUpLeg].x());
}

TEST(BvhSkeleton, FrameValuesFollowHierarchyOrderAndPositionFlags) {
  float positions[kBoneCount][3];
  float rotations[kBoneCount][3];
  for (int b = 0; b < kBoneCount; ++b) {
    for (int k = 0; k < 3; ++k) {
      // Positions start at 1000 and rotations are zero or negative, and each number occurs once. A
      // wrong bone, axis or field therefore cannot match by accident.
      positions[b][k] = 1000.0f + b * 3 + k;
      rotations[b][k] = -(b * 3.0f + k);
    }
  }
  std::vector<float> out(kMaxBvhChannels);
  Skeleton with(1);
  ASSERT_EQ(WriteFrameValues(*with.root, positions, rotations, out.data(), kMaxBvhChannels), 354);
  // Joint 7 is Spine (bone 20): its positions then rotations start at float 42.
  EXPECT_EQ(out[42], positions[20][0]);
  EXPECT_EQ(out[45], rotations[20][0]);
  // The last joint starts at 58 * 6 = 348, so its third rotation is float 353.
  EXPECT_EQ(out[353], rotations[78][2]);

  Skeleton without(0);
  // Only the root keeps its position here: 6 + 58 * 3 = 180.
  ASSERT_EQ(WriteFrameValues(*without.root, positions, rotations, out.data(), kMaxBvhChannels),
            180);
  EXPECT_EQ(out[0], positions[0][0]);
  EXPECT_EQ(out[3], rotations[0][0]);
  EXPECT_EQ(out[6], rotations[1][0]);  // RightUpLeg carries rotations only
  // The capacity is never exceeded.
  EXPECT_EQ(WriteFrameValues(*with.root, positions, rotations, out.data(), 10), 6);
}

TEST(BvhSkeleton, RemoveNodeDetachesOnlyDirectChildren) {
  Skeleton s;
  BvhJointNode* hand = FindBvhJoint(s.root.get(), kRightHand);
  auto prop = std::make_unique<BvhJointNode>(160);
  // The parent takes over ownership; the raw pointer returned stays usable while the node is in
  // the tree.
  BvhJointNode* added = hand->AddChild(std::move(prop));
  EXPECT_EQ(added->Parent(), hand);
  EXPECT_EQ(hand->Child(hand->ChildCount() - 1), added);
  EXPECT_EQ(CountBvhJoints(s.root.get()), 60);
  // RemoveNode looks at its own children only. A node deeper down, the node itself and null all
  // give null and leave the tree unchanged.
  EXPECT_EQ(s.root->RemoveNode(added), nullptr);  // not a direct child of Hips
  EXPECT_EQ(hand->RemoveNode(hand), nullptr);
  EXPECT_EQ(hand->RemoveNode(nullptr), nullptr);
  // Ownership passes back to the caller, so the removed node is still alive for the check of its
  // cleared parent.
  std::unique_ptr<BvhJointNode> detached = hand->RemoveNode(added);
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->Parent(), nullptr);
  EXPECT_EQ(CountBvhJoints(s.root.get()), 59);
  EXPECT_EQ(hand->Child(0)->bone, 25);  // the others keep their order
  EXPECT_EQ(hand->Child(4)->bone, 44);
}

TEST(BvhHierarchyText, StartsAndEndsAsABvhHeader) {
  Skeleton s;
  const std::vector<std::string> l = lines(BuildBvhHierarchyText(*s.root));
  ASSERT_GT(l.size(), 10u);
  EXPECT_EQ(l[0], "HIERARCHY");
  EXPECT_EQ(l[1], "ROOT Hips");
  EXPECT_EQ(l[2], "{");
  EXPECT_EQ(l[4], "    CHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation Zrotation");
  EXPECT_EQ(l[5], "    JOINT RightUpLeg");
  EXPECT_EQ(l[6], "    {");
  EXPECT_EQ(l[l.size() - 3], "}");
  EXPECT_EQ(l[l.size() - 2], "MOTION");
  EXPECT_EQ(l[l.size() - 1], "");
  // The last ten characters hold the closing brace, MOTION and one blank line; the blank line is
  // the empty last element seen above.
  EXPECT_EQ(BuildBvhHierarchyText(*s.root).substr(BuildBvhHierarchyText(*s.root).size() - 10),
            "}\nMOTION\n\n");
}

// Each level indents by four spaces, so RightFoot, three levels below the root, starts at twelve.
// The expected text runs on to LeftUpLeg to show that the leg's open braces close in turn before
// the next sibling starts.
TEST(BvhHierarchyText, LeafJointsCloseWithAnIndentedEndSite) {
  Skeleton s;
  const std::string text = BuildBvhHierarchyText(*s.root);
  // Must hold the whole expected text: snprintf would cut it silently, and the search would still
  // succeed on the shorter piece.
  char expected[512];
  const auto& a = s.lengths.firstPart;
  const auto& b = s.lengths.secondPart;
  const float leg = (a[kRightLeg] + b[kRightLeg]) * 100.0f;
  const float foot = (a[kRightFoot] + b[kRightFoot]) * 100.0f;
  const float heel = s.lengths.heelHeight * 100.0f;
  std::snprintf(expected, sizeof expected,
                "            JOINT RightFoot\n"
                "            {\n"
                "                OFFSET 0.000 %0.3f 0.000\n"
                "                CHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation "
                "Zrotation\n"
                "                End Site\n"
                "                {\n"
                "                    OFFSET 0.000 %0.3f %0.3f\n"
                "                }\n"
                "            }\n"
                "        }\n"
                "    }\n"
                "    JOINT LeftUpLeg\n",
                static_cast<double>(-leg), static_cast<double>(-heel), static_cast<double>(foot));
  EXPECT_NE(text.find(expected), std::string::npos) << text.substr(0, 1200);
}

TEST(BvhHierarchyText, CountsJointsEndSitesAndChannelLines) {
  for (int withDisplacement : {0, 1}) {
    Skeleton s(withDisplacement);
    const std::vector<std::string> l = lines(BuildBvhHierarchyText(*s.root));
    int joints = 0, endSites = 0, six = 0, three = 0, open = 0, close = 0;
    for (const std::string& line : l) {
      if (line.find("JOINT ") != std::string::npos) ++joints;
      if (line.find("End Site") != std::string::npos) ++endSites;
      if (line.find("CHANNELS 6 ") != std::string::npos) ++six;
      if (line.find("CHANNELS 3 ") != std::string::npos) ++three;
      // The search for a non-space comes first because back() must not be called on an empty line.
      if (line.find_first_not_of(' ') != std::string::npos && line.back() == '{') ++open;
      if (line.find_first_not_of(' ') != std::string::npos && line.back() == '}') ++close;
      EXPECT_EQ(line.find('\t'), std::string::npos);
      EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    }
    // One less than 59, since the first joint is written as ROOT.
    EXPECT_EQ(joints, 58);
    EXPECT_EQ(endSites, 13);
    // The root keeps its six channels even without displacement.
    EXPECT_EQ(six, withDisplacement ? 59 : 1);
    EXPECT_EQ(three, withDisplacement ? 0 : 58);
    // Each joint and each end site opens one block: 59 + 13 = 72.
    EXPECT_EQ(open, 59 + 13);
    EXPECT_EQ(close, open);
  }
}

TEST(BvhHierarchyText, EveryChannelLineNamesTheRotationOrder) {
  // The index in this table is the rotation order number, so the sequence of the strings matters.
  const char* expected[] = {
      "Xrotation Zrotation Yrotation", "Yrotation Xrotation Zrotation",
      "Xrotation Yrotation Zrotation", "Yrotation Zrotation Xrotation",
      "Zrotation Xrotation Yrotation", "Zrotation Yrotation Xrotation",
  };
  for (int order = 0; order < 6; ++order) {
    EXPECT_STREQ(RotationOrderChannels(order), expected[order]);
    Skeleton s(0, order);
    for (const std::string& line : lines(BuildBvhHierarchyText(*s.root))) {
      if (line.find("CHANNELS") == std::string::npos) continue;
      // Three words of 9 letters and two spaces make 29 characters, the tail of every channel
      // line.
      EXPECT_EQ(line.substr(line.size() - 29), expected[order]) << order;
    }
  }
  EXPECT_EQ(RotationOrderChannels(6), nullptr);
  EXPECT_EQ(RotationOrderChannels(-1), nullptr);
}

TEST(BvhHierarchyText, NeverWritesNegativeZero) {
  SegmentLengths zero;
  auto root = BuildBvhSkeleton();
  Eigen::Vector3f offsets[kBoneCount];
  setZero(offsets);
  BvhOffsetInputs inputs;
  inputs.lengths = &zero;
  UpdateBvhJointOffsets(inputs, root.get(), offsets);
  EXPECT_EQ(BuildBvhHierarchyText(*root).find("-0.000"), std::string::npos);
}

TEST(BvhHierarchyText, HugeOffsetsAreWrittenWhole) {
  Skeleton s;
  // The text is in centimetres, so this becomes 3.0e38, just below the largest float, with 39
  // digits before the point. The value is set after the update, which would otherwise overwrite
  // it.
  s.root->offset = {3.0e36f, -3.0e36f, 1.0f};
  const std::vector<std::string> l = lines(BuildBvhHierarchyText(*s.root));
  ASSERT_GT(l.size(), 3u);
  EXPECT_EQ(l[3].substr(0, 11), "    OFFSET ");
  EXPECT_GT(l[3].size(), 80u);  // two 39-digit numbers, not cut off
  EXPECT_NE(l[3].find(".000 -"), std::string::npos);
  EXPECT_EQ(l[3].substr(l[3].size() - 8), " 100.000");
  EXPECT_EQ(l.back(), "");
}

}  // namespace
}  // namespace ck
