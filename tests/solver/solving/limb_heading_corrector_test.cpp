/*
 * Checks the turning of shins and feet about the vertical so that their heading follows a segment
 * further up the leg. Input bones 2, 3, 5 and 6 come out as entries 0 to 3: the shin and foot of
 * one leg, then of the other. Mode 0 aligns a foot with its shin; mode 1 aligns shin and foot with
 * the thigh, bone 1 or 4.
 */
#include "ck/solving/limb_heading_corrector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ck/base/quaternion.h"

namespace ck {
namespace {

struct Legs {
  float q[167][4];
  Legs() {
    for (auto& r : q) r[0] = 1, r[1] = r[2] = r[3] = 0;
  }
  void yaw(int bone, float angle) {
    q[bone][0] = std::cos(angle / 2);
    q[bone][1] = q[bone][2] = 0;
    q[bone][3] = std::sin(angle / 2);
  }
};

LimbHeadingCorrector calibrated(int mode) {
  std::vector<Eigen::Vector3f> primary(167, Eigen::Vector3f{0, 0, 1}),
      secondary(167, Eigen::Vector3f{1, 0, 0});
  LimbHeadingCorrector c;
  c.Calibrate(primary.data(), secondary.data());
  c.SetMode(mode);
  return c;
}

// Measures the heading on a rotated x axis, so q and -q, which are the same rotation, give the
// same angle.
float yawOf(const std::array<float, 4>& q) {
  const Eigen::Vector3f x = rotate(fromWxyz(q.data()), {1, 0, 0});
  return std::atan2(x.y(), x.x());
}

TEST(LimbHeadingCorrector, PassesThroughUntilCalibrated) {
  LimbHeadingCorrector c;
  Legs legs;
  legs.yaw(3, 0.7f);
  const auto& out = c.Apply(legs.q);
  EXPECT_FLOAT_EQ(out[1][3], legs.q[3][3]);
}

TEST(LimbHeadingCorrector, ModeZeroTurnsEachFootOntoItsShin) {
  LimbHeadingCorrector c = calibrated(0);
  Legs legs;
  legs.yaw(2, 0.3f);
  legs.yaw(3, -0.5f);
  legs.yaw(5, -1.0f);
  legs.yaw(6, 2.0f);
  const auto& out = c.Apply(legs.q);
  EXPECT_FLOAT_EQ(out[0][3], legs.q[2][3]);  // shins unchanged
  EXPECT_FLOAT_EQ(out[2][3], legs.q[5][3]);
  EXPECT_NEAR(yawOf(out[1]), 0.3f, 1e-5);
  EXPECT_NEAR(yawOf(out[3]), -1.0f, 1e-5);
}

TEST(LimbHeadingCorrector, ModeOneTurnsShinsAndFeetOntoTheThigh) {
  LimbHeadingCorrector c = calibrated(1);
  Legs legs;
  legs.yaw(1, 0.4f);
  legs.yaw(2, 0.1f);
  legs.yaw(3, -0.2f);
  legs.yaw(4, -0.6f);
  legs.yaw(5, 0.9f);
  const auto& out = c.Apply(legs.q);
  EXPECT_NEAR(yawOf(out[0]), 0.4f, 1e-5);
  EXPECT_NEAR(yawOf(out[1]), 0.4f, 1e-5);
  EXPECT_NEAR(yawOf(out[2]), -0.6f, 1e-5);
  EXPECT_NEAR(yawOf(out[3]), -0.6f, 1e-5);
}

TEST(LimbHeadingCorrector, EqualAndOppositeHeadings) {
  LimbHeadingCorrector c = calibrated(0);
  Legs legs;
  legs.q[3][0] = 2.0f;  // not unit: passes through normalised
  auto out = c.Apply(legs.q);
  EXPECT_FLOAT_EQ(out[1][0], 1.0f);
  legs = Legs();
  // At a half turn atan2 may give pi or -pi for the same heading, so only the size is compared.
  legs.yaw(2, 3.14159265f);
  out = c.Apply(legs.q);
  EXPECT_NEAR(std::fabs(yawOf(out[1])), 3.14159265f, 1e-3);
}

}  // namespace
}  // namespace ck
