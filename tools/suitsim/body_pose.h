// A pose of a clip's skeleton and its forward kinematics, plus the rig that ties the standard
// body bones to the clip's joints.
#pragma once

#include <Eigen/Geometry>
#include <array>
#include <vector>

#include "ck/base/standard_bone_table.h"
#include "suitsim/clip.h"

namespace suitsim {

// Local rotation and translation of every clip joint; the root's translation is its position.
struct Pose {
  std::vector<Eigen::Quaterniond> rotations;
  std::vector<Eigen::Vector3d> translations;
};

struct GlobalPose {
  std::vector<Eigen::Quaterniond> rotations;  // joint frame -> world
  std::vector<Eigen::Vector3d> positions;
};

void forwardKinematics(const Clip& clip, const Pose& pose, GlobalPose& out);
// The pose with every joint at its rest offset and unrotated, root at the origin.
Pose restPose(const Clip& clip);
// a blended towards b by w in 0..1: rotations along the shorter arc, translations linearly.
void blendPoses(const Pose& a, const Pose& b, double w, Pose& out);

// The standard body bones 0..20 placed on a clip.
struct Rig {
  std::array<int, ck::kSegmentCount> joint;  // clip joint that drives the bone, -1 = not placed
  // Clip joint at the bone's far end (the next placed bone down the chain, else the first point
  // below the joint), -1 when the joint is a leaf. The sensor sits half way between the two.
  std::array<int, ck::kSegmentCount> end;
  std::array<std::vector<int>, 2> footPoints;  // joints and end sites of the right, left foot
};

Rig makeRig(const Clip& clip, const std::array<int, ck::kSegmentCount>& joints);

// Where a bone's sensor sits: half way along the bone.
Eigen::Vector3d sensorSite(const Rig& rig, int bone, const GlobalPose& pose);

}  // namespace suitsim
