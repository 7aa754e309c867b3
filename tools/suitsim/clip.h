// A motion clip read from a BVH file: the joint hierarchy with its rest offsets and, per frame,
// every joint's local rotation and translation.
#pragma once

#include <Eigen/Geometry>
#include <string>
#include <vector>

namespace suitsim {

struct ClipJoint {
  std::string name;
  int parent = -1;         // index of the parent joint, -1 for the root
  Eigen::Vector3d offset;  // rest translation from the parent, clip units
  bool endSite = false;    // a BVH end site: a point without channels
};

struct Clip {
  std::string source;             // the file it came from
  std::vector<ClipJoint> joints;  // parents always come before their children
  double frameRate = 0;           // frames per second
  int frameCount = 0;
  // Frame-major: entry [frame * joints.size() + joint].
  std::vector<Eigen::Quaterniond> rotations;
  std::vector<Eigen::Vector3d> translations;

  // -1 when the clip has no joint of that name.
  int findJoint(const std::string& name) const;
  // Seconds from the first frame to the last.
  double duration() const { return frameCount > 1 ? (frameCount - 1) / frameRate : 0.0; }
  const Eigen::Quaterniond& rotation(int frame, int joint) const {
    return rotations[static_cast<size_t>(frame) * joints.size() + static_cast<size_t>(joint)];
  }
  const Eigen::Vector3d& translation(int frame, int joint) const {
    return translations[static_cast<size_t>(frame) * joints.size() + static_cast<size_t>(joint)];
  }
  // True when joint lies in the subtree of ancestor (a joint is in its own subtree).
  bool inSubtree(int joint, int ancestor) const;
};

// Reads a BVH file through Assimp. Throws suitsim::Error when the file cannot be read or holds no
// animation.
Clip loadClip(const std::string& path);

// Frames first..last (inclusive, clamped to the clip) as a clip of their own.
Clip cutClip(const Clip& clip, int first, int last);

// The clip with every joint's rotation and translation smoothed over time by a Gaussian of the
// given width (seconds): motion capture jitters a little from frame to frame, which angular rates
// and accelerations would magnify far beyond anything a body does.
Clip smoothClip(const Clip& clip, double sigmaSeconds);

}  // namespace suitsim
