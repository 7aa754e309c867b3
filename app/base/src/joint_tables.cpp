/*
 * Holds constant name, index and label tables, with no code that runs on them. The first two
 * arrays are parallel, so an entry moved in one must move in the other. Positions 0 to 20 equal
 * their bone index; after that gaps open: position 21, RightHandThumb1, is bone 25, and position
 * 40, LeftHandThumb1, is bone 56. A left finger bone is its right counterpart plus 31. A list that
 * is too short still compiles and leaves null names or zero indices at the end.
 */
#include "tlbase/joint_tables.h"

namespace tlbase {

// clang-format off
const std::array<const char*, kBvhJointCount> kBvhJointNamesStandardOrder = {
    "Hips", "RightUpLeg", "RightLeg", "RightFoot", "LeftUpLeg", "LeftLeg", "LeftFoot",
    "RightShoulder", "RightArm", "RightForeArm", "RightHand",
    "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
    "Head", "Neck", "Spine3", "Spine2", "Spine1", "Spine",
    "RightHandThumb1", "RightHandThumb2", "RightHandThumb3",
    "RightInHandIndex", "RightHandIndex1", "RightHandIndex2", "RightHandIndex3",
    "RightInHandMiddle", "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3",
    "RightInHandRing", "RightHandRing1", "RightHandRing2", "RightHandRing3",
    "RightInHandPinky", "RightHandPinky1", "RightHandPinky2", "RightHandPinky3",
    "LeftHandThumb1", "LeftHandThumb2", "LeftHandThumb3",
    "LeftInHandIndex", "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3",
    "LeftInHandMiddle", "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3",
    "LeftInHandRing", "LeftHandRing1", "LeftHandRing2", "LeftHandRing3",
    "LeftInHandPinky", "LeftHandPinky1", "LeftHandPinky2", "LeftHandPinky3",
};

// The standard bones that the joint set leaves out (toe bases, finger bases, in-hand thumbs, fourth
// finger segments, extra fingers) are the gaps.
const std::array<int, kBvhJointCount> kBvhJointBoneIndices = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    25, 26, 27, 29, 30, 31, 32, 34, 35, 36, 37, 39, 40, 41, 42, 44, 45, 46, 47,
    56, 57, 58, 60, 61, 62, 63, 65, 66, 67, 68, 70, 71, 72, 73, 75, 76, 77, 78,
};

// The spine runs upwards here, from Spine to Head, and before the arms; the standard order lists
// it from Head down, after them. A position in this table must not be used with
// kBvhJointBoneIndices: position 7 is Spine here, but entry 7 there belongs to RightShoulder, and
// Spine is bone 20.
const std::array<const char*, kBvhJointCount> kBvhJointNamesHierarchyOrder = {
    "Hips", "RightUpLeg", "RightLeg", "RightFoot", "LeftUpLeg", "LeftLeg", "LeftFoot",
    "Spine", "Spine1", "Spine2", "Spine3", "Neck", "Head",
    "RightShoulder", "RightArm", "RightForeArm", "RightHand",
    "RightHandThumb1", "RightHandThumb2", "RightHandThumb3",
    "RightInHandIndex", "RightHandIndex1", "RightHandIndex2", "RightHandIndex3",
    "RightInHandMiddle", "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3",
    "RightInHandRing", "RightHandRing1", "RightHandRing2", "RightHandRing3",
    "RightInHandPinky", "RightHandPinky1", "RightHandPinky2", "RightHandPinky3",
    "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
    "LeftHandThumb1", "LeftHandThumb2", "LeftHandThumb3",
    "LeftInHandIndex", "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3",
    "LeftInHandMiddle", "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3",
    "LeftInHandRing", "LeftHandRing1", "LeftHandRing2", "LeftHandRing3",
    "LeftInHandPinky", "LeftHandPinky1", "LeftHandPinky2", "LeftHandPinky3",
};
// clang-format on

const std::array<const char*, 3> kVectorComponentLabels = {"X", "Y", "Z"};
// S comes first, so index 1 is X here but Y in a vector channel.
const std::array<const char*, 4> kQuaternionComponentLabels = {"S", "X", "Y", "Z"};

}  // namespace tlbase
