// Quaternions as four floats {w, x, y, z}, multiplied as Hamilton products; a vector v is rotated
// by q as q v q*.
#pragma once

#include "ck/base/vec3.h"

namespace ck {

struct Quaternion {
  // v rotated by the unit quaternion q, computed in float.
  static Vec3 Rotate(const float q[4], const Vec3& v);
  // out = a * b (Hamilton product); out may alias a or b.
  static void Multiply(const float a[4], const float b[4], float out[4]);
  static void Conjugate(const float q[4], float out[4]);
  // Unit quaternion; a quaternion of norm zero becomes the identity.
  static void Normalize(float q[4]);
  static void Identity(float q[4]);
  // The unit quaternion of the rotation whose columns are the rows of m (computed in double).
  static void FromMatrix(float out[4], const double m[3][3]);
  // out = conj(q) * p: the rotation p expressed relative to q; out may alias p or q.
  static void ConjugateProduct(float out[4], const float p[4], const float q[4]);
};

}  // namespace ck
