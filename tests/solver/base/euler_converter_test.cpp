/*
 * Checks the conversions between Euler angles and rotation matrices for every order, then the
 * direct change from one order to another. EulerToMatrix and MatrixToEuler work in radians and
 * double, ConvertEulerOrder in degrees and float, writing its result back into its argument as
 * well as returning it. Matrices are compared with products built here from the elementary
 * rotations. ConvertEulerOrder is also compared bit for bit with a reference conversion from the
 * test support code, so a change to its arithmetic that only alters rounding fails too.
 */
#include "ck/base/euler_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "support/former_euler_conversion.h"

namespace ck {
namespace {

constexpr double kPi = 3.14159265358979323846;
double rad(double degrees) { return degrees * kPi / 180.0; }

using Matrix = EulerConverter::Matrix;

// The product each order names, built independently of the converter's table.
Matrix expectedProduct(int order, double a1, double a2, double a3) {
  // Angles belong to positions, not to axes: a1 turns about whichever axis the order names first.
  // All nine rotations are built up front so that each case reads as its product.
  const Matrix x1 = EulerConverter::RotationX(a1), y1 = EulerConverter::RotationY(a1),
               z1 = EulerConverter::RotationZ(a1);
  const Matrix x2 = EulerConverter::RotationX(a2), y2 = EulerConverter::RotationY(a2),
               z2 = EulerConverter::RotationZ(a2);
  const Matrix x3 = EulerConverter::RotationX(a3), y3 = EulerConverter::RotationY(a3),
               z3 = EulerConverter::RotationZ(a3);
  switch (order) {
    case 0:
      return x1 * z2 * y3;
    case 1:
      return y1 * x2 * z3;
    case 2:
      return x1 * y2 * z3;
    case 3:
      return y1 * z2 * x3;
    case 4:
      return z1 * x2 * y3;
    // Order 5. An unknown order would land here too, so callers must pass 0 to 5.
    default:
      return z1 * y2 * x3;
  }
}

TEST(EulerConverter, ElementaryRotationsTurnTheNextAxisPositively) {
  const Eigen::Vector3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  // With column vectors, a positive quarter turn takes y to z about X, z to x about Y and x to y
  // about Z, which is the right-handed convention.
  EXPECT_TRUE((EulerConverter::RotationX(rad(90)) * y).isApprox(z, 1e-12));
  EXPECT_TRUE((EulerConverter::RotationY(rad(90)) * z).isApprox(x, 1e-12));
  EXPECT_TRUE((EulerConverter::RotationZ(rad(90)) * x).isApprox(y, 1e-12));
}

class EulerOrders : public ::testing::TestWithParam<int> {};

TEST_P(EulerOrders, MatrixIsTheProductInChannelOrder) {
  const int order = GetParam();
  EulerConverter c;
  Matrix m;
  // Three different angles, none of them zero, so that swapped factors or a flipped sign change
  // the matrix.
  c.EulerToMatrix(m, 0.3, -0.7, 1.1, order);
  EXPECT_TRUE(m.isApprox(expectedProduct(order, 0.3, -0.7, 1.1), 1e-12));
}

TEST_P(EulerOrders, AnglesToMatrixToAnglesRoundTripsAwayFromTheSingularAngles) {
  const int order = GetParam();
  EulerConverter c;
  // The middle angle stays strictly between -90 and 90 and the outer ones within 180 either way.
  // In that range a rotation has a single triple, so the angles themselves can be compared; {-35,
  // -89, 179} comes close to the edge.
  const double cases[][3] = {{0, 0, 0},       {10, 20, 30},    {-170, 85, 170},
                             {120, -60, -45}, {-35, -89, 179}, {5, 45, -120}};
  for (const auto& deg : cases) {
    Matrix m;
    c.EulerToMatrix(m, rad(deg[0]), rad(deg[1]), rad(deg[2]), order);
    double back[3];
    c.MatrixToEuler(back, m, order);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(back[i], rad(deg[i]), 1e-9) << "order " << order << " angle " << i;
    }
  }
}

TEST_P(EulerOrders, MatrixToAnglesToMatrixRoundTrips) {
  const int order = GetParam();
  EulerConverter c;
  // This is the product of order 4, so the other orders have to find angles that nobody chose. The
  // matrices are compared, not the angles, because several triples can describe one rotation.
  const Matrix m = (EulerConverter::RotationZ(0.4) * EulerConverter::RotationX(-1.2) *
                    EulerConverter::RotationY(2.5));
  double angles[3];
  c.MatrixToEuler(angles, m, order);
  Matrix back;
  c.EulerToMatrix(back, angles[0], angles[1], angles[2], order);
  EXPECT_TRUE(back.isApprox(m, 1e-12)) << "order " << order;
}

TEST_P(EulerOrders, ConvertingToTheSameOrderKeepsTheAngles) {
  const int order = GetParam();
  EulerConverter c;
  // The middle angle is inside the unique range, so these very angles must come back and not an
  // equivalent triple.
  float angles[3] = {-150.0f, 60.0f, 33.5f};
  const auto result = c.ConvertEulerOrder(angles, order, order);
  EXPECT_NEAR(result[0], -150.0f, 1e-3);
  EXPECT_NEAR(result[1], 60.0f, 1e-3);
  EXPECT_NEAR(result[2], 33.5f, 1e-3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(angles[i], result[i]) << "written back";
}

TEST_P(EulerOrders, ConversionKeepsTheRotation) {
  const int from = GetParam();
  EulerConverter c;
  for (int to = 0; to < kRotationOrderCount; ++to) {
    float angles[3] = {25.0f, -40.0f, 70.0f};
    Matrix before;
    // Built from the literals because ConvertEulerOrder overwrites the array. The tolerance below
    // is looser than in the double tests since the angles pass through float.
    c.EulerToMatrix(before, rad(25), rad(-40), rad(70), from);
    c.ConvertEulerOrder(angles, from, to);
    Matrix after;
    c.EulerToMatrix(after, rad(angles[0]), rad(angles[1]), rad(angles[2]), to);
    EXPECT_TRUE(after.isApprox(before, 1e-5)) << from << " -> " << to;
  }
}

INSTANTIATE_TEST_SUITE_P(AllOrders, EulerOrders, ::testing::Range(0, kRotationOrderCount));

// Equal bits, or NaN on both sides (whose sign the compiler may take from either operand).
bool sameBits(float a, float b) {
  // Needed before the bit comparison: NaN has many encodings, and == is false even for a NaN and
  // itself.
  if (std::isnan(a) && std::isnan(b)) return true;
  std::uint32_t x = 0, y = 0;
  // Copying the bits keeps 0.0f and -0.0f apart, which == would call equal.
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// Compares one triple over every pair of orders, unknown ones included; returns the number of
// differing results.
int countDifferences(const float angles[3]) {
  int differences = 0;
  // From -1 to kRotationOrderCount inclusive, so both ends are unknown orders and their handling
  // must match the reference as well.
  for (int from = -1; from <= kRotationOrderCount; ++from) {
    for (int to = -1; to <= kRotationOrderCount; ++to) {
      // Fresh copies for every pair, since both conversions write into their argument.
      float fast[3] = {angles[0], angles[1], angles[2]};
      float former[3] = {angles[0], angles[1], angles[2]};
      const auto result = EulerConverter::ConvertEulerOrder(fast, from, to);
      testsupport::formerConvertEulerOrder(former, from, to);
      for (int i = 0; i < 3; ++i) {
        if (!sameBits(fast[i], former[i]) || !sameBits(result[i], former[i])) {
          ADD_FAILURE() << angles[0] << ", " << angles[1] << ", " << angles[2] << " from " << from
                        << " to " << to << ": " << fast[i] << " against " << former[i];
          ++differences;
          // Counts a pair of orders once, however many of its three angles differ.
          break;
        }
      }
    }
  }
  return differences;
}

// Angles whose sines or cosines are exactly zero or round to it, on both sides of the zeros,
// signed zeros, the gimbal angles and values near the ends of the float range.
const float kSpecialAngles[] = {0.0f,    -0.0f,  90.0f,  -90.0f, 180.0f, -180.0f, 270.0f,
                                -270.0f, 360.0f, 720.0f, 45.0f,  1e-30f, -1e-30f, 1e-45f,
                                -1e-45f, 89.99f, 90.01f, 1e30f,  -1e30f, 5156.62f};
// Every triple of these goes through every pair of orders.
const float kGridAngles[] = {0.0f,    -0.0f,  90.0f,   -90.0f, 180.0f,
                             -180.0f, 270.0f, -360.0f, 1e-30f, -1e-45f};

TEST(ConvertEulerOrder, GivesTheFullProductsBitsOnEveryTripleOfZeroAndGimbalAngles) {
  int differences = 0;
  for (float a : kGridAngles) {
    for (float b : kGridAngles) {
      for (float c : kGridAngles) {
        const float angles[3] = {a, b, c};
        differences += countDifferences(angles);
        // ADD_FAILURE has already failed the test; the count only stops the run before thousands
        // of the 1000 triples times all order pairs flood the log. One triple can add several
        // differences, so the total may end well above 10.
        if (differences > 10) return;
      }
    }
  }
}

TEST(ConvertEulerOrder, GivesTheFullProductsBitsOnRandomAngles) {
  // The fixed seed repeats the same triples on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<float> wide(-400.0f, 400.0f);
  std::uniform_real_distribution<float> narrow(-2.0f, 2.0f);
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<std::size_t> special(0, std::size(kSpecialAngles) - 1);
  int differences = 0;
  for (int triple = 0; triple < 3000 && differences <= 10; ++triple) {
    float angles[3];
    for (float& a : angles) {
      const int k = kind(rng);
      // Of six equally likely kinds, one picks a special angle, one a small angle within 2 degrees
      // of zero and four the wide range. Each angle draws its own kind, so special and ordinary
      // values mix within a triple.
      a = k == 0 ? kSpecialAngles[special(rng)] : (k == 1 ? narrow(rng) : wide(rng));
    }
    differences += countDifferences(angles);
  }
}

TEST(EulerConverter, ZyxYawBecomesTheLastXyzAngle) {
  EulerConverter c;
  Matrix m;
  // Order 5 is Z, Y, X, so its first angle turns about Z. In order 2, X, Y, Z, the same turn is
  // the third angle.
  c.EulerToMatrix(m, rad(30), 0, 0, 5);
  EXPECT_TRUE(m.isApprox(EulerConverter::RotationZ(rad(30)), 1e-12));
  float angles[3] = {30.0f, 0.0f, 0.0f};
  const auto xyz = c.ConvertEulerOrder(angles, 5, 2);
  EXPECT_NEAR(xyz[0], 0.0f, 1e-4);
  EXPECT_NEAR(xyz[1], 0.0f, 1e-4);
  EXPECT_NEAR(xyz[2], 30.0f, 1e-4);
}

TEST(EulerConverter, UnknownOrderLeavesTheMatrixAndGivesZeroAngles) {
  EulerConverter c;
  // No rotation has elements of 7, so any write to the matrix would show.
  Matrix m = Matrix::Constant(7.0);
  c.EulerToMatrix(m, 0.1, 0.2, 0.3, 6);
  EXPECT_TRUE(m.isApprox(Matrix::Constant(7.0)));
  c.EulerToMatrix(m, 0.1, 0.2, 0.3, -1);
  EXPECT_TRUE(m.isApprox(Matrix::Constant(7.0)));
  double angles[3] = {1, 2, 3};
  // The two directions differ for an unknown order: the matrix is left alone, while the angles are
  // overwritten with zeros.
  c.MatrixToEuler(angles, Matrix::Identity(), 6);
  EXPECT_EQ(angles[0], 0.0);
  EXPECT_EQ(angles[1], 0.0);
  EXPECT_EQ(angles[2], 0.0);
}

TEST(EulerConverter, GimbalLockGivesFiniteAnglesOfTheSameRotation) {
  EulerConverter c;
  for (int order = 0; order < kRotationOrderCount; ++order) {
    for (double middle : {90.0, -90.0}) {
      Matrix m;
      c.EulerToMatrix(m, rad(20), rad(middle), rad(-35), order);
      // Nudge the middle element just past 1, as accumulated rounding can.
      double angles[3];
      // The scaling takes an element of size 1 to about 1 + 1e-12, where an arcsine gives NaN
      // unless its argument is limited first.
      c.MatrixToEuler(angles, m * (1.0 + 1e-12), order);
      for (double a : angles) EXPECT_TRUE(std::isfinite(a)) << "order " << order;
      // Only the size of the middle angle is checked here; its sign is covered by the matrix
      // comparison below. The outer angles are not compared with 20 and -35, because at this point
      // only their sum or difference is determined.
      EXPECT_NEAR(std::fabs(angles[1]), rad(90), 1e-5);
      Matrix back;
      c.EulerToMatrix(back, angles[0], angles[1], angles[2], order);
      EXPECT_TRUE(back.isApprox(m, 1e-5)) << "order " << order << " middle " << middle;
    }
  }
}

}  // namespace
}  // namespace ck
