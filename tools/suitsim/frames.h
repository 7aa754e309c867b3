// The change between the clip's BVH axes (y up, front +z, left +x) and the solver frame (z down,
// front +y, left +x): a solver vector (x, y, z) is the BVH vector (x, -z, y).
#pragma once

#include <Eigen/Geometry>

namespace suitsim {

// BVH axes -> solver axes, as a rotation: (X, Y, Z) -> (X, Z, -Y).
inline Eigen::Quaterniond bvhToSolver() {
  return Eigen::Quaterniond(Eigen::AngleAxisd(-M_PI / 2, Eigen::Vector3d::UnitX()));
}

inline Eigen::Vector3d toSolver(const Eigen::Vector3d& bvh) { return {bvh.x(), bvh.z(), -bvh.y()}; }
inline Eigen::Vector3d toBvh(const Eigen::Vector3d& solver) {
  return {solver.x(), -solver.z(), solver.y()};
}

// A rotation given in BVH axes, expressed in solver axes (and back).
inline Eigen::Quaterniond toSolver(const Eigen::Quaterniond& bvh) {
  const Eigen::Quaterniond m = bvhToSolver();
  return m * bvh * m.conjugate();
}
inline Eigen::Quaterniond toBvh(const Eigen::Quaterniond& solver) {
  const Eigen::Quaterniond m = bvhToSolver();
  return m.conjugate() * solver * m;
}

}  // namespace suitsim
