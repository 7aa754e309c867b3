// The avatar's skeleton: the solver's BVH joints with the avatar's own proportions.
#include "avatar_model.h"

namespace avatarmodel {
namespace {

// One side's limbs and hand, written for the right side (-x); the left mirrors x.
struct SideBone {
  const char* name;  // without the side's "Right"/"Left"
  const char* parent;
  double x, y, z;
};

constexpr SideBone kLegs[] = {
    {"UpLeg", "Hips", -9.5, -5.0, 0},
    {"Leg", "UpLeg", 0, -44.0, 0},
    {"Foot", "Leg", 0, -42.0, 0},
};

constexpr SideBone kArm[] = {
    {"Shoulder", "Spine3", -3.2, 7.5, 0},
    {"Arm", "Shoulder", -13.5, 0, 0},
    {"ForeArm", "Arm", -27.0, 0, 0},
    {"Hand", "ForeArm", -25.0, 0, 0},
};

constexpr SideBone kHand[] = {
    {"HandThumb1", "Hand", -2.4, -0.4, 3.1},          {"HandThumb2", "HandThumb1", -3.7, 0, 0},
    {"HandThumb3", "HandThumb2", -2.7, 0, 0},         {"InHandIndex", "Hand", -3.3, 0.5, 2.0},
    {"HandIndex1", "InHandIndex", -5.3, -0.1, 1.0},   {"HandIndex2", "HandIndex1", -3.6, 0, 0},
    {"HandIndex3", "HandIndex2", -2.1, 0, 0},         {"InHandMiddle", "Hand", -3.5, 0.5, 0.7},
    {"HandMiddle1", "InHandMiddle", -5.4, -0.1, 0.3}, {"HandMiddle2", "HandMiddle1", -4.0, 0, 0},
    {"HandMiddle3", "HandMiddle2", -2.5, 0, 0},       {"InHandRing", "Hand", -3.4, 0.5, -0.2},
    {"HandRing1", "InHandRing", -4.9, -0.1, -0.5},    {"HandRing2", "HandRing1", -3.5, 0, 0},
    {"HandRing3", "HandRing2", -2.4, 0, 0},           {"InHandPinky", "Hand", -3.2, 0.4, -1.2},
    {"HandPinky1", "InHandPinky", -4.3, -0.1, -1.1},  {"HandPinky2", "HandPinky1", -2.8, 0, 0},
    {"HandPinky3", "HandPinky2", -1.8, 0, 0},
};

// Parents named in the tables without a side take the side, except the trunk's bones.
std::string sided(const char* side, const char* name) {
  const std::string bone(name);
  return bone == "Hips" || bone == "Spine3" ? bone : side + bone;
}

template <std::size_t N>
void addSide(std::vector<AvatarBone>& bones, const SideBone (&table)[N], bool left) {
  const char* side = left ? "Left" : "Right";
  for (const SideBone& bone : table) {
    bones.push_back({sided(side, bone.name), sided(side, bone.parent),
                     osg::Vec3d(left ? -bone.x : bone.x, bone.y, bone.z)});
  }
}

std::vector<AvatarBone> makeBones() {
  std::vector<AvatarBone> bones;
  bones.push_back({"Hips", "", osg::Vec3d(0, 94.0, 0)});
  addSide(bones, kLegs, false);
  addSide(bones, kLegs, true);
  const char* spine[][2] = {{"Spine", "Hips"},    {"Spine1", "Spine"}, {"Spine2", "Spine1"},
                            {"Spine3", "Spine2"}, {"Neck", "Spine3"},  {"Head", "Neck"}};
  const double spineLengths[] = {9.0, 10.5, 10.5, 11.0, 11.5, 9.5};
  for (int i = 0; i < 6; ++i) {
    bones.push_back({spine[i][0], spine[i][1], osg::Vec3d(0, spineLengths[i], 0)});
  }
  addSide(bones, kArm, false);
  addSide(bones, kHand, false);
  addSide(bones, kArm, true);
  addSide(bones, kHand, true);
  // Props hang in front of the hips, spread out so that the bare model shows each.
  for (int k = 0; k < 5; ++k) {
    bones.push_back({"Props" + std::to_string(k), "Hips", osg::Vec3d(-20.0 + 10.0 * k, 0, 25.0)});
  }
  return bones;
}

}  // namespace

const std::vector<AvatarBone>& avatarBones() {
  static const std::vector<AvatarBone> bones = makeBones();
  return bones;
}

}  // namespace avatarmodel
