/*
 * Derives what every bone index should be from the spelling of its name and compares that with the
 * group predicates, which take only the index. A second test checks the parents of the finger
 * bones and the fixed shift between the two hands. Both lean on the row order of the bone table,
 * so a moved or renamed row shows up here.
 */
#include "ck/base/bone_topology.h"

#include <gtest/gtest.h>

#include <string>

namespace ck {
namespace {

std::string nameOf(int bone) { return standardBoneName(bone); }
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Every group agrees with the names of the standard bone table, bone by bone.
TEST(BoneTopology, GroupsMatchTheBoneNames) {
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const std::string name = nameOf(bone);
    SCOPED_TRACE(name);
    // The last three conditions drop rows that contain "Hand" but lie before the finger block, and
    // the two hands themselves.
    const bool handRow = contains(name, "Hand") && !contains(name, "ExtraFinger") &&
                         !contains(name, "InHandThumb") && bone >= kRightHandFirstFinger &&
                         name != "RightHand" && name != "LeftHand";
    EXPECT_EQ(isHandFingerBone(bone), handRow);
    EXPECT_EQ(isLeftHandFingerBone(bone), handRow && name.rfind("Left", 0) == 0);
    EXPECT_EQ(isThumbBone(bone), handRow && contains(name, "Thumb"));
    EXPECT_EQ(isFingerButThumbBone(bone), handRow && !contains(name, "Thumb"));
    EXPECT_EQ(isRightThumbBone(bone), isThumbBone(bone) && name.rfind("Right", 0) == 0);
    EXPECT_EQ(isFingerTip(bone), handRow && name.back() == '4');
    // A thumb is rooted at its "Thumb1" row, the other fingers at their "InHand" row.
    EXPECT_EQ(isFingerRoot(bone),
              handRow && (contains(name, "InHand") || contains(name, "Thumb1")));
    EXPECT_EQ(isFingerChainBone(bone), handRow && !isFingerRoot(bone));
    EXPECT_EQ(isRightArmBone(bone), name == "RightShoulder" || name == "RightArm" ||
                                        name == "RightForeArm" || name == "RightHand");
    EXPECT_EQ(isLeftArmBone(bone), name == "LeftShoulder" || name == "LeftArm" ||
                                       name == "LeftForeArm" || name == "LeftHand");
    // "Foot" rows from kSegmentCount on are toes and count as spare rows below.
    EXPECT_EQ(isFootLikeBone(bone),
              contains(name, "Foot") ? bone < kSegmentCount : contains(name, "ToeBase"));
    // Plain "Neck" (4 letters) stays out and "Neck1" is in; "Spine3" stays out and "Spine4" is in.
    const bool extraTrunk = (name.rfind("Neck", 0) == 0 && name.size() > 4) ||
                            (name.rfind("Spine", 0) == 0 && name.size() > 5 && name[5] >= '4');
    const bool leftExtraFinger =
        contains(name, "LeftInHandExtraFinger") || contains(name, "LeftHandExtraFinger");
    const bool toe = contains(name, "Foot") && bone >= kSegmentCount;
    EXPECT_EQ(isSpareRow(bone), leftExtraFinger || toe || extraTrunk);
    EXPECT_EQ(isPropBone(bone), contains(name, "Prop") || contains(name, "ShoulderExtra"));
  }
}

TEST(BoneTopology, FingerRootsHangFromTheirHandAndChainsFromTheBoneBefore) {
  for (int bone = 0; bone < kBoneCount; ++bone) {
    if (isFingerRoot(bone)) {
      EXPECT_EQ(standardBoneParent(bone), isLeftHandFingerBone(bone) ? kLeftHand : kRightHand);
    }
    if (isFingerChainBone(bone)) {
      // Holds only while a finger's rows are consecutive from root to tip.
      EXPECT_EQ(standardBoneParent(bone), bone - 1) << bone;
    }
  }
  // The left hand repeats the right one.
  for (int bone = kRightHandFirstFinger; bone <= kRightHandLastFinger; ++bone) {
    // substr(5) cuts "Right", so a name like "RightHandThumb1" becomes "LeftHandThumb1".
    EXPECT_EQ("Left" + nameOf(bone).substr(5), nameOf(bone + kLeftHandShift));
  }
}

}  // namespace
}  // namespace ck
