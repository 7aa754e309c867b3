#include "ck/solving/foot_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ck {
namespace {

FootModel calibratedFoot(double length = 0.25, double heel = 0.08) {
  FootModel foot;
  foot.Reshape(length, heel);
  foot.ApplyCalibration({0, 1, 0}, {1, 0, 0});  // A along y, B along x: C = B x A = +z (down)
  return foot;
}

TEST(FootModel, SoleGeometryOfAQuarterMetreFoot) {
  const FootModel foot = calibratedFoot();
  EXPECT_NEAR(foot.SoleLength(), 0.2427, 1e-4);
  EXPECT_NEAR(foot.ToeRadius(), 0.04045, 1e-5);
  EXPECT_NEAR(foot.HeelRadius(), 0.03034, 1e-5);
  EXPECT_NEAR(foot.ToeCentre(), 0.1942, 1e-4);
  EXPECT_NEAR(foot.HeelCentre(), -0.02629, 1e-5);
  // With unit axes the local points are their (u, v, w) foot coordinates.
  EXPECT_NEAR(foot.LocalPoints()[7].y(), 0.2346, 1e-4);
  EXPECT_NEAR(foot.LocalPoints()[2].y(), -0.0566, 1e-4);
  EXPECT_NEAR(foot.LocalPoints()[0].z(), 1.25 * 0.08, 1e-6);
  EXPECT_NEAR(foot.LocalPoints()[9].z(), 0.08, 1e-6);
  EXPECT_NEAR(foot.LocalPoints()[4].x(), foot.HeelRadius(), 1e-6);
}

TEST(FootModel, HeelTallerThanTheFootKeepsTheRootDefined) {
  FootModel foot;
  foot.Reshape(0.02, 0.1);
  EXPECT_FALSE(std::isnan(foot.SoleLength()));
  EXPECT_NEAR(foot.SoleLength(), std::sqrt(0.075 * 0.075 - 0.02 * 0.02), 1e-9);
}

TEST(FootModel, LocalPointsAreZeroUntilCalibrated) {
  FootModel foot;
  foot.Reshape(0.25, 0.08);
  for (const Eigen::Vector3f& p : foot.LocalPoints()) EXPECT_EQ(length(p), 0.0f);
}

TEST(FootModel, DeepestPointIsTheContactAndTiesKeepTheFirst) {
  FootModel foot = calibratedFoot();
  const float identity[4] = {1, 0, 0, 0};
  foot.SetPose(identity, {0, 0, -0.1f});
  // The heel points sit 1.25 h deep, the toes h: the heel's first point wins the tie.
  EXPECT_EQ(foot.ContactPoint(), 0);
  // Tipping the foot forward about x (toes down) brings the toe arc down; its two flanks 6 and 8
  // lie equally deep, and the earlier one wins.
  const float a = 0.3f;
  const float toesDown[4] = {std::cos(a / 2), std::sin(a / 2), 0, 0};
  foot.SetPose(toesDown, {0, 0, 0});
  EXPECT_EQ(foot.ContactPoint(), 6);
  EXPECT_FLOAT_EQ(foot.PointsNow()[6].z(), foot.PointsNow()[8].z());
  FootModel flat;
  flat.SetPose(identity, {0, 0, 0});  // all ten points at the ankle
  EXPECT_EQ(flat.ContactPoint(), 0);
}

TEST(FootModel, VelocitiesDriftAndRelativeMotion) {
  FootModel foot = calibratedFoot();
  const float identity[4] = {1, 0, 0, 0};
  foot.SetPose(identity, {0, 0, 0});
  foot.Update();
  foot.SetPose(identity, {0.01f, 0, 0});
  EXPECT_NEAR(foot.ContactPointDrift().x(), 0.01f, 1e-7);
  foot.SetMotion({0, 0, 1}, {0.5f, 0, 0}, {0.01f, 0, 0});
  const Eigen::Vector3f p = foot.PointsNow()[5] - Eigen::Vector3f{0.01f, 0, 0};
  const Eigen::Vector3f expected = Eigen::Vector3f{0, 0, 1}.cross(p) + Eigen::Vector3f{0.5f, 0, 0};
  EXPECT_NEAR(foot.PointVelocities()[5].x(), expected.x(), 1e-6);
  EXPECT_NEAR(foot.PointVelocities()[5].y(), expected.y(), 1e-6);
  foot.MakeVelocitiesRelative();
  EXPECT_EQ(length(foot.ContactPointVelocity()), 0.0f);
}

TEST(FootModel, AnkleForPointPutsThatPointOnTheTarget) {
  FootModel foot = calibratedFoot();
  const float q[4] = {0.9f, 0.1f, 0.2f, 0.3f};
  float n[4] = {q[0], q[1], q[2], q[3]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3]);
  for (float& v : n) v /= len;
  const Eigen::Vector3f target{0.3f, -0.2f, 0.01f};
  const Eigen::Vector3f ankle = foot.AnkleForPointAt(n, 6, target);
  foot.SetPose(n, ankle);
  EXPECT_NEAR(foot.PointsNow()[6].x(), target.x(), 1e-6);
  EXPECT_NEAR(foot.PointsNow()[6].z(), target.z(), 1e-6);
}

TEST(FootModel, ResetZeroesPointsAndAnchors) {
  FootModel foot = calibratedFoot();
  const float identity[4] = {1, 0, 0, 0};
  foot.SetPose(identity, {1, 2, 3});
  foot.Update();
  foot.Reset();
  EXPECT_EQ(length(foot.Anchors()[3]), 0.0f);
  EXPECT_EQ(length(foot.PointsNow()[3]), 0.0f);
}

}  // namespace
}  // namespace ck
