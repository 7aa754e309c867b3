#include "ck/base/quaternion.h"

#include <cmath>

namespace ck {

Vec3 Quaternion::Rotate(const float q[4], const Vec3& v) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  // t = 2 (q.xyz x v); v' = v + w t + q.xyz x t
  const float tx = 2.0f * (y * v.z - z * v.y);
  const float ty = 2.0f * (z * v.x - x * v.z);
  const float tz = 2.0f * (x * v.y - y * v.x);
  return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz),
          v.z + w * tz + (x * ty - y * tx)};
}

void Quaternion::Multiply(const float a[4], const float b[4], float out[4]) {
  const float w = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  const float x = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
  const float y = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
  const float z = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
  out[0] = w;
  out[1] = x;
  out[2] = y;
  out[3] = z;
}

void Quaternion::Conjugate(const float q[4], float out[4]) {
  out[0] = q[0];
  out[1] = -q[1];
  out[2] = -q[2];
  out[3] = -q[3];
}

void Quaternion::Normalize(float q[4]) {
  const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (n == 0.0f) {
    Identity(q);
    return;
  }
  for (int i = 0; i < 4; ++i) q[i] /= n;
}

void Quaternion::Identity(float q[4]) {
  q[0] = 1.0f;
  q[1] = q[2] = q[3] = 0.0f;
}

void Quaternion::FromMatrix(float out[4], const double m[3][3]) {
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
    if (s == 0) return Identity(out);
    w = (m[1][2] - m[2][1]) / s;
    x = s / 4;
    y = (m[0][1] + m[1][0]) / s;
    z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = root(1.0 + m[1][1] - m[0][0] - m[2][2]);
    if (s == 0) return Identity(out);
    w = (m[2][0] - m[0][2]) / s;
    x = (m[0][1] + m[1][0]) / s;
    y = s / 4;
    z = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = root(1.0 + m[2][2] - m[0][0] - m[1][1]);
    if (s == 0) return Identity(out);
    w = (m[0][1] - m[1][0]) / s;
    x = (m[0][2] + m[2][0]) / s;
    y = (m[1][2] + m[2][1]) / s;
    z = s / 4;
  }
  out[0] = static_cast<float>(w);
  out[1] = static_cast<float>(x);
  out[2] = static_cast<float>(y);
  out[3] = static_cast<float>(z);
  Normalize(out);
}

void Quaternion::ConjugateProduct(float out[4], const float p[4], const float q[4]) {
  float conj[4];
  Conjugate(q, conj);
  Multiply(conj, p, out);
}

}  // namespace ck
