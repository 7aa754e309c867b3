// The HIERARCHY part of a BVH text, parsed into a list of joints.
#pragma once

#include <osg/Vec3d>

#include <string>
#include <string_view>
#include <vector>

#include "animora/joint_pose.h"

namespace Readora {

struct BvhJoint {
  std::string name;
  int parent = -1;    // index in the joint list; -1 for the root
  osg::Vec3d offset;  // from the parent, as written (BVH axes, Y up)
  Animora::JointLayout layout;
  bool hasEndSite = false;
  osg::Vec3d endSite;  // from this joint, as written
};

// The deepest nesting of joints read; deeper texts are refused rather than risking the stack.
constexpr int kMaxJointDepth = 256;

// Parses "HIERARCHY", one ROOT joint and its JOINT and End Site blocks, up to "MOTION" or the end
// of the text; what follows "MOTION" is not read. Every joint has a name of printable characters,
// an OFFSET of three finite numbers and a CHANNELS line of three rotations, or of three positions
// and three rotations, each axis once; a joint has at most one end site.
// On success fills joints in hierarchy order (each parent before its children) and returns an
// empty text; otherwise returns what is wrong and leaves joints empty. Never reads outside text.
std::string parseBvhHierarchy(std::string_view text, std::vector<BvhJoint>& joints);

}  // namespace Readora
