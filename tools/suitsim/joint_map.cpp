/*
 * Turns names into indices: which clip joint drives which body bone, for one clip and one sensor
 * mode. A JointMap comes from the built-in table or from text that parseJointMap reads, and
 * resolveJointMap then looks its names up in the clip and checks that the bones listed by
 * sensorBones are covered. A bone without a joint is an empty name in the map and -1 in the
 * result. Faults are thrown as Error, with the line for those found while parsing.
 */
#include "suitsim/joint_map.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "suitsim/clip.h"
#include "suitsim/error.h"

namespace suitsim {
namespace {

using namespace ck;

int bodyBoneByName(const std::string& token) {
  bool digits = !token.empty();
  for (char c : token) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    // At most two digits reach stoi, so it cannot overflow: "07" gives 7, while "007" is refused.
    // A number is not tried as a name afterwards.
    const int bone = token.size() <= 2 ? std::stoi(token) : -1;
    return bone < kSegmentCount ? bone : -1;
  }
  for (int bone = 0; bone < kSegmentCount; ++bone)
    if (token == standardBoneName(bone)) return bone;
  return -1;
}

}  // namespace

// The place in the list decides the sensor id, so reordering a list renumbers the suit: with ids
// from 1, the head is sensor 9 in the full body but 3 in the upper body. The vectors are static,
// so the returned reference stays valid.
const std::vector<int>& sensorBones(Mode mode) {
  static const std::vector<int> armOnly = {kRightShoulder, kRightArm, kRightForeArm, kRightHand,
                                           kLeftShoulder,  kLeftArm,  kLeftForeArm,  kLeftHand};
  static const std::vector<int> upperBody = {kHips,     kSpine2,       kHead,      kRightShoulder,
                                             kRightArm, kRightForeArm, kRightHand, kLeftShoulder,
                                             kLeftArm,  kLeftForeArm,  kLeftHand};
  static const std::vector<int> fullBody = {
      kHips,      kRightUpLeg,   kRightLeg, kRightFoot,     kLeftUpLeg, kLeftLeg,
      kLeftFoot,  kSpine2,       kHead,     kRightShoulder, kRightArm,  kRightForeArm,
      kRightHand, kLeftShoulder, kLeftArm,  kLeftForeArm,   kLeftHand};
  static const std::vector<int> lowerBody = {kHips,      kRightUpLeg, kRightLeg, kRightFoot,
                                             kLeftUpLeg, kLeftLeg,    kLeftFoot};
  switch (mode) {
    case Mode::ArmOnly:
      return armOnly;
    case Mode::UpperBody:
      return upperBody;
    case Mode::LowerBody:
      return lowerBody;
    case Mode::FullBody:
      break;
  }
  // Stands after the switch so that a value outside the enumerators also gets a list.
  return fullBody;
}

JointMap builtinJointMap() {
  JointMap map;
  auto& j = map.joints;
  j[kHips] = "Hips";
  j[kRightUpLeg] = "RightUpLeg";
  j[kRightLeg] = "RightLeg";
  j[kRightFoot] = "RightFoot";
  j[kLeftUpLeg] = "LeftUpLeg";
  j[kLeftLeg] = "LeftLeg";
  j[kLeftFoot] = "LeftFoot";
  j[kRightShoulder] = "RightShoulder";
  j[kRightArm] = "RightArm";
  j[kRightForeArm] = "RightForeArm";
  j[kRightHand] = "RightHand";
  j[kLeftShoulder] = "LeftShoulder";
  j[kLeftArm] = "LeftArm";
  j[kLeftForeArm] = "LeftForeArm";
  j[kLeftHand] = "LeftHand";
  j[kHead] = "Head";
  j[kNeck] = "Neck";
  // These clips have three back joints above the hips; the top one carries neck and shoulders,
  // so it is the upper back (Spine2) and Spine3 has no joint of its own.
  j[kSpine2] = "Spine1";
  // The shift by one goes on downwards: the clip's "Spine" drives Spine1, and its "LowerBack"
  // drives Spine.
  j[kSpine1] = "Spine";
  j[kSpine] = "LowerBack";
  return map;
}

JointMap parseJointMap(const std::string& text, const std::string& origin) {
  JointMap map;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    const size_t hash = line.find('#');
    // Lines left blank by this are skipped below but have been counted, so messages give the line
    // as an editor shows it.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string bone, joint, extra;
    if (!(words >> bone)) continue;
    const std::string where = origin + " line " + std::to_string(lineNumber) + ": ";
    if (!(words >> joint)) throw Error(where + "bone \"" + bone + "\" names no clip joint");
    if (words >> extra) throw Error(where + "expected \"bone joint\", found more words");
    const int index = bodyBoneByName(bone);
    if (index < 0)
      throw Error(where + "\"" + bone +
                  "\" is not a body bone (standard names Hips..Spine, 0..20)");
    // An empty name marks a free slot. As index and name lead to the same slot, "Hips a" followed
    // by "0 b" is a duplicate too.
    if (!map.joints[static_cast<size_t>(index)].empty())
      throw Error(where + "bone \"" + bone + "\" is mapped twice");
    map.joints[static_cast<size_t>(index)] = joint;
  }
  return map;
}

JointMap readJointMapFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Error("cannot read joint map file \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return parseJointMap(text.str(), "joint map \"" + path + "\"");
}

std::array<int, kSegmentCount> resolveJointMap(const JointMap& map, const Clip& clip, Mode mode) {
  std::array<int, kSegmentCount> joints;
  joints.fill(-1);
  for (int bone = 0; bone < kSegmentCount; ++bone) {
    const std::string& name = map.joints[static_cast<size_t>(bone)];
    if (name.empty()) continue;
    const int joint = clip.findJoint(name);
    // Bones without a sensor are checked as well: every name in the map must be in the clip. End
    // sites count as missing.
    if (joint < 0 || clip.joints[static_cast<size_t>(joint)].endSite)
      throw Error(std::string("joint map places bone ") + standardBoneName(bone) + " on joint \"" +
                  name + "\", which the clip \"" + clip.source + "\" does not have");
    joints[static_cast<size_t>(bone)] = joint;
  }
  for (int bone : sensorBones(mode))
    if (joints[static_cast<size_t>(bone)] < 0)
      throw Error(std::string("bone ") + standardBoneName(bone) +
                  " carries a sensor in this suit, but the joint map places no clip joint on it");
  return joints;
}

}  // namespace suitsim
