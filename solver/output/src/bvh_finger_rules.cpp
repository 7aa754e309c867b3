// The finger channels: fingers carry fewer sensors than segments, so their angles are spread over
// the segments, missing fingers follow their neighbours and unbound hands take a relaxed pose.
//
// The rules work in their own rotation orders. A bone's angles are converted into its working
// order only when a rule first reads them, and back only when the relaxed pose does not replace
// them afterwards; a rule whose every bone the pose replaces is not run at all.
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

int workingOrder(int bone) { return isThumbBone(bone) ? kThumbOrder : kFingerOrder; }

std::size_t fingerRow(int bone) { return static_cast<std::size_t>(bone - kRightHandFirstFinger); }

// The relaxed pose of one bone (left hand mirrored) in a rotation order.
std::array<float, 3> posedAngles(int bone, int order) {
  const bool left = isLeftHandFingerBone(bone);
  const auto& entry = kDefaultFingerPose[fingerRow(left ? bone - kLeftShift : bone)];
  float angles[3] = {left ? -entry[0] : entry[0], entry[1], left ? -entry[2] : entry[2]};
  return EulerConverter::ConvertEulerOrder(angles, kFingerOrder, order);
}

// The relaxed pose of every finger bone in each rotation order, converted once.
class PoseTables {
 public:
  PoseTables() {
    for (int order = 0; order < kRotationOrderCount; ++order) {
      for (int bone = kRightHandFirstFinger; bone <= kLeftHandLastFinger; ++bone) {
        if (isHandFingerBone(bone)) {
          tables_[static_cast<std::size_t>(order)][fingerRow(bone)] = posedAngles(bone, order);
        }
      }
    }
  }
  const std::array<float, 3>& Angles(int bone, int order) const {
    return tables_[static_cast<std::size_t>(order)][fingerRow(bone)];
  }

 private:
  static constexpr int kRows = kLeftHandLastFinger - kRightHandFirstFinger + 1;
  std::array<std::array<std::array<float, 3>, kRows>, kRotationOrderCount> tables_{};
};

const PoseTables& poseTables() {
  static const PoseTables tables;  // built once, on first use, by whichever thread comes first
  return tables;
}

}  // namespace

float* BVHDataConvert::Working(int bone) {
  float* r = rotations_[static_cast<std::size_t>(bone)];
  if (working_[static_cast<std::size_t>(bone)]) return r;
  working_[static_cast<std::size_t>(bone)] = true;
  float avatarOrder[3];
  BodyAngles(bone, avatarOrder);
  BitsMemo<3>& memo = toWorkingMemo_[fingerRow(bone)];
  const int order = workingOrder(bone);
  if (memo.Find(avatarOrder, rotationOrder_, order, r)) return r;
  float converted[3] = {avatarOrder[0], avatarOrder[1], avatarOrder[2]};
  EulerConverter::ConvertEulerOrder(converted, rotationOrder_, order);
  memo.Keep(avatarOrder, rotationOrder_, order, converted);
  copyAngles(r, converted);
  return r;
}

float* BVHDataConvert::Overwritten(int bone) {
  working_[static_cast<std::size_t>(bone)] = true;
  return rotations_[static_cast<std::size_t>(bone)];
}

void BVHDataConvert::ApplyFingerRules() {
  working_.fill(false);
  for (int inHand : {29, 34, 39, 44, 60, 65, 70, 75}) setAngles(Overwritten(inHand), 0, 0, 0);

  ThumbRule(0);
  ThumbRule(kLeftShift);
  for (int second : {31, 36, 41, 46}) DistributeFingerCurl(second, true);
  for (int second : {62, 67, 72, 77}) DistributeFingerCurl(second, false);
  CopyMissingFingerCurls(0);
  CopyMissingFingerCurls(kLeftShift);
  if (links_.fingerGameMode != nullptr && links_.fingerGameMode->load() != 0) {
    ApplyFingerGameMode();
  }

  for (int bone = kRightHandFirstFinger; bone <= kLeftHandLastFinger; ++bone) {
    if (!isHandFingerBone(bone) || Posed(bone)) continue;
    float* r = Working(bone);
    const int order = workingOrder(bone);
    BitsMemo<3>& memo = fromWorkingMemo_[fingerRow(bone)];
    if (memo.Find(r, order, rotationOrder_, r)) continue;
    const float working[3] = {r[0], r[1], r[2]};
    EulerConverter::ConvertEulerOrder(r, order, rotationOrder_);
    memo.Keep(working, order, rotationOrder_, r);
  }
}

void BVHDataConvert::ThumbRule(int shift) {
  if (Posed(25 + shift) && Posed(26 + shift) && Posed(27 + shift)) return;
  float* t1 = Working(25 + shift);
  float* t2 = Working(26 + shift);
  // An unbound third segment is set from the second below; a bound one keeps its first angle.
  float* t3 = Bound(27 + shift) ? Working(27 + shift) : Overwritten(27 + shift);
  t1[0] += t2[0] / 3;
  t2[0] = 2 * t2[0] / 3;
  const float half = t2[1] * 0.5f;
  t1[1] += half;
  t2[1] = half;
  t3[1] = 0;
  t1[2] = t2[2] = t3[2] = 0;
  if (!Bound(27 + shift)) setAngles(t3, 0.75f * t2[0], 0, 0);
}

void BVHDataConvert::DistributeFingerCurl(int second, bool rightHand) {
  if (Posed(second - 1) && Posed(second) && Posed(second + 1)) return;
  const bool pBound = Bound(second - 1);
  const bool sBound = Bound(second);
  if (pBound && sBound) {
    float* s = Working(second);
    s[0] = s[1] = 0;
    setAngles(Overwritten(second + 1), 0, 0, 0.5f * s[2]);
  } else if (pBound) {
    const float curl = Working(second - 1)[2];
    setAngles(Overwritten(second), 0, 0, 2 * curl);
    setAngles(Overwritten(second + 1), 0, 0, curl);
  } else if (sBound) {
    float* p = Working(second - 1);
    float z = p[2];
    const bool antiJoint = links_.fingerAntiJoint == nullptr || links_.fingerAntiJoint->load() != 0;
    // A finger bent backwards past 90 degrees is read as bent forwards the long way round.
    if (antiJoint && rightHand && z < -90) z += 360;
    if (antiJoint && !rightHand && z > 90) z -= 360;
    setAngles(p, p[0], 0, 0.5f * z);
    setAngles(Overwritten(second), 0, 0, 0.5f * z);
    setAngles(Overwritten(second + 1), 0, 0, 0.5f * z);
  }
}

void BVHDataConvert::CopyMissingFingerCurls(int shift) {
  // Middle from index, ring from middle, pinky from ring, each when its first two segments are
  // unbound.
  for (int first : {35, 40, 45}) {
    const int bone = first + shift;
    if (Bound(bone) || Bound(bone + 1)) continue;
    if (Posed(bone) && Posed(bone + 1) && Posed(bone + 2)) continue;
    for (int k = 0; k < 3; ++k) copyAngles(Overwritten(bone + k), Working(bone - 5 + k));
  }
}

void BVHDataConvert::ApplyFingerGameMode() {
  for (int shift : {0, kLeftShift}) {
    for (int first : {30, 35, 40, 45}) {
      for (int k = 0; k < 4; ++k) {
        const int bone = first + shift + k;
        if (Posed(bone)) continue;
        float* angles = Working(bone);
        angles[0] = gameModeSpread(bone);
        angles[1] = 0;
      }
    }
  }
}

void BVHDataConvert::MarkPosedFingers() {
  posed_.fill(false);
  auto pose = [&](int first, int last) {
    for (int bone = first; bone <= last; ++bone) posed_[static_cast<std::size_t>(bone)] = true;
  };
  for (int shift : {0, kLeftShift}) {
    if (!Bound(26 + shift) && !Bound(27 + shift)) pose(25 + shift, 27 + shift);
    if (Bound(30 + shift) || Bound(31 + shift) || Bound(32 + shift)) continue;
    pose(30 + shift, 32 + shift);
    for (int first : {35, 40, 45}) {
      if (!Bound(first + 1 + shift)) pose(first + shift, first + 2 + shift);
    }
  }
}

void BVHDataConvert::ApplyDefaultFingerPose() {
  const bool tabled = isValidRotationOrder(rotationOrder_);
  for (int bone = kRightHandFirstFinger; bone <= kLeftHandLastFinger; ++bone) {
    if (!Posed(bone)) continue;
    const std::array<float, 3> angles =
        tabled ? poseTables().Angles(bone, rotationOrder_) : posedAngles(bone, rotationOrder_);
    copyAngles(rotations_[static_cast<std::size_t>(bone)], angles.data());
  }
}

}  // namespace ck
