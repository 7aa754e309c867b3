/*
 * Quaternion helpers for rotating vectors, composing rotations and converting matrices. Under
 * rotate, a product applies its right-hand factor first, and fromMatrix follows the same sense of
 * rotation.
 */
#include "ck/base/quaternion.h"

#include <cmath>

namespace ck {

// Expects a unit quaternion, as nothing is normalised here. For a quarter turn about z, w = z =
// 0.7071 and v = (1, 0, 0) give ty = 1.4142 and the result (0, 1, 0).
Eigen::Vector3f rotate(const Eigen::Quaternionf& q, const Eigen::Vector3f& v) {
  const float w = q.w(), x = q.x(), y = q.y(), z = q.z();
  // t = 2 (q.xyz x v); v' = v + w t + q.xyz x t
  const float tx = 2.0f * (y * v.z() - z * v.y());
  const float ty = 2.0f * (z * v.x() - x * v.z());
  const float tz = 2.0f * (x * v.y() - y * v.x());
  return {v.x() + w * tx + (y * tz - z * ty), v.y() + w * ty + (z * tx - x * tz),
          v.z() + w * tz + (x * ty - y * tx)};
}

Eigen::Quaternionf multiply(const Eigen::Quaternionf& a, const Eigen::Quaternionf& b) {
  const float w = a.w() * b.w() - a.x() * b.x() - a.y() * b.y() - a.z() * b.z();
  const float x = a.w() * b.x() + a.x() * b.w() + a.y() * b.z() - a.z() * b.y();
  const float y = a.w() * b.y() - a.x() * b.z() + a.y() * b.w() + a.z() * b.x();
  const float z = a.w() * b.z() + a.x() * b.y() - a.y() * b.x() + a.z() * b.w();
  return Eigen::Quaternionf(w, x, y, z);
}

Eigen::Quaternionf normalizedOrIdentity(const Eigen::Quaternionf& q) {
  const float n = std::sqrt(q.w() * q.w() + q.x() * q.x() + q.y() * q.y() + q.z() * q.z());
  if (n == 0.0f) return Eigen::Quaternionf::Identity();
  return Eigen::Quaternionf(q.w() / n, q.x() / n, q.y() / n, q.z() / n);
}

// The rows of m are the images of the x, y and z axes, so the transposed matrix gives the inverse
// rotation. Each branch takes its root from a component that is large for a rotation, which keeps
// the divisor s away from zero. A half turn about x, with diagonal (1, -1, -1), has trace -1 and
// takes the second branch: s = 4, x = 1, w = 0.
Eigen::Quaternionf fromMatrix(const double m[3][3]) {
  const double trace = m[0][0] + m[1][1] + m[2][2];
  double w, x, y, z;
  // A matrix far from a rotation can leave no positive root; it maps to the identity rather than
  // to NaN.
  auto root = [](double v) { return v > 0 ? 2.0 * std::sqrt(v) : 0.0; };
  if (trace > 0) {
    const double s = root(trace + 1.0);
    w = s / 4;
    x = (m[1][2] - m[2][1]) / s;
    y = (m[2][0] - m[0][2]) / s;
    z = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = root(1.0 + m[0][0] - m[1][1] - m[2][2]);
    if (s == 0) return Eigen::Quaternionf::Identity();
    w = (m[1][2] - m[2][1]) / s;
    x = s / 4;
    y = (m[0][1] + m[1][0]) / s;
    z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = root(1.0 + m[1][1] - m[0][0] - m[2][2]);
    if (s == 0) return Eigen::Quaternionf::Identity();
    w = (m[2][0] - m[0][2]) / s;
    x = (m[0][1] + m[1][0]) / s;
    y = s / 4;
    z = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = root(1.0 + m[2][2] - m[0][0] - m[1][1]);
    // A NaN on the diagonal fails the comparisons it takes part in, so it ends in this branch or
    // the one before it with s at 0.
    if (s == 0) return Eigen::Quaternionf::Identity();
    w = (m[0][1] - m[1][0]) / s;
    x = (m[0][2] + m[2][0]) / s;
    y = (m[1][2] + m[2][1]) / s;
    z = s / 4;
  }
  return normalizedOrIdentity(Eigen::Quaternionf(static_cast<float>(w), static_cast<float>(x),
                                                 static_cast<float>(y), static_cast<float>(z)));
}

// For unit quaternions this is the rotation r with q * r = p, so equal inputs give the identity.
// Note that q, the second argument, becomes the left factor.
Eigen::Quaternionf conjugateProduct(const Eigen::Quaternionf& p, const Eigen::Quaternionf& q) {
  return multiply(q.conjugate(), p);
}

}  // namespace ck
