#include "ck/base/euler_converter.h"

#include <algorithm>
#include <cmath>

namespace ck {
namespace {

constexpr double kDegreesToRadians = 0.0174532925;
constexpr double kRadiansToDegrees = 57.29577957855229;

// The axis letters of each order: 0 = X, 1 = Y, 2 = Z.
constexpr int kOrderAxes[kRotationOrderCount][3] = {{0, 2, 1}, {1, 0, 2}, {0, 1, 2},
                                                    {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

EulerConverter::Matrix rotationAbout(int axis, double angle) {
  switch (axis) {
    case 0:
      return EulerConverter::RotationX(angle);
    case 1:
      return EulerConverter::RotationY(angle);
    default:
      return EulerConverter::RotationZ(angle);
  }
}

double clampedAsin(double v) { return std::asin(std::clamp(v, -1.0, 1.0)); }

}  // namespace

EulerConverter::Matrix EulerConverter::RotationX(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  Matrix m;
  m << 1, 0, 0, 0, c, -s, 0, s, c;
  return m;
}

EulerConverter::Matrix EulerConverter::RotationY(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  Matrix m;
  m << c, 0, s, 0, 1, 0, -s, 0, c;
  return m;
}

EulerConverter::Matrix EulerConverter::RotationZ(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  Matrix m;
  m << c, -s, 0, s, c, 0, 0, 0, 1;
  return m;
}

void EulerConverter::EulerToMatrix(Matrix& out, double a1, double a2, double a3, int order) const {
  if (order < 0 || order >= kRotationOrderCount) return;
  a1 *= factors_[0];
  a2 *= factors_[1];
  a3 *= factors_[2];
  const int* axes = kOrderAxes[order];
  out = rotationAbout(axes[0], a1) * rotationAbout(axes[1], a2) * rotationAbout(axes[2], a3);
}

void EulerConverter::MatrixToEuler(double out[3], const Matrix& m, int order) const {
  switch (order) {
    case 0:  // XZY
      out[0] = std::atan2(m(2, 1), m(1, 1));
      out[1] = clampedAsin(-m(0, 1));
      out[2] = std::atan2(m(0, 2), m(0, 0));
      break;
    case 1:  // YXZ
      out[0] = std::atan2(m(0, 2), m(2, 2));
      out[1] = clampedAsin(-m(1, 2));
      out[2] = std::atan2(m(1, 0), m(1, 1));
      break;
    case 2:  // XYZ
      out[0] = std::atan2(-m(1, 2), m(2, 2));
      out[1] = clampedAsin(m(0, 2));
      out[2] = std::atan2(-m(0, 1), m(0, 0));
      break;
    case 3:  // YZX
      out[0] = std::atan2(-m(2, 0), m(0, 0));
      out[1] = clampedAsin(m(1, 0));
      out[2] = std::atan2(-m(1, 2), m(1, 1));
      break;
    case 4:  // ZXY
      out[0] = std::atan2(-m(0, 1), m(1, 1));
      out[1] = clampedAsin(m(2, 1));
      out[2] = std::atan2(-m(2, 0), m(2, 2));
      break;
    case 5:  // ZYX
      out[0] = std::atan2(m(1, 0), m(0, 0));
      out[1] = clampedAsin(-m(2, 0));
      out[2] = std::atan2(m(2, 1), m(2, 2));
      break;
    default:
      out[0] = out[1] = out[2] = 0.0;
      return;
  }
  for (int i = 0; i < 3; ++i) out[i] *= factors_[i];
}

std::array<float, 3> EulerConverter::ConvertEulerOrder(float angles[3], int fromOrder,
                                                       int toOrder) const {
  float radians[3];
  for (int i = 0; i < 3; ++i) radians[i] = static_cast<float>(angles[i] * kDegreesToRadians);
  Matrix m = Matrix::Identity();
  EulerToMatrix(m, radians[0], radians[1], radians[2], fromOrder);
  double result[3];
  MatrixToEuler(result, m, toOrder);
  std::array<float, 3> degrees;
  for (int i = 0; i < 3; ++i) {
    degrees[i] = static_cast<float>(static_cast<float>(result[i]) * kRadiansToDegrees);
    angles[i] = degrees[i];
  }
  return degrees;
}

}  // namespace ck
