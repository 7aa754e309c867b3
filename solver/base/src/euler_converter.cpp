#include "ck/base/euler_converter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "ck/base/angles.h"

namespace ck {
namespace {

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

bool isKnownOrder(int order) { return order >= 0 && order < kRotationOrderCount; }

double clampedAsin(double v) { return std::asin(std::clamp(v, -1.0, 1.0)); }

using Rows = double[3][3];

// The elementary rotation about an axis, entry for entry as RotationX/Y/Z fill it.
void elementary(int axis, double angle, Rows& m) {
  const double c = std::cos(angle), s = std::sin(angle);
  auto fill = [&m](std::initializer_list<double> rowByRow) {
    const double* v = rowByRow.begin();
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) m[r][k] = *v++;
    }
  };
  switch (axis) {
    case 0:
      fill({1, 0, 0, 0, c, -s, 0, s, c});
      break;
    case 1:
      fill({c, 0, s, 0, 1, 0, -s, 0, c});
      break;
    default:
      fill({c, -s, 0, s, c, 0, 0, 0, 1});
      break;
  }
}

// Entry (i, j) of l r summed as Eigen's fixed-size 3x3 product sums it: rows 0 and 1 go through a
// two-lane packet that adds each term onto the running sum, row 2 is a scalar reduction that
// pairs the last two terms first. Every term is kept, zero factors included, so that the signs of
// zero entries come out the same. (A product of elementary rotations has at most two non-zero
// terms per entry, so the order of the sums could only show in the payload of a NaN.)
double productEntry(const Rows& l, const Rows& r, int i, int j) {
  if (i < 2) return l[i][2] * r[2][j] + (l[i][1] * r[1][j] + l[i][0] * r[0][j]);
  return l[2][0] * r[0][j] + (l[2][1] * r[1][j] + l[2][2] * r[2][j]);
}

// The five entries MatrixToEuler reads for each order, in its reading order.
constexpr int kReadEntries[kRotationOrderCount][5][2] = {
    {{2, 1}, {1, 1}, {0, 1}, {0, 2}, {0, 0}}, {{0, 2}, {2, 2}, {1, 2}, {1, 0}, {1, 1}},
    {{1, 2}, {2, 2}, {0, 2}, {0, 1}, {0, 0}}, {{2, 0}, {0, 0}, {1, 0}, {1, 2}, {1, 1}},
    {{0, 1}, {1, 1}, {2, 1}, {2, 0}, {2, 2}}, {{1, 0}, {0, 0}, {2, 0}, {2, 1}, {2, 2}}};

// MatrixToEuler of EulerToMatrix for two known orders, computing only the entries that are read;
// one instance per pair of orders, so that every index is a constant. The angles come as the
// floats they were rounded to and are widened only here: GCC 12 at -O2 dropped that rounding for
// a double copy made by the caller, which the bit-for-bit comparison with the full product caught.
template <int From, int To>
void convertKnownOrders(const float a[3], double out[3]) {
  Rows first, second, third;
  elementary(kOrderAxes[From][0], a[0], first);
  elementary(kOrderAxes[From][1], a[1], second);
  elementary(kOrderAxes[From][2], a[2], third);
  constexpr auto& read = kReadEntries[To];
  Rows product;
  for (int row = 0; row < 3; ++row) {
    bool needed = false;
    for (const auto& entry : read) needed = needed || entry[0] == row;
    if (!needed) continue;
    for (int k = 0; k < 3; ++k) product[row][k] = productEntry(first, second, row, k);
  }
  EulerConverter::Matrix m = EulerConverter::Matrix::Zero();
  for (const auto& entry : read) {
    m(entry[0], entry[1]) = productEntry(product, third, entry[0], entry[1]);
  }
  EulerConverter::MatrixToEuler(out, m, To);
}

using Conversion = void (*)(const float a[3], double out[3]);

template <int From, int... To>
constexpr std::array<Conversion, kRotationOrderCount> conversionsFrom(
    std::integer_sequence<int, To...>) {
  return {&convertKnownOrders<From, To>...};
}

template <int... From>
constexpr std::array<std::array<Conversion, kRotationOrderCount>, kRotationOrderCount>
conversionTable(std::integer_sequence<int, From...>) {
  return {conversionsFrom<From>(std::make_integer_sequence<int, kRotationOrderCount>())...};
}

constexpr auto kConversions =
    conversionTable(std::make_integer_sequence<int, kRotationOrderCount>());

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

void EulerConverter::EulerToMatrix(Matrix& out, double a1, double a2, double a3, int order) {
  if (order < 0 || order >= kRotationOrderCount) return;
  const int* axes = kOrderAxes[order];
  out = rotationAbout(axes[0], a1) * rotationAbout(axes[1], a2) * rotationAbout(axes[2], a3);
}

void EulerConverter::MatrixToEuler(double out[3], const Matrix& m, int order) {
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
}

std::array<float, 3> EulerConverter::ConvertEulerOrder(float angles[3], int fromOrder,
                                                       int toOrder) {
  float radians[3];
  for (int i = 0; i < 3; ++i) radians[i] = static_cast<float>(angles[i] * kRadiansPerDegree);
  double result[3];
  if (isKnownOrder(fromOrder) && isKnownOrder(toOrder)) {
    const Conversion convert =
        kConversions[static_cast<std::size_t>(fromOrder)][static_cast<std::size_t>(toOrder)];
    convert(radians, result);
  } else {
    Matrix m = Matrix::Identity();
    EulerToMatrix(m, radians[0], radians[1], radians[2], fromOrder);
    MatrixToEuler(result, m, toOrder);
  }
  std::array<float, 3> degrees;
  for (int i = 0; i < 3; ++i) {
    degrees[i] = static_cast<float>(static_cast<float>(result[i]) * kDegreesPerRadian);
    angles[i] = degrees[i];
  }
  return degrees;
}

void EulerConverter::QuatToEulerDegrees(const float q[4], int order, float out[3]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  double a, b, c, s;
  switch (order) {
    case 0:
      a = y;
      b = x;
      c = z;
      s = 1;
      break;
    case 1:
      a = z;
      b = y;
      c = x;
      s = 1;
      break;
    case 2:
      a = -z;
      b = x;
      c = y;
      s = -1;
      break;
    case 3:
      a = -x;
      b = y;
      c = z;
      s = -1;
      break;
    case 4:
      a = -y;
      b = z;
      c = x;
      s = -1;
      break;
    case 5:
      a = x;
      b = z;
      c = y;
      s = 1;
      break;
    default:
      out[0] = out[1] = out[2] = 0;
      return;
  }
  double sine = 2 * (c * w - b * a);
  sine = sine > 1 ? 1 : (sine < -1 ? -1 : sine);
  out[0] = static_cast<float>(std::atan2(2 * (c * a + b * w), 1 - 2 * (b * b + c * c)) *
                              kDegreesPerRadian);
  out[1] = static_cast<float>(std::asin(sine) * kDegreesPerRadian);
  out[2] = static_cast<float>(std::atan2(s * 2 * (b * c + a * w), 1 - 2 * (a * a + c * c)) *
                              kDegreesPerRadian);
}

}  // namespace ck
