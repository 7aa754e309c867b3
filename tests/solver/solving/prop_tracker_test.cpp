/*
 * Checks how a tracked prop gets its position and velocity from one sensor and the motion of its
 * parent. An update integrates the acceleration in world axes, blends the velocity towards the
 * parent's and draws the position towards a point one lever length from the parent. The motion
 * tests set most inputs to zero or identity, so that a single effect can be checked against a
 * number worked out by hand.
 */
#include "ck/solving/prop_tracker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ck/base/quaternion.h"

namespace ck {
namespace {

constexpr float kIdentity[4] = {1, 0, 0, 0};
constexpr float kZero[3] = {0, 0, 0};

TEST(PropTracker, DefaultsFollowTheDataFrequency) {
  PropTracker tracker(163);
  EXPECT_EQ(tracker.bone, 163);
  EXPECT_EQ(tracker.parentBone, -1);
  EXPECT_EQ(tracker.sensorId, 0);
  EXPECT_DOUBLE_EQ(tracker.leverLength, 1.0);
  EXPECT_DOUBLE_EQ(tracker.step, 1.0 / 96);
  tracker.SetFrequency(120);
  EXPECT_DOUBLE_EQ(tracker.step, 1.0 / 120);
  tracker.SetFrequency(0);  // no frame period: the step stays
  EXPECT_DOUBLE_EQ(tracker.step, 1.0 / 120);
}

TEST(PropTracker, InstallationGivesOriginOffsetAndLever) {
  PropTracker tracker(160);
  PropPosition pos{};
  pos.a = {0.1f, 0.2f, 0.3f};
  pos.b = {1, 1, 1};
  pos.c = {1, 4, 5};
  tracker.SetInstallation(pos);
  EXPECT_FLOAT_EQ(tracker.origin.z(), 0.3f);
  EXPECT_FLOAT_EQ(tracker.pointOffset.x(), 0.9f);
  // The offset is c - a: 4 - 0.2 = 3.8 in y. The lever is the distance from b to c: (0, 3, 4) has
  // length 5.
  EXPECT_FLOAT_EQ(tracker.pointOffset.y(), 3.8f);
  EXPECT_DOUBLE_EQ(tracker.leverLength, 5.0);
  EXPECT_FLOAT_EQ(tracker.installation.c.z, 5.0f);
}

TEST(PropTracker, AtRestClosesFivePercentOfTheWayToTheLeverPoint) {
  PropTracker tracker(160);
  tracker.leverLength = 0.5;
  // Sensor turned 90 degrees about z: the lever direction (0, 1, 0) points along -x.
  const float q[4] = {std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};
  const Eigen::Vector3f parent{1, 2, 3};
  const Eigen::Vector3f target{1.5f, 2, 3};  // P - leverLength x worldOffset
  float previous = length(target - tracker.position);
  for (int i = 0; i < 200; ++i) {
    tracker.Update(q, kZero, kZero, parent, Eigen::Vector3f::Zero());
    const float remaining = length(target - tracker.position);
    EXPECT_NEAR(remaining, 0.95f * previous, 1e-4f) << i;
    previous = remaining;
  }
  EXPECT_NEAR(tracker.worldOffset.x(), -1.0f, 1e-6f);
  EXPECT_NEAR(length(tracker.velocity), 0.0f, 1e-6f);
  // 0.95 to the power 200 is about 3.5e-5, so next to nothing of the first distance is left.
  EXPECT_NEAR(length(target - tracker.position), 0.0f, 1e-3f);
}

TEST(PropTracker, VelocityDecaysTowardsTheParent) {
  PropTracker tracker(160);
  tracker.velocity = {1, 0, 0};
  const Eigen::Vector3f parentVelocity{0, 0, 0};
  tracker.Update(kIdentity, kZero, kZero, Eigen::Vector3f::Zero(), parentVelocity);
  EXPECT_NEAR(tracker.velocity.x(), 0.99f, 1e-6f);
  EXPECT_NEAR(tracker.pointVelocity.x(), 1.0f, 1e-6f);
  // The step of 1/96 keeps 95 percent; the other 5 percent goes to the pull towards the lever
  // point, whose x is 0 here.
  EXPECT_NEAR(tracker.positionCorrection.x(), 0.95f / 96, 1e-6f);
}

TEST(PropTracker, AccelerationIsIntegratedInTheWorldFrame) {
  PropTracker tracker(160);
  tracker.SetFrequency(100);
  tracker.velocityBlend = 1.0;  // no pull towards the parent
  const float acc[3] = {1, 0, 0};
  const float q[4] = {std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};  // x turns into y
  tracker.Update(q, acc, kZero, Eigen::Vector3f::Zero(), Eigen::Vector3f::Zero());
  // The 90 degree turn puts the acceleration on y, where one step of 1/100 s adds 1 * 0.01 to the
  // velocity.
  EXPECT_NEAR(tracker.velocity.x(), 0.0f, 1e-6f);
  EXPECT_NEAR(tracker.velocity.y(), 0.01f, 1e-6f);
}

}  // namespace
}  // namespace ck
