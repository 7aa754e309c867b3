#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/solver_rig.h"

namespace ck {
namespace {

using testsupport::axisAngle;
using testsupport::InputFrame;
using testsupport::SolverRig;

constexpr float kPi = 3.14159265f;

TEST(KalmanstepsMotion, StillActorStaysPutOnBothFeet) {
  SolverRig rig;
  InputFrame still;
  // The first frames pull the segments into their joints and lift the heels onto the ground.
  for (int i = 0; i < 100; ++i) rig.Solve(still);
  const Eigen::Vector3f settled = rig.Position(kHips);
  for (int i = 0; i < 300; ++i) {
    rig.Solve(still);
    ASSERT_EQ(rig.solver().Contacts().PrevFrameContactState(kRightFoot), 1) << i;
    ASSERT_EQ(rig.solver().Contacts().PrevFrameContactState(kLeftFoot), 1) << i;
  }
  const Eigen::Vector3f drift = rig.Position(kHips) - settled;
  EXPECT_LT(length(drift), 0.005f);  // under 5 mm in about 3 s
  // The hips stand a hip height above the ground: their depth is near 0 in the solver frame.
  EXPECT_NEAR(rig.Position(kHips).z(), 0.0f, 0.03f);
  EXPECT_EQ(rig.solver().Frame().contactFlags, (1u << kRightFoot) | (1u << kLeftFoot));
  // Joints published with the frame sit on the ground (depth 0) at the ankles' level.
  EXPECT_NEAR(rig.solver().Frame().jointEnds[kRightFoot + 2][2], -rig.solver().Lengths().heelHeight,
              0.03f);
}

// Lifts one leg (thigh forward by angle, shin kept vertical) over `frames` frames and back.
void liftLeg(SolverRig& rig, int thigh, float angle, int frames, std::string& contacts) {
  const float step = angle / frames;
  const float rate = step * 96;
  auto frameAt = [&](float a, float w) {
    InputFrame f;
    const auto q = axisAngle({1, 0, 0}, -a);
    f.SetBone(thigh, q.data(), Eigen::Vector3f::Zero(), {-w, 0, 0});
    return f;
  };
  auto record = [&] {
    const int r = rig.solver().Contacts().PrevFrameContactState(kRightFoot);
    const int l = rig.solver().Contacts().PrevFrameContactState(kLeftFoot);
    const char c = r && l ? 'B' : r ? 'R' : l ? 'L' : '-';
    if (contacts.empty() || contacts.back() != c) contacts += c;
  };
  for (int i = 1; i <= frames; ++i) rig.Solve(frameAt(i * step, rate)), record();
  for (int i = 0; i < frames; ++i) rig.Solve(frameAt(angle, 0)), record();
  for (int i = frames - 1; i >= 0; --i) rig.Solve(frameAt(i * step, -rate)), record();
  for (int i = 0; i < frames; ++i) rig.Solve(frameAt(0, 0)), record();
}

TEST(KalmanstepsMotion, SteppingInPlaceAlternatesTheFootContacts) {
  SolverRig rig;
  InputFrame still;
  for (int i = 0; i < 100; ++i) rig.Solve(still);
  const Eigen::Vector3f start = rig.Position(kHips);
  std::string contacts;
  for (int step = 0; step < 2; ++step) {
    liftLeg(rig, kRightUpLeg, kPi / 3, 20, contacts);
    liftLeg(rig, kLeftUpLeg, kPi / 3, 20, contacts);
  }
  // The left foot alone while the right one is up, both, the right alone, both ...
  EXPECT_EQ(contacts, "LBRBLBRB");
  EXPECT_LT(length(rig.Position(kHips) - start), 0.05f);
}

TEST(KalmanstepsMotion, FreeFallForcesNoContact) {
  SolverRig rig;
  InputFrame still;
  for (int i = 0; i < 50; ++i) rig.Solve(still);
  // Lift the whole body 1 m and let it fall: the sensors read nothing while falling.
  Eigen::VectorXd s = rig.State();
  for (int seg = 0; seg < kSegmentCount; ++seg) s[6 * seg + 2] -= 1.0;
  rig.solver().UpdateXt(s);
  InputFrame falling;
  falling.AccelerateAll({0, 0, -1});
  double lastDepth = s[2];
  for (int i = 0; i < 30; ++i) {
    rig.Solve(falling);
    EXPECT_EQ(rig.solver().Frame().contactFlags, 0u) << i;
    EXPECT_GT(rig.Position(kHips).z(), lastDepth) << "falls down, frame " << i;
    lastDepth = rig.Position(kHips).z();
  }
  // About 30 frames of 1/96 s: a drop of g t^2 / 2 = 0.48 m.
  EXPECT_NEAR(rig.Position(kHips).z() - s[2], 0.5 * 9.79 * std::pow(30.0 / 96, 2), 0.1);
}

TEST(KalmanstepsMotion, SmoothingPublishesTheStateOfTheLargestWindowBack) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  SmoothingFilter& smoothing = *k.GetSmoothingFilter();
  smoothing.SetWindows(5, 1, 1, 5, 1, 1);  // segment 9 is averaged over its centre entry only
  smoothing.SetEnabled(1);
  std::vector<Eigen::VectorXd> unsmoothed;
  for (int i = 0; i < 40; ++i) {
    InputFrame f;
    const auto q = axisAngle({0, 0, 1}, 0.02f * i);
    f.SetBone(kRightForeArm, q.data(), Eigen::Vector3f::Zero(), {0, 0, 0.02f * 96});
    rig.Solve(f);
    unsmoothed.push_back(rig.State());
    const double* published = k.Frame().state;
    ASSERT_NE(published, k.Snapshot().Current().data());
    if (i >= 10) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(published[6 * kRightForeArm + c], unsmoothed[i - 5][6 * kRightForeArm + c]);
      }
      // A rotation window of 1 still blends the centre with the entry before it.
      const float* q = k.Frame().globalQuaternions[kRightForeArm];
      const float angle = 2 * std::atan2(q[3], q[0]);
      EXPECT_LE(angle, 0.02f * (i - 5) + 1e-5f);
      EXPECT_GE(angle, 0.02f * (i - 6));
      // Bones outside the 21 segments are not smoothed.
      EXPECT_EQ(k.Frame().globalQuaternions[30][0], 1.0f);
    }
  }
}

}  // namespace
}  // namespace ck
