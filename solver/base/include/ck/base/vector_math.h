// Small vector algebra on Eigen::Vector3f that keeps the library's rounding: Eigen sums three
// terms as x + (y + z) and normalises by division, while the outputs were rounded with
// left-to-right sums and a multiplication by the reciprocal length.
#pragma once

#include <Eigen/Core>

#include <array>
#include <cmath>
#include <cstddef>

namespace ck {

// Left-to-right sum of products; keeps the outputs' rounding.
inline float dot(const Eigen::Vector3f& a, const Eigen::Vector3f& b) {
  return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}
inline float length(const Eigen::Vector3f& a) { return std::sqrt(dot(a, a)); }
// The unit vector, or the vector unchanged when its length is zero; scales by the reciprocal
// length, which keeps the outputs' rounding.
inline Eigen::Vector3f normalized(const Eigen::Vector3f& a) {
  const float l = length(a);
  return l > 0 ? Eigen::Vector3f(a * (1.0f / l)) : a;
}
// A row of three floats (the form of the frame record's arrays) read and written in place as a
// vector.
inline Eigen::Map<Eigen::Vector3f> vec3(float (&row)[3]) {
  return Eigen::Map<Eigen::Vector3f>(row);
}
inline Eigen::Map<const Eigen::Vector3f> vec3(const float (&row)[3]) {
  return Eigen::Map<const Eigen::Vector3f>(row);
}
// Eigen leaves fixed-size vectors uninitialised; arrays of them start at zero through these.
template <std::size_t N>
void setZero(Eigen::Vector3f (&vectors)[N]) {
  for (Eigen::Vector3f& v : vectors) v.setZero();
}
template <std::size_t N>
std::array<Eigen::Vector3f, N> zeroVectors() {
  std::array<Eigen::Vector3f, N> vectors;
  vectors.fill(Eigen::Vector3f::Zero());
  return vectors;
}

}  // namespace ck
