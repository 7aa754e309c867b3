// The global orientation of each body bone in BVH axes (+x the actor's left, +y up, +z front):
// identity in the T pose facing +z. Two independent ways to it: from the solver's quaternions and
// calibration, as the BVH converter turns them, and from a BVH data frame's channel values by
// forward kinematics over the hierarchy text.
#pragma once

#include <Eigen/Geometry>
#include <array>
#include <string>
#include <vector>

#include "e2e/session.h"

namespace e2e {

using Rotations = std::array<Eigen::Quaterniond, ck::kSegmentCount>;

Rotations rotationsFromSolver(const SolvedFrame& frame,
                              const std::array<Vec, ck::kSegmentCount>& primary,
                              const std::array<Vec, ck::kSegmentCount>& secondary);

// A BVH hierarchy read from its text: joints in file order with their parents and channels.
class BvhSkeleton {
 public:
  // Throws suitsim::Error when the text is not a hierarchy of joints with channels.
  explicit BvhSkeleton(const std::string& hierarchy);

  int jointCount() const { return static_cast<int>(joints_.size()); }
  int channelCount() const { return channelCount_; }
  // The global rotation of the joints named after body bones 0..20; identity for a body bone the
  // skeleton lacks.
  Rotations globalRotations(const float* channels) const;

 private:
  struct Joint {
    std::string name;
    int parent = -1;
    int firstChannel = 0;
    std::vector<int> rotationAxes;  // 0 x, 1 y, 2 z, in channel order
    std::vector<int> rotationChannels;
    int bone = -1;  // body bone 0..20 of that name, else -1
  };
  std::vector<Joint> joints_;
  int channelCount_ = 0;
};

}  // namespace e2e
