// Shared pieces of the suit simulator's tests: the clip, loaded once per test program, and small
// quaternion helpers in double precision.
#pragma once

#include <Eigen/Geometry>

#include "suitsim/suitsim.h"

namespace suitsimtest {

// 01_01.bvh (forward jumps), loaded on first use.
const suitsim::Clip& jumpsClip();

// Options for a short run: all postures, then the first seconds of the clip.
suitsim::Options shortRun(double clipSeconds = 2.0);

inline Eigen::Quaterniond quat(const suitsim::QuaternionF& q) {
  return Eigen::Quaterniond(q[0], q[1], q[2], q[3]);
}
inline Eigen::Vector3d vec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// The angle between two rotations, radians.
inline double angleBetween(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
  return a.normalized().angularDistance(b.normalized());
}

}  // namespace suitsimtest
