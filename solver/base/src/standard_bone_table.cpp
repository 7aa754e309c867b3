/*
 * Holds the fixed list of bones, numbered 0 to 166, and answers questions about a bone from its
 * number. Names come from the table, while parents are worked out by rules on the numbering, and
 * contact bones from a separate list. The numbering therefore carries meaning: renumbering a bone
 * affects the table order and the parent rules alike. Nothing here changes after the table is
 * built, so the functions share no mutable state.
 */
#include "ck/base/standard_bone_table.h"

#include "ck/base/bone_topology.h"

namespace ck {

const std::array<StandardBone, kBoneCount>& standardBoneTable() {
  // The first number in each row equals the row's position, and lookups by bone rely on the
  // position, so a row must not be moved or left out of the middle. Too few rows would still
  // compile, since the remaining elements of the array are simply value-initialised. The table is
  // built once, on the first call.
  static const std::array<StandardBone, kBoneCount> table = {{
      {0, 1, "Hips"},
      {1, 1, "RightUpLeg"},
      {2, 1, "RightLeg"},
      {3, 1, "RightFoot"},
      {4, 1, "LeftUpLeg"},
      {5, 1, "LeftLeg"},
      {6, 1, "LeftFoot"},
      {7, 1, "RightShoulder"},
      {8, 1, "RightArm"},
      {9, 1, "RightForeArm"},
      {10, 1, "RightHand"},
      {11, 1, "LeftShoulder"},
      {12, 1, "LeftArm"},
      {13, 1, "LeftForeArm"},
      {14, 1, "LeftHand"},
      {15, 1, "Head"},
      {16, 1, "Neck"},
      {17, 1, "Spine3"},
      {18, 1, "Spine2"},
      {19, 1, "Spine1"},
      {20, 1, "Spine"},
      {21, 0, "RightToeBase"},
      {22, 0, "LeftToeBase"},
      {23, 0, "RightFingerBase"},
      {24, 0, "RightInHandThumb"},
      {25, 1, "RightHandThumb1"},
      {26, 1, "RightHandThumb2"},
      {27, 1, "RightHandThumb3"},
      {28, 0, "RightHandThumb4"},
      {29, 1, "RightInHandIndex"},
      {30, 1, "RightHandIndex1"},
      {31, 1, "RightHandIndex2"},
      {32, 1, "RightHandIndex3"},
      {33, 0, "RightHandIndex4"},
      {34, 1, "RightInHandMiddle"},
      {35, 1, "RightHandMiddle1"},
      {36, 1, "RightHandMiddle2"},
      {37, 1, "RightHandMiddle3"},
      {38, 0, "RightHandMiddle4"},
      {39, 1, "RightInHandRing"},
      {40, 1, "RightHandRing1"},
      {41, 1, "RightHandRing2"},
      {42, 1, "RightHandRing3"},
      {43, 0, "RightHandRing4"},
      {44, 1, "RightInHandPinky"},
      {45, 1, "RightHandPinky1"},
      {46, 1, "RightHandPinky2"},
      {47, 1, "RightHandPinky3"},
      {48, 0, "RightHandPinky4"},
      {49, 0, "RightInHandExtraFinger"},
      {50, 0, "RightHandExtraFinger1"},
      {51, 0, "RightHandExtraFinger2"},
      {52, 0, "RightHandExtraFinger3"},
      {53, 0, "RightHandExtraFinger4"},
      {54, 0, "LeftFingerBase"},
      {55, 0, "LeftInHandThumb"},
      {56, 1, "LeftHandThumb1"},
      {57, 1, "LeftHandThumb2"},
      {58, 1, "LeftHandThumb3"},
      {59, 0, "LeftHandThumb4"},
      {60, 1, "LeftInHandIndex"},
      {61, 1, "LeftHandIndex1"},
      {62, 1, "LeftHandIndex2"},
      {63, 1, "LeftHandIndex3"},
      {64, 0, "LeftHandIndex4"},
      {65, 1, "LeftInHandMiddle"},
      {66, 1, "LeftHandMiddle1"},
      {67, 1, "LeftHandMiddle2"},
      {68, 1, "LeftHandMiddle3"},
      {69, 0, "LeftHandMiddle4"},
      {70, 1, "LeftInHandRing"},
      {71, 1, "LeftHandRing1"},
      {72, 1, "LeftHandRing2"},
      {73, 1, "LeftHandRing3"},
      {74, 0, "LeftHandRing4"},
      {75, 1, "LeftInHandPinky"},
      {76, 1, "LeftHandPinky1"},
      {77, 1, "LeftHandPinky2"},
      {78, 1, "LeftHandPinky3"},
      {79, 0, "LeftHandPinky4"},
      {80, 0, "LeftInHandExtraFinger"},
      {81, 0, "LeftHandExtraFinger1"},
      {82, 0, "LeftHandExtraFinger2"},
      {83, 0, "LeftHandExtraFinger3"},
      {84, 0, "LeftHandExtraFinger4"},
      {85, 0, "RightInFootThumb"},
      {86, 0, "RightFootThumb1"},
      {87, 0, "RightFootThumb2"},
      {88, 0, "RightFootThumb3"},
      {89, 0, "RightFootThumb4"},
      {90, 0, "RightInFootIndex"},
      {91, 0, "RightFootIndex1"},
      {92, 0, "RightFootIndex2"},
      {93, 0, "RightFootIndex3"},
      {94, 0, "RightFootIndex4"},
      {95, 0, "RightInFootMiddle"},
      {96, 0, "RightFootMiddle1"},
      {97, 0, "RightFootMiddle2"},
      {98, 0, "RightFootMiddle3"},
      {99, 0, "RightFootMiddle4"},
      {100, 0, "RightInFootRing"},
      {101, 0, "RightFootRing1"},
      {102, 0, "RightFootRing2"},
      {103, 0, "RightFootRing3"},
      {104, 0, "RightFootRing4"},
      {105, 0, "RightInFootPinky"},
      {106, 0, "RightFootPinky1"},
      {107, 0, "RightFootPinky2"},
      {108, 0, "RightFootPinky3"},
      {109, 0, "RightFootPinky4"},
      {110, 0, "RightInFootExtraFinger"},
      {111, 0, "RightFootExtraFinger1"},
      {112, 0, "RightFootExtraFinger2"},
      {113, 0, "RightFootExtraFinger3"},
      {114, 0, "RightFootExtraFinger4"},
      {115, 0, "LeftInFootThumb"},
      {116, 0, "LeftFootThumb1"},
      {117, 0, "LeftFootThumb2"},
      {118, 0, "LeftFootThumb3"},
      {119, 0, "LeftFootThumb4"},
      {120, 0, "LeftInFootIndex"},
      {121, 0, "LeftFootIndex1"},
      {122, 0, "LeftFootIndex2"},
      {123, 0, "LeftFootIndex3"},
      {124, 0, "LeftFootIndex4"},
      {125, 0, "LeftInFootMiddle"},
      {126, 0, "LeftFootMiddle1"},
      {127, 0, "LeftFootMiddle2"},
      {128, 0, "LeftFootMiddle3"},
      {129, 0, "LeftFootMiddle4"},
      {130, 0, "LeftInFootRing"},
      {131, 0, "LeftFootRing1"},
      {132, 0, "LeftFootRing2"},
      {133, 0, "LeftFootRing3"},
      {134, 0, "LeftFootRing4"},
      {135, 0, "LeftInFootPinky"},
      {136, 0, "LeftFootPinky1"},
      {137, 0, "LeftFootPinky2"},
      {138, 0, "LeftFootPinky3"},
      {139, 0, "LeftFootPinky4"},
      {140, 0, "LeftInFootExtraFinger"},
      {141, 0, "LeftFootExtraFinger1"},
      {142, 0, "LeftFootExtraFinger2"},
      {143, 0, "LeftFootExtraFinger3"},
      {144, 0, "LeftFootExtraFinger4"},
      {145, 0, "Neck1"},
      {146, 0, "Neck2"},
      {147, 0, "Neck3"},
      {148, 0, "Neck4"},
      {149, 0, "Neck5"},
      {150, 0, "Neck6"},
      {151, 0, "Neck7"},
      {152, 0, "Neck8"},
      {153, 0, "Neck9"},
      {154, 0, "Spine4"},
      {155, 0, "Spine5"},
      {156, 0, "Spine6"},
      {157, 0, "Spine7"},
      {158, 0, "Spine8"},
      {159, 0, "Spine9"},
      {160, 1, "Props0"},
      {161, 1, "Props1"},
      {162, 1, "Props2"},
      {163, 1, "Props3"},
      {164, 1, "Props4"},
      {165, 1, "RightShoulderExtra"},
      {166, 1, "LeftShoulderExtra"},
  }};
  // Every call returns the same object, so references and name pointers taken from it stay usable
  // for as long as the table exists.
  return table;
}

// The bone must be from 0 to kBoneCount - 1, as operator[] on the array does no range check.
const char* standardBoneName(int bone) { return standardBoneTable()[bone].name; }

// Returns the parent's bone number, or -1. Following it upwards from RightHand (10) gives 9, 8,
// RightShoulder (7), Spine3 (17), 18, 19, Spine (20) and then Hips (0). The switch settles the
// bones whose parent is not a neighbour in the numbering; the tests after it cover runs where the
// parent is one step away, and the finger roots.
int standardBoneParent(int bone) {
  switch (bone) {
    case kHips:
      // Hips is the root of the skeleton, so a walk up the parents stops here.
      return -1;
    case kRightUpLeg:
    case kLeftUpLeg:
    case kSpine:
      // Both legs and the spine branch off at the hips. RightUpLeg (1) would fit a rule of the
      // next lower index, but LeftUpLeg (4) would then hang from RightFoot (3).
      return kHips;
    case kRightShoulder:
    case kLeftShoulder:
      // The arms leave the spine at Spine3, which is also the parent of Neck (16), so three chains
      // meet there.
      return kSpine3;
    default:
      break;
  }
  // Thumb 1 and the "In" segments hang from their hand.
  if (isFingerRoot(bone)) return isLeftHandFingerBone(bone) ? kLeftHand : kRightHand;
  // Chains whose parent is the next lower index: legs, arms and the animated finger segments.
  if (bone == kRightLeg || bone == kRightFoot || bone == kLeftLeg || bone == kLeftFoot)
    return bone - 1;
  // The ranges start at the arm, not at the shoulder, whose parent was settled in the switch.
  // RightForeArm (9) gives RightArm (8), and LeftArm (12) gives LeftShoulder (11).
  if ((bone >= kRightArm && bone <= kRightHand) || (bone >= kLeftArm && bone <= kLeftHand))
    return bone - 1;
  // The spine chain rises from Spine (20) to Head (15): the parent is the next higher index.
  if (bone >= kHead && bone <= kSpine1) return bone + 1;
  // The first segment of each finger was handled above; the others follow the one before.
  if (isFingerChainBone(bone)) return bone - 1;
  // Bones that no rule covers, such as RightToeBase (21) or Neck1 (145), also give -1. A result of
  // -1 therefore does not prove that the bone is Hips, and callers must test for it before using
  // the result as an index.
  return -1;
}

// Membership is decided by kContactBones alone, so a number that is not in the list, even one
// outside the table, simply gives false. The table is not indexed here, so no range check is
// needed first.
bool isContactBone(int bone) {
  for (int b : kContactBones) {
    if (b == bone) return true;
  }
  return false;
}

}  // namespace ck
