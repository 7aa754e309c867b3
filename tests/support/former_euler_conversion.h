// The conversion between rotation orders as it was first written: the full matrix product through
// Eigen, then the angles read back. Tests hold the library's faster conversions against it bit for
// bit.
#pragma once

#include <array>

#include "ck/base/angles.h"
#include "ck/base/euler_converter.h"

namespace testsupport {

inline std::array<float, 3> formerConvertEulerOrder(float angles[3], int fromOrder, int toOrder) {
  using ck::EulerConverter;
  float radians[3];
  for (int i = 0; i < 3; ++i) radians[i] = static_cast<float>(angles[i] * ck::kRadiansPerDegree);
  EulerConverter::Matrix m = EulerConverter::Matrix::Identity();
  EulerConverter::EulerToMatrix(m, radians[0], radians[1], radians[2], fromOrder);
  double result[3];
  EulerConverter::MatrixToEuler(result, m, toOrder);
  std::array<float, 3> degrees;
  for (int i = 0; i < 3; ++i) {
    degrees[i] = static_cast<float>(static_cast<float>(result[i]) * ck::kDegreesPerRadian);
    angles[i] = degrees[i];
  }
  return degrees;
}

}  // namespace testsupport
