// The finger channels: fingers carry fewer sensors than segments, so their angles are spread over
// the segments, missing fingers follow their neighbours and unbound hands take a relaxed pose.
#include <array>

#include "ck/base/bone_topology.h"
#include "ck/base/euler_converter.h"
#include "ck/output/bvh_data_convert.h"

namespace ck {
namespace {

// Working orders of the finger rules: the thumb bends about its own axis differently.
constexpr int kThumbOrder = kOrderYZX;
constexpr int kFingerOrder = kOrderYXZ;
constexpr int kLeftShift = kLeftHandShift;  // left-hand bone = right-hand bone + 31

// A relaxed right hand in rotation order 1 (degrees) for bones 25..48.
constexpr std::array<std::array<float, 3>, 24> kDefaultFingerPose = {{
    {21.86f, 0, 30}, {-10, 0, 0},    {-10, 0, 0}, {0, 0, 0},    // 25-28 thumb
    {0, 0, 0},       {2.55f, 0, 20}, {0, 0, 24},  {0, 0, 20},   // 29-32 index
    {0, 0, 0},       {0, 0, 0},      {0, 0, 20},  {0, 0, 24},   // 33-36
    {0, 0, 20},      {0, 0, 0},      {0, 0, 0},   {-3, 0, 20},  // 37-40
    {0, 0, 24},      {0, 0, 20},     {0, 0, 0},   {0, 0, 0},    // 41-44
    {-8.83f, 0, 20}, {0, 0, 24},     {0, 0, 20},  {0, 0, 0},    // 45-48
}};

// Spread (slot 0) of the game-mode hand; everything else is zero.
float gameModeSpread(int bone) {
  switch (bone) {
    case 30:
      return 15;
    case 40:
      return -15;
    case 45:
      return -25;
    case 61:
      return -15;
    case 71:
      return 15;
    case 76:
      return 25;
    default:
      return 0;
  }
}

void setAngles(float r[3], float a, float b, float c) {
  r[0] = a;
  r[1] = b;
  r[2] = c;
}

void copyAngles(float to[3], const float from[3]) {
  for (int k = 0; k < 3; ++k) to[k] = from[k];
}

}  // namespace

void BVHDataConvert::ApplyFingerRules() {
  EulerConverter euler;
  for (int bone = kRightHandFirstFinger; bone <= kLeftHandLastFinger; ++bone) {
    if (isThumbBone(bone))
      euler.ConvertEulerOrder(rotations_[static_cast<std::size_t>(bone)], rotationOrder_,
                              kThumbOrder);
    if (isFingerButThumbBone(bone))
      euler.ConvertEulerOrder(rotations_[static_cast<std::size_t>(bone)], rotationOrder_,
                              kFingerOrder);
  }
  auto r = [&](int bone) -> float* { return rotations_[static_cast<std::size_t>(bone)]; };

  for (int inHand : {29, 34, 39, 44, 60, 65, 70, 75}) setAngles(r(inHand), 0, 0, 0);

  for (int shift : {0, kLeftShift}) {
    float* t1 = r(25 + shift);
    float* t2 = r(26 + shift);
    float* t3 = r(27 + shift);
    t1[0] += t2[0] / 3;
    t2[0] = 2 * t2[0] / 3;
    const float half = t2[1] * 0.5f;
    t1[1] += half;
    t2[1] = half;
    t3[1] = 0;
    t1[2] = t2[2] = t3[2] = 0;
    if (!Bound(27 + shift)) setAngles(t3, 0.75f * t2[0], 0, 0);
  }

  for (int second : {31, 36, 41, 46}) DistributeFingerCurl(second, true);
  for (int second : {62, 67, 72, 77}) DistributeFingerCurl(second, false);
  CopyMissingFingerCurls(0);
  CopyMissingFingerCurls(kLeftShift);
  if (links_.fingerGameMode != nullptr && links_.fingerGameMode->load() != 0) {
    ApplyFingerGameMode();
  }

  for (int bone = kRightHandFirstFinger; bone <= kLeftHandLastFinger; ++bone) {
    if (isThumbBone(bone)) euler.ConvertEulerOrder(r(bone), kThumbOrder, rotationOrder_);
    if (isFingerButThumbBone(bone)) euler.ConvertEulerOrder(r(bone), kFingerOrder, rotationOrder_);
  }
}

void BVHDataConvert::DistributeFingerCurl(int second, bool rightHand) {
  float* p = rotations_[static_cast<std::size_t>(second - 1)];
  float* s = rotations_[static_cast<std::size_t>(second)];
  float* n = rotations_[static_cast<std::size_t>(second + 1)];
  const bool pBound = Bound(second - 1);
  const bool sBound = Bound(second);
  if (pBound && sBound) {
    s[0] = s[1] = 0;
    setAngles(n, 0, 0, 0.5f * s[2]);
  } else if (pBound) {
    const float curl = p[2];
    setAngles(s, 0, 0, 2 * curl);
    setAngles(n, 0, 0, curl);
  } else if (sBound) {
    float z = p[2];
    const bool antiJoint = links_.fingerAntiJoint == nullptr || links_.fingerAntiJoint->load() != 0;
    // A finger bent backwards past 90 degrees is read as bent forwards the long way round.
    if (antiJoint && rightHand && z < -90) z += 360;
    if (antiJoint && !rightHand && z > 90) z -= 360;
    setAngles(p, p[0], 0, 0.5f * z);
    setAngles(s, 0, 0, 0.5f * z);
    setAngles(n, 0, 0, 0.5f * z);
  }
}

void BVHDataConvert::CopyMissingFingerCurls(int shift) {
  // Middle from index, ring from middle, pinky from ring, each when its first two segments are
  // unbound.
  for (int first : {35, 40, 45}) {
    const int bone = first + shift;
    if (Bound(bone) || Bound(bone + 1)) continue;
    for (int k = 0; k < 3; ++k) {
      copyAngles(rotations_[static_cast<std::size_t>(bone + k)],
                 rotations_[static_cast<std::size_t>(bone - 5 + k)]);
    }
  }
}

void BVHDataConvert::ApplyFingerGameMode() {
  for (int shift : {0, kLeftShift}) {
    for (int first : {30, 35, 40, 45}) {
      for (int k = 0; k < 4; ++k) {
        const int bone = first + shift + k;
        float* angles = rotations_[static_cast<std::size_t>(bone)];
        angles[0] = gameModeSpread(bone);
        angles[1] = 0;
      }
    }
  }
}

void BVHDataConvert::ApplyDefaultFingerPose() {
  EulerConverter euler;
  auto pose = [&](int bone) {
    const bool left = isLeftHandFingerBone(bone);
    const auto& entry = kDefaultFingerPose[static_cast<std::size_t>(
        (left ? bone - kLeftShift : bone) - kRightHandFirstFinger)];
    float angles[3] = {left ? -entry[0] : entry[0], entry[1], left ? -entry[2] : entry[2]};
    euler.ConvertEulerOrder(angles, kFingerOrder, rotationOrder_);
    copyAngles(rotations_[static_cast<std::size_t>(bone)], angles);
  };
  for (int shift : {0, kLeftShift}) {
    if (!Bound(26 + shift) && !Bound(27 + shift)) {
      for (int bone = 25; bone <= 27; ++bone) pose(bone + shift);
    }
    if (Bound(30 + shift) || Bound(31 + shift) || Bound(32 + shift)) continue;
    for (int bone = 30; bone <= 32; ++bone) pose(bone + shift);
    for (int first : {35, 40, 45}) {
      if (Bound(first + 1 + shift)) continue;
      for (int k = 0; k < 3; ++k) pose(first + k + shift);
    }
  }
}

}  // namespace ck
