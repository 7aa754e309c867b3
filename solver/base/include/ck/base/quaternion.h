// Quaternion helpers on Eigen::Quaternionf, multiplied as Hamilton products; a vector v is rotated
// by q as q v q*. Records and the C interface store quaternions as four floats {w, x, y, z}; they
// cross into Eigen (whose coefficients are x, y, z, w) only through fromWxyz and toWxyz.
#pragma once

#include "ck/base/vector_math.h"

#include <Eigen/Geometry>

namespace ck {

// The quaternion stored as {w, x, y, z}.
inline Eigen::Quaternionf fromWxyz(const float wxyz[4]) {
  return Eigen::Quaternionf(wxyz[0], wxyz[1], wxyz[2], wxyz[3]);
}
// Stores q as {w, x, y, z}.
inline void toWxyz(const Eigen::Quaternionf& q, float wxyz[4]) {
  wxyz[0] = q.w();
  wxyz[1] = q.x();
  wxyz[2] = q.y();
  wxyz[3] = q.z();
}

// v rotated by the unit quaternion q, computed in float.
Eigen::Vector3f rotate(const Eigen::Quaternionf& q, const Eigen::Vector3f& v);
// a * b (Hamilton product) summed term by term in order; Eigen's vectorised product keeps the
// outputs' rounding only by chance.
Eigen::Quaternionf multiply(const Eigen::Quaternionf& a, const Eigen::Quaternionf& b);
// Unit quaternion; a quaternion of norm zero becomes the identity. Divides by the left-to-right
// norm, which keeps the outputs' rounding.
Eigen::Quaternionf normalizedOrIdentity(const Eigen::Quaternionf& q);
// The unit quaternion of the rotation whose columns are the rows of m (computed in double).
Eigen::Quaternionf fromMatrix(const double m[3][3]);
// conj(q) * p: the rotation p expressed relative to q.
Eigen::Quaternionf conjugateProduct(const Eigen::Quaternionf& p, const Eigen::Quaternionf& q);

}  // namespace ck
