// The joints of a motion skeleton, from the HIERARCHY part of a BVH text.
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

// The deepest nesting of joints taken; deeper texts are refused rather than risking the stack of
// whoever walks the skeleton.
constexpr int kMaxJointDepth = 256;

// Reads the text with the BVH text parser, which takes only a well-formed hierarchy up to
// "MOTION" or the end of the text (what follows "MOTION" is not read), and keeps it when every
// joint has what a skeleton's joint needs: a CHANNELS line of three rotations, or of three
// positions and three rotations, each axis once, and fewer than kMaxJointDepth ancestors.
// On success fills joints in hierarchy order (each parent before its children) and returns an
// empty text; otherwise returns what is wrong and leaves joints empty. Never reads outside text.
std::string parseBvhHierarchy(std::string_view text, std::vector<BvhJoint>& joints);

}  // namespace Readora
