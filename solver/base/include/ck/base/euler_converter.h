// Euler angles of the six rotation orders: to rotation matrices and back, and from quaternions.
#pragma once

#include <array>

#include <Eigen/Core>

namespace ck {

// Rotation orders 0..5 name the sequence of the three channel angles: 0 XZY, 1 YXZ, 2 XYZ, 3 YZX,
// 4 ZXY, 5 ZYX. The first angle always belongs to the first letter.
constexpr int kRotationOrderCount = 6;

class EulerConverter {
 public:
  // Rotation matrices act on column vectors; m(row, column).
  using Matrix = Eigen::Matrix3d;

  EulerConverter() = default;

  static Matrix RotationX(double angle);
  static Matrix RotationY(double angle);
  static Matrix RotationZ(double angle);

  // out = R1(a1) R2(a2) R3(a3) for the order's letters, angles in radians. An unknown order
  // leaves out as it was.
  static void EulerToMatrix(Matrix& out, double a1, double a2, double a3, int order);

  // The channel angles (radians) whose product is m; zeros for an unknown order. The middle
  // angle's sine is clamped to [-1, 1] so that rounding near +-90 degrees cannot give NaN.
  static void MatrixToEuler(double out[3], const Matrix& m, int order);

  // The three angles (degrees, channel order) of a unit quaternion (w, x, y, z) in a rotation
  // order, read from the quaternion without a matrix: the intrinsic decomposition R = R1 R2 R3
  // with the middle angle in [-90, 90]; zeros for an unknown order.
  static void QuatToEulerDegrees(const float q[4], int order, float out[3]);

  // Angles in degrees from one order to another; the result is also written back over angles.
  static std::array<float, 3> ConvertEulerOrder(float angles[3], int fromOrder, int toOrder);
};

}  // namespace ck
