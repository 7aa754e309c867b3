#include "ck/solving/foot_lock.h"

#include <gtest/gtest.h>

#include <array>

#include "support/solver_rig.h"

namespace ck {
namespace {

using testsupport::InputFrame;
using testsupport::SolverRig;

// A frame record whose right foot stands on point 4 at the given depth.
struct FrameWithFeet {
  std::array<Eigen::Vector3f, kFootPointCount> right = zeroVectors<kFootPointCount>();
  std::array<Eigen::Vector3f, kFootPointCount> left = zeroVectors<kFootPointCount>();
  CalculatedFrame frame;
  FrameWithFeet(float depth, bool contact) {
    for (Eigen::Vector3f& p : right) p = {0.1f, 0.2f, depth - 0.05f};
    right[4] = {0.1f, 0.2f, depth};
    for (Eigen::Vector3f& p : left) p = {0, 0, -0.5f};
    frame.rightFootPoints = right.data();
    frame.leftFootPoints = left.data();
    frame.rightFootContactPoint = 4;
    frame.leftFootContactPoint = 0;
    frame.contactFlags = contact ? 1u << kRightFoot : 0u;
  }
};

class FootLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InputFrame still;
    for (int i = 0; i < 5; ++i) rig_.Solve(still);
  }
  SolverRig rig_;
  FootLock lock_{&rig_.solver()};
};

TEST_F(FootLockTest, LocksOnlyBelowTheThreshold) {
  // tol2 is -0.02: a contact point 2 cm or more above the ground does not lock.
  lock_.Update(FrameWithFeet(-0.02f, true).frame);
  EXPECT_FALSE(lock_.RightLocked());
  lock_.Update(FrameWithFeet(-0.01f, false).frame);
  EXPECT_FALSE(lock_.RightLocked());
  lock_.Update(FrameWithFeet(-0.01f, true).frame);
  EXPECT_TRUE(lock_.RightLocked());
  EXPECT_FALSE(lock_.LeftLocked());
}

TEST_F(FootLockTest, LockMovesTheSolverFootOntoTheHeldPoint) {
  const FrameWithFeet first(-0.01f, true);
  lock_.Update(first.frame);
  ASSERT_TRUE(lock_.RightLocked());
  // The solver's foot now stands with its point 4 on the held point (the frame's arrays are the
  // solver's own) ...
  const CalculatedFrame& solved = rig_.solver().Frame();
  const Eigen::Vector3f p = solved.rightFootPoints[4];
  EXPECT_NEAR(p.x(), 0.1f, 1e-5);
  EXPECT_NEAR(p.y(), 0.2f, 1e-5);
  EXPECT_NEAR(p.z(), -0.01f, 1e-5);
  // ... and the held point became the solver's contact point after the move.
  int index = -1;
  Eigen::Vector3f contact;
  rig_.solver().GetFootContactPoint(kRightFoot, &index, &contact);
  EXPECT_EQ(lock_.RightIndex(), index);
  EXPECT_EQ(lock_.RightHeld().z(), contact.z());
}

TEST_F(FootLockTest, UnlocksWhenTheFootRisesAboveTheHeldPoint) {
  lock_.Update(FrameWithFeet(-0.01f, true).frame);
  ASSERT_TRUE(lock_.RightLocked());
  const float held = lock_.RightHeld().z();
  // Contact gone but the point exactly at the held height: still locked.
  lock_.Update(FrameWithFeet(held, false).frame);
  EXPECT_TRUE(lock_.RightLocked());
  // A locked foot stays locked whatever its height while the contact lasts.
  lock_.Update(FrameWithFeet(-0.3f, true).frame);
  EXPECT_TRUE(lock_.RightLocked());
  lock_.Update(FrameWithFeet(lock_.RightHeld().z() - 0.01f, false).frame);
  EXPECT_FALSE(lock_.RightLocked());
}

TEST_F(FootLockTest, ResetFreesBothFeetAndKeepsTheHeldPoints) {
  lock_.Update(FrameWithFeet(-0.01f, true).frame);
  const Eigen::Vector3f held = lock_.RightHeld();
  lock_.Reset();
  EXPECT_FALSE(lock_.RightLocked());
  EXPECT_EQ(lock_.RightHeld().x(), held.x());
}

}  // namespace
}  // namespace ck
