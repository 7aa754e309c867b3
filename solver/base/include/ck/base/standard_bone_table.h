// The standard bone table: the fixed 167 bones that every per-bone array of the library indexes.
#pragma once

#include <array>

namespace ck {

constexpr int kBoneCount = 167;
constexpr int kSegmentCount = 21;  // bones 0..20, the body segments of the solver
constexpr int kFirstPropBone = 160;
constexpr int kPropSlotCount = 7;  // bones 160..166

// Bone indices that other parts of the library name.
enum Bone : int {
  kHips = 0,
  kRightUpLeg = 1,
  kRightLeg = 2,
  kRightFoot = 3,
  kLeftUpLeg = 4,
  kLeftLeg = 5,
  kLeftFoot = 6,
  kRightShoulder = 7,
  kRightArm = 8,
  kRightForeArm = 9,
  kRightHand = 10,
  kLeftShoulder = 11,
  kLeftArm = 12,
  kLeftForeArm = 13,
  kLeftHand = 14,
  kHead = 15,
  kNeck = 16,
  kSpine3 = 17,
  kSpine2 = 18,
  kSpine1 = 19,
  kSpine = 20,
};

// The five bones whose contact state is tracked; bit b of a contact mask stands for bone b.
constexpr std::array<int, 5> kContactBones = {kHips, kRightFoot, kLeftFoot, kRightHand, kLeftHand};

struct StandardBone {
  int index;
  int inCalculationOutput;  // 1 for the 66 bones the calculation data frame carries
  char name[32];
};

const std::array<StandardBone, kBoneCount>& standardBoneTable();

// No range check: callers pass 0..166 and report their own error beyond.
const char* standardBoneName(int bone);

// The parent of a bone in the solved skeleton, -1 for the root, the reserved bones and the prop
// slots (whose parent is chosen per avatar).
int standardBoneParent(int bone);

inline bool isValidBone(long long bone) { return bone >= 0 && bone < kBoneCount; }
bool isContactBone(int bone);

}  // namespace ck
