// Which clip joint drives each body bone of the standard skeleton, and which bones carry a sensor
// in each sensor combination mode.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ck/base/standard_bone_table.h"

namespace suitsim {

struct Clip;

// The sensor combination modes, numbered as CkSetSensorCombinationMode numbers them.
enum class Mode : int { ArmOnly = 0, UpperBody = 1, FullBody = 2, LowerBody = 3 };

// Bones that carry a sensor in a suit of that mode, in the order their sensor ids are given.
// Full body is the 17-sensor suit: hips, legs, feet, shoulders, arms, hands, head and Spine2.
const std::vector<int>& sensorBones(Mode mode);

// The name of the clip joint that drives each body bone 0..20; an empty name leaves the bone out.
struct JointMap {
  std::array<std::string, ck::kSegmentCount> joints;
};

// The naming of the motion clips that assimp-testmodels ships (01_01.bvh, 01_03.bvh).
JointMap builtinJointMap();

// A mapping file: one "bone joint" pair per line, the bone by its standard name or its index
// 0..20, '#' starts a comment. The file replaces the built-in table as a whole. Throws
// suitsim::Error naming the line of any fault.
JointMap parseJointMap(const std::string& text, const std::string& origin = "joint map");
JointMap readJointMapFile(const std::string& path);

// The map checked against a clip: joint index per bone (-1 where the map names none). Throws
// suitsim::Error when the map names a joint the clip lacks, or leaves a sensor bone of mode out.
std::array<int, ck::kSegmentCount> resolveJointMap(const JointMap& map, const Clip& clip,
                                                   Mode mode);

}  // namespace suitsim
