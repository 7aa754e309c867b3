#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "ck/base/quaternion.h"
#include "ck/solving/kalman_params.h"
#include "support/solver_rig.h"

namespace ck {
namespace {

using testsupport::axisAngle;
using testsupport::InputFrame;
using testsupport::SolverRig;

TEST(Kalmansteps, ConstructionDefaults) {
  Kalmansteps k;
  EXPECT_NEAR(k.Lengths().hipHeight, 0.225f + 0.06f + 0.225f + 0.225f + 0.225f, 1e-6);
  EXPECT_FLOAT_EQ(k.Lengths().heelHeight, 0.06f);
  EXPECT_FLOAT_EQ(k.Lengths().hipWidth, 0.2f);
  EXPECT_FLOAT_EQ(k.Lengths().firstPart[3], 0.04f);
  EXPECT_FLOAT_EQ(k.Lengths().secondPart[3], 0.14f);
  EXPECT_DOUBLE_EQ(k.PDamping(), 0.99);
  EXPECT_EQ(k.Snapshot().Version(), 1);
  EXPECT_EQ(k.MagneticImmuneLevel(), 0);
  for (int i = 0; i < kContactCount; ++i) {
    EXPECT_EQ(k.Contacts().Records()[i].bone, kContactBones[i]);
    EXPECT_EQ(k.Contacts().Records()[i].contact, 0);
  }
}

TEST(Kalmansteps, MatricesFollowTheFramePeriodAndJointTable) {
  SolverRig rig;
  const auto& F = rig.solver().Filter().Transition();
  const double dt = 1.0f / 96.0f;
  EXPECT_DOUBLE_EQ(F.coeff(6 * 4 + 1, 6 * 4 + 1), 1.0);
  EXPECT_DOUBLE_EQ(F.coeff(6 * 4 + 1, 6 * 4 + 4), dt);
  EXPECT_DOUBLE_EQ(F.coeff(6 * 4 + 4, 6 * 4 + 4), 1.0);
  EXPECT_EQ(F.nonZeros(), 21 * 9);
  const auto& C = rig.solver().Filter().Joints();
  // Joint 6: the right shoulder (7) hangs on the left shoulder (11); joint 19: hips on Spine.
  EXPECT_EQ(C.coeff(6 * 6 + 2, 6 * 7 + 2), 1);
  EXPECT_EQ(C.coeff(6 * 6 + 2, 6 * 11 + 2), -1);
  EXPECT_EQ(C.coeff(6 * 19 + 4, 6 * 0 + 4), 1);
  EXPECT_EQ(C.coeff(6 * 19 + 4, 6 * 20 + 4), -1);
  EXPECT_EQ(C.nonZeros(), 20 * 12);
  const auto& P = rig.solver().Filter().Covariance();
  EXPECT_DOUBLE_EQ(P(2 * 5, 2 * 5 + 1), 0.001f);
  EXPECT_DOUBLE_EQ(P(2 * 5 + 1, 2 * 5), 0.001f);
  EXPECT_DOUBLE_EQ(P(2 * 5, 2 * 6), 0.0);
}

TEST(Kalmansteps, ReapplyingTheSameRecordChangesNothingAndDoesNotWait) {
  SolverRig rig(std::chrono::milliseconds(2000));
  InputFrame still;
  for (int i = 0; i < 5; ++i) rig.Solve(still);
  const Eigen::MatrixXd before = rig.solver().Filter().Covariance();
  const KalmanParams params = *rig.solver().GetKalmanParams();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(rig.solver().SetKalmanParams(params));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(rig.solver().Filter().Covariance(), before);
  EXPECT_EQ(std::memcmp(rig.solver().GetKalmanParams(), &params, sizeof params), 0);
}

TEST(Kalmansteps, NewFrequencyRebuildsWithThePreviousDamping) {
  SolverRig rig;
  KalmanParams p = *rig.solver().GetKalmanParams();
  p.frequency = 120;
  p.framePeriod = 1.0f / 120;
  p.damp = 0.5f;
  p.damp1 = 0.5f;
  ASSERT_TRUE(rig.solver().SetKalmanParams(p));
  const auto& F = rig.solver().Filter().Transition();
  EXPECT_DOUBLE_EQ(F.coeff(1, 4), 1.0f / 120);  // new period, old damp1 of 1
  EXPECT_DOUBLE_EQ(F.coeff(4, 4), 1.0);         // old damp
  EXPECT_FLOAT_EQ(rig.solver().GetKalmanParams()->damp, 0.5f);
  // The next rebuild picks the new damping up.
  ASSERT_TRUE(rig.solver().SetFrequency(100));
  EXPECT_DOUBLE_EQ(rig.solver().Filter().Transition().coeff(4, 4), 0.5);
  EXPECT_DOUBLE_EQ(rig.solver().Filter().Transition().coeff(1, 4), 0.5 * (1.0f / 100));
}

TEST(Kalmansteps, NewCovarianceStartResetsTheCovariance) {
  SolverRig rig;
  InputFrame still;
  for (int i = 0; i < 5; ++i) rig.Solve(still);
  KalmanParams p = *rig.solver().GetKalmanParams();
  p.covarianceStart = 0.25f;
  rig.solver().SetKalmanParams(p);
  const auto& P = rig.solver().Filter().Covariance();
  EXPECT_DOUBLE_EQ(P(4, 5), 0.25);
  EXPECT_DOUBLE_EQ(P(5, 5), 0.25);
  EXPECT_DOUBLE_EQ(P(4, 6), 0.0);
}

TEST(Kalmansteps, FrequencyOfZeroOrBelowIsRefused) {
  SolverRig rig;
  for (int hz : {0, -1, -96}) {
    EXPECT_FALSE(rig.solver().SetFrequency(hz));
    KalmanParams p = *rig.solver().GetKalmanParams();
    p.frequency = hz;
    p.aERR = 5;
    EXPECT_FALSE(rig.solver().SetKalmanParams(p));
    EXPECT_EQ(rig.solver().GetKalmanParams()->frequency, 96);
    EXPECT_FLOAT_EQ(rig.solver().GetKalmanParams()->aERR, 196.03f);
    EXPECT_TRUE(std::isfinite(rig.solver().Filter().Transition().coeff(1, 4)));
  }
}

// Neck direction for a head bent by theta degrees against Spine2 (both in the x-depth plane).
Eigen::Vector3f neckDirection(float thetaDegrees) {
  SolverRig rig;
  InputFrame f;
  const auto q = axisAngle({0, 1, 0}, thetaDegrees * 3.14159265f / 180);
  f.SetBone(kHead, q.data());
  rig.Solve(f);  // the arms of the published frame follow this frame's orientations
  return normalized(rig.solver().DistalArm(kNeck));
}

TEST(Kalmansteps, NeckBlendsHeadAndUpperBackByTheirBend) {
  struct Case {
    float theta, k;  // weight of Spine2; the head has 1 - k
  };
  for (Case c : {Case{20, 0.9f}, Case{40, 0.9f}, Case{55, 0.65f}, Case{70, 0.4f}, Case{85, 0.4f}}) {
    const float t = c.theta * 3.14159265f / 180;
    const Eigen::Vector3f h{std::sin(t), 0,
                            std::cos(t)};  // the head's down direction turned about y
    const Eigen::Vector3f expected = normalized(Eigen::Vector3f{0, 0, 1} * c.k + h * (1 - c.k));
    const Eigen::Vector3f d = neckDirection(c.theta);
    EXPECT_NEAR(d.x(), expected.x(), 2e-4) << c.theta;
    EXPECT_NEAR(d.z(), expected.z(), 2e-4) << c.theta;
  }
}

// The filter keeps the inputs a frame built for it until the next frame.
TEST(Kalmansteps, InputsOfABodyAtRestInItsCalibrationPose) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  still.rates[kLeftArm][0] = 2;  // a spinning arm raises the noise of its joints only
  rig.Solve(still);
  EXPECT_EQ(k.Filter().ControlInput().norm(), 0.0);
  const double dt = 1.0f / 96;
  const double sigma = 196.03f;
  EXPECT_NEAR(k.Filter().ProcessNoise().coeff(8, 8), dt * dt * dt * dt * 0.25 * sigma, 1e-12);
  EXPECT_NEAR(k.Filter().ProcessNoise().coeff(9, 8), dt * dt * dt * 0.5 * sigma, 1e-10);
  EXPECT_NEAR(k.Filter().ProcessNoise().coeff(9, 9), dt * dt * sigma, 1e-8);
  // Joint 1 (right knee): levers firstPart[1], secondPart[2].
  const double lever = k.Lengths().firstPart[1] * k.Lengths().firstPart[1] +
                       k.Lengths().secondPart[2] * k.Lengths().secondPart[2];
  EXPECT_NEAR(k.Filter().JointNoise().coeff(2, 2), lever * 0.0076f, 1e-9);
  EXPECT_NEAR(k.Filter().JointNoise().coeff(3, 3), lever * 0.3f, 1e-8);
  // Joint 11 joins 11 and 12: the spinning upper arm (12) adds to its velocity noise.
  const double armLever = k.Lengths().firstPart[11] * k.Lengths().firstPart[11] +
                          k.Lengths().secondPart[12] * k.Lengths().secondPart[12];
  EXPECT_NEAR(k.Filter().JointNoise().coeff(23, 23), armLever * (4 * 0.0076f + 0.3f), 1e-8);
}

TEST(Kalmansteps, FreeFallDrivesTheControlInputDownAndBadReadingsRaiseTheNoise) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame falling;
  falling.AccelerateAll({0, 0, -1});  // weightless: the sensors read nothing
  falling.acc[5][2] = 30;             // a saturated shin sensor
  rig.Solve(falling);
  EXPECT_NEAR(k.Filter().ControlInput()[3 * 4 + 2], 9.79, 1e-6);  // g downwards, in m/s^2
  // The rejected reading counts ten million times its deviation's noise.
  const double dt = 1.0f / 96;
  const double e = 29.0f * 29.0f;
  EXPECT_NEAR(k.Filter().ProcessNoise().coeff(11, 11) / (dt * dt),
              (e * 95.8441 * 0.0076f + 196.03f) * 1e7, 1e3);
}

TEST(Kalmansteps, JointTargetsOfTheCalibrationPose) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  rig.Solve(still);
  const auto& d = k.Filter().JointTargets();
  // Knee (joint 1): thigh's distal arm plus shin's proximal arm, straight down.
  EXPECT_NEAR(d[6 + 2], k.Lengths().firstPart[1] + k.Lengths().secondPart[2], 1e-6);
  EXPECT_NEAR(d[6 + 0], 0, 1e-7);
  // Right hip (joint 0) lies half the hip width to the right (-x), the left hip (joint 3) to +x.
  EXPECT_NEAR(d[0], -k.Lengths().hipWidth / 2, 1e-6);
  EXPECT_NEAR(d[18], k.Lengths().hipWidth / 2, 1e-6);
  EXPECT_NEAR(d[2], k.Lengths().firstPart[0] + k.Lengths().secondPart[1], 1e-6);
  // Joint 6: the two shoulders' inner ends meet.
  EXPECT_NEAR(d[36], -(k.Lengths().secondPart[7] + k.Lengths().secondPart[11]), 1e-6);
}

}  // namespace
}  // namespace ck

namespace ck {
namespace {

struct CountingDelegate : ICalculatedFrameHandleDelegate {
  int calls = 0;
  CalculatedFrame* last = nullptr;
  void OnCalculatedFrame(CalculatedFrame* frame) override {
    ++calls;
    last = frame;
  }
};

TEST(Kalmansteps, SolveAndNotifyHandsTheFrameToTheDelegateIfAny) {
  testsupport::SolverRig rig;
  testsupport::InputFrame f;
  f.quats[100][0] = 0.5f;  // an input value the frame must carry through its own copy
  rig.solver().SolveAndNotify(41, f.quats, f.acc, f.rates);  // nobody to tell: no crash
  CountingDelegate delegate;
  rig.solver().SetDelegate(&delegate);
  rig.solver().SolveAndNotify(42, f.quats, f.acc, f.rates);
  ASSERT_EQ(delegate.calls, 1);
  const CalculatedFrame& frame = *delegate.last;
  EXPECT_EQ(frame.frameIndex, 42);
  EXPECT_EQ(frame.quaternions[100][0], 0.5f);
  EXPECT_NE(&frame.quaternions[0][0], &f.quats[0][0]);
  EXPECT_EQ(frame.state, rig.solver().Snapshot().Work().data());
  EXPECT_EQ(frame.covariance, rig.solver().Filter().Covariance().data());
  int leftContact = -1;
  rig.solver().GetFootContactPoint(kLeftFoot, &leftContact, nullptr);
  EXPECT_EQ(frame.leftFootContactPoint, leftContact);
  EXPECT_EQ(frame.computedContactFlags, 0u);
  EXPECT_EQ(frame.centreOfMass.x(), 0.0f);
}

}  // namespace
}  // namespace ck

namespace ck {
namespace {

TEST(Kalmansteps, MagneticImmunityTurnsTheFeetOntoTheShinsBeforeTheSolve) {
  testsupport::SolverRig rig;
  testsupport::InputFrame f;
  const auto twisted = testsupport::axisAngle({0, 0, 1}, 0.5f);
  f.SetBone(kRightFoot, twisted.data());
  rig.Solve(f);
  EXPECT_FLOAT_EQ(rig.solver().Frame().quaternions[kRightFoot][3], twisted[3]);
  rig.solver().SetMagneticImmuneLevel(2);  // on, mode 0
  rig.Solve(f);
  // The foot's heading now follows its (untwisted) shin; the frame carries the corrected input.
  const float* q = rig.solver().Frame().quaternions[kRightFoot];
  EXPECT_NEAR(q[0], 1.0f, 1e-6);
  EXPECT_NEAR(q[3], 0.0f, 1e-6);
  EXPECT_NEAR(rig.solver().Frame().globalQuaternions[kRightFoot][3], 0.0f, 1e-6);
}

}  // namespace
}  // namespace ck
