// The groups of the standard bone table that the layers test bone numbers against: hands and
// their fingers, thumbs, finger roots and tips, and the rows that never carry a sensor. Every
// range of bone numbers is named here once; callers pick the group they mean.
#pragma once

#include <array>

#include "ck/base/standard_bone_table.h"

namespace ck {

constexpr bool inBoneRange(int bone, int first, int last) { return bone >= first && bone <= last; }

// The toes' reserved rows next to the body segments, posed like the feet.
constexpr int kRightToeBase = 21;
constexpr int kLeftToeBase = 22;
// The last row before the right thumb: the toes and the hands' reserved base bones.
constexpr int kLastReservedRow = 24;

// Each hand's bones run from thumb 1 to pinky 4: thumb 1..4, then for index, middle, ring and
// pinky an in-hand bone followed by three joints and a tip. The left hand repeats the right one
// kLeftHandShift rows further on.
constexpr int kRightHandFirstFinger = 25;  // RightHandThumb1
constexpr int kRightHandLastFinger = 48;   // RightHandPinky4
constexpr int kLeftHandFirstFinger = 56;   // LeftHandThumb1
constexpr int kLeftHandLastFinger = 79;    // LeftHandPinky4
constexpr int kLeftHandShift = kLeftHandFirstFinger - kRightHandFirstFinger;
constexpr int kThumbLength = 4;   // thumb 1..4
constexpr int kFingerLength = 5;  // in-hand bone, joints 1..3 and the tip

// The first bone of each finger chain, hanging directly from the hand: thumb 1 and the in-hand
// bones of the four fingers.
constexpr std::array<int, 5> kRightFingerRoots = {25, 29, 34, 39, 44};
constexpr std::array<int, 5> kLeftFingerRoots = {56, 60, 65, 70, 75};

// The rows after the left hand's fingers up to the prop slots: the left extra finger, the toes
// and the extra neck and spine segments, which no sensor of their own ever measures.
constexpr int kFirstSpareRow = 80;
constexpr int kLastSpareRow = kFirstPropBone - 1;

// The rows after the spare rows: the prop slots and the two extra shoulder rows, whose directions
// follow the suit type rather than a calibration.
constexpr bool isPropBone(int bone) { return bone >= kFirstPropBone && bone < kBoneCount; }
// Hips and the two legs down to the feet.
constexpr bool isHipsOrLegBone(int bone) { return inBoneRange(bone, kHips, kLeftFoot); }
// Shoulder, upper arm, forearm and hand of one side.
constexpr bool isRightArmBone(int bone) { return inBoneRange(bone, kRightShoulder, kRightHand); }
constexpr bool isLeftArmBone(int bone) { return inBoneRange(bone, kLeftShoulder, kLeftHand); }
constexpr bool isArmBone(int bone) { return isRightArmBone(bone) || isLeftArmBone(bone); }
// Head, neck and spine, then the reserved rows up to the right thumb.
constexpr bool isTrunkOrReservedBone(int bone) {
  return inBoneRange(bone, kHead, kLastReservedRow);
}
constexpr bool isFootLikeBone(int bone) {
  return bone == kRightFoot || bone == kLeftFoot || bone == kRightToeBase || bone == kLeftToeBase;
}

// Thumbs and fingers of either hand, tips included.
constexpr bool isHandFingerBone(int bone) {
  return inBoneRange(bone, kRightHandFirstFinger, kRightHandLastFinger) ||
         inBoneRange(bone, kLeftHandFirstFinger, kLeftHandLastFinger);
}

constexpr bool isLeftHandFingerBone(int bone) {
  return inBoneRange(bone, kLeftHandFirstFinger, kLeftHandLastFinger);
}

// Thumb 1..4 of either hand.
constexpr bool isThumbBone(int bone) {
  return inBoneRange(bone, kRightHandFirstFinger, kRightHandFirstFinger + kThumbLength - 1) ||
         inBoneRange(bone, kLeftHandFirstFinger, kLeftHandFirstFinger + kThumbLength - 1);
}

// The four fingers of either hand without the thumbs, their in-hand bones and tips included.
constexpr bool isFingerButThumbBone(int bone) {
  return isHandFingerBone(bone) && !isThumbBone(bone);
}
constexpr bool isRightFingerButThumbBone(int bone) {
  return isFingerButThumbBone(bone) && !isLeftHandFingerBone(bone);
}
constexpr bool isLeftFingerButThumbBone(int bone) {
  return isFingerButThumbBone(bone) && isLeftHandFingerBone(bone);
}
constexpr bool isRightThumbBone(int bone) {
  return isThumbBone(bone) && !isLeftHandFingerBone(bone);
}

constexpr bool isFingerRoot(int bone) {
  for (int root : kRightFingerRoots) {
    if (bone == root) return true;
  }
  for (int root : kLeftFingerRoots) {
    if (bone == root) return true;
  }
  return false;
}

// The last bone of each thumb and finger chain, which only marks where the chain ends.
constexpr bool isFingerTip(int bone) {
  if (!isHandFingerBone(bone)) return false;
  const int fromHand = isLeftHandFingerBone(bone) ? bone - kLeftHandShift : bone;
  if (fromHand < kRightHandFirstFinger + kThumbLength) {
    return fromHand == kRightHandFirstFinger + kThumbLength - 1;
  }
  return (fromHand - kRightHandFirstFinger - kThumbLength) % kFingerLength == kFingerLength - 1;
}

// A hand bone whose parent is the bone one row before it: every finger bone but the roots.
constexpr bool isFingerChainBone(int bone) { return isHandFingerBone(bone) && !isFingerRoot(bone); }

constexpr bool isSpareRow(int bone) { return inBoneRange(bone, kFirstSpareRow, kLastSpareRow); }

}  // namespace ck
