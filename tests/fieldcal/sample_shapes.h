// Small sample sets of known shape for the fieldcal tests.
#ifndef TESTS_FIELDCAL_SAMPLE_SHAPES_H
#define TESTS_FIELDCAL_SAMPLE_SHAPES_H

#include <Eigen/Core>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fieldcal_test {

inline void append(std::vector<std::int16_t>& values, const Eigen::Vector3d& point) {
  for (int axis = 0; axis < 3; ++axis) {
    values.push_back(static_cast<std::int16_t>(std::lround(point[axis])));
  }
}

inline void appendCopies(std::vector<std::int16_t>& values, const Eigen::Vector3d& point,
                         int copies) {
  for (int i = 0; i < copies; ++i) append(values, point);
}

// Evenly spread points of a sphere (a Fibonacci spiral), rounded.
inline std::vector<std::int16_t> evenSphere(int count, double radius,
                                            const Eigen::Vector3d& centre) {
  std::vector<std::int16_t> values;
  const double goldenTurn = M_PI * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    const double z = 1.0 - (2.0 * i + 1.0) / count;
    const double ring = std::sqrt(1.0 - z * z);
    const double phi = goldenTurn * i;
    append(values,
           centre + radius * Eigen::Vector3d(ring * std::cos(phi), ring * std::sin(phi), z));
  }
  return values;
}

// Every integer point exactly on the sphere of this radius around the origin.
inline std::vector<std::int16_t> latticeSphere(int radius) {
  std::vector<std::int16_t> values;
  for (int x = -radius; x <= radius; ++x) {
    for (int y = -radius; y <= radius; ++y) {
      const int zz = radius * radius - x * x - y * y;
      if (zz < 0) continue;
      const int z = static_cast<int>(std::lround(std::sqrt(double(zz))));
      if (z * z != zz) continue;
      append(values, Eigen::Vector3d(x, y, z));
      if (z != 0) append(values, Eigen::Vector3d(x, y, -z));
    }
  }
  return values;
}

// A circle around centre, parallel to the x-y plane.
inline std::vector<std::int16_t> flatCircle(int count, double radius,
                                            const Eigen::Vector3d& centre) {
  std::vector<std::int16_t> values;
  for (int i = 0; i < count; ++i) {
    const double a = 2 * M_PI * i / count;
    append(values, centre + radius * Eigen::Vector3d(std::cos(a), std::sin(a), 0));
  }
  return values;
}

}  // namespace fieldcal_test

#endif
