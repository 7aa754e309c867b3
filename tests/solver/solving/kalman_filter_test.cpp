#include "ck/solving/kalman_filter.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include "ck/base/standard_bone_table.h"
#include "ck/solving/kalman_params.h"

namespace ck {
namespace {

// A filter with hand-friendly numbers: period 0.1 s (0.05 s in the position row), velocity damping
// 0.5 and a covariance that starts at 2 in every entry of a segment's block.
KalmanParams smallParams() {
  KalmanParams p = defaultKalmanParams();
  p.framePeriod = 0.1f;
  p.damp1 = 0.5f;
  p.damp = 0.5f;
  p.covarianceStart = 2.0f;
  p.c = 1.0f;
  return p;
}

void build(KalmanFilter& f, const KalmanParams& p) {
  f.Allocate();
  f.BuildTransition(p);
  f.BuildControl(p);
  f.BuildJoints();
  f.ResetCovariance(p);
}

// Every segment's noise block set to q times [[1, 0], [0, 1]]; every joint row's noise to r.
void setNoise(KalmanFilter& f, double q, double r) {
  for (int i = 0; i < kCovarianceSide; ++i) f.ProcessNoise().coeffRef(i, i) = q;
  for (int i = 0; i < 2 * kJointCount; ++i) f.JointNoise().coeffRef(i, i) = r;
}

// Symmetric, and no eigenvalue below `floor` (0: positive definite).
void expectCovariance(const Eigen::MatrixXd& P, double floor = 0.0) {
  EXPECT_LT((P - P.transpose()).cwiseAbs().maxCoeff(), 1e-12);
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(P);
  EXPECT_GT(eigen.eigenvalues().minCoeff(), floor);
}

TEST(KalmanFilter, HoldsNothingUntilAllocated) {
  KalmanFilter f;
  EXPECT_FALSE(f.Allocated());
  f.ResetCovariance(smallParams());  // nothing to reset yet: no crash
  build(f, smallParams());
  EXPECT_TRUE(f.Allocated());
  EXPECT_EQ(f.Covariance().rows(), kCovarianceSide);
}

TEST(KalmanFilter, PredictionMovesPositionsByVelocityAndControl) {
  KalmanFilter f;
  build(f, smallParams());
  setNoise(f, 0.01, 0.01);
  Eigen::VectorXd x = Eigen::VectorXd::Zero(kStateSize);
  const int s = 3;
  x.segment<3>(6 * s) << 1, 2, 3;      // position
  x.segment<3>(6 * s + 3) << 4, 5, 6;  // velocity
  f.ControlInput().segment<3>(3 * s) << 10, 0, -20;
  f.Predict(x);
  // position + 0.05 velocity + 0.5 * 0.1^2 * u; velocity * 0.5 + 0.1 * u.
  EXPECT_NEAR(x[6 * s], 1 + 0.05 * 4 + 0.005 * 10, 1e-6);
  EXPECT_NEAR(x[6 * s + 1], 2 + 0.05 * 5, 1e-6);
  EXPECT_NEAR(x[6 * s + 2], 3 + 0.05 * 6 - 0.005 * 20, 1e-6);
  EXPECT_NEAR(x[6 * s + 3], 0.5 * 4 + 0.1 * 10, 1e-6);
  EXPECT_NEAR(x[6 * s + 4], 0.5 * 5, 1e-6);
  EXPECT_NEAR(x[6 * s + 5], 0.5 * 6 - 0.1 * 20, 1e-6);
  // Other segments stay where they were.
  EXPECT_EQ(x.segment<6>(6 * 4).norm(), 0.0);
}

TEST(KalmanFilter, PredictionPropagatesEachSegmentsCovarianceBlock) {
  KalmanFilter f;
  build(f, smallParams());
  setNoise(f, 0.25, 0.01);
  Eigen::VectorXd x = Eigen::VectorXd::Zero(kStateSize);
  f.Predict(x);
  // F = [[1, 0.05], [0, 0.5]], P = 2 [[1, 1], [1, 1]]: F P F^T = 2 [[1.05^2, 0.525], [0.525,
  // 0.25]].
  const Eigen::MatrixXd& P = f.Covariance();
  for (int s : {0, 7, 20}) {
    EXPECT_NEAR(P(2 * s, 2 * s), 2 * 1.05 * 1.05 + 0.25, 1e-6) << s;
    EXPECT_NEAR(P(2 * s, 2 * s + 1), 2 * 0.525, 1e-6) << s;
    EXPECT_NEAR(P(2 * s + 1, 2 * s), 2 * 0.525, 1e-6) << s;
    EXPECT_NEAR(P(2 * s + 1, 2 * s + 1), 2 * 0.25 + 0.25, 1e-6) << s;
  }
  EXPECT_EQ(P(0, 2), 0.0);  // segments are independent until the joints correct them
  expectCovariance(P);
}

// Two states that satisfy every joint in different ways: the state of a body shifted as a whole,
// against joint targets taken from a bent body.
struct Bodies {
  Eigen::VectorXd bent = Eigen::VectorXd::Zero(kStateSize);
  Eigen::VectorXd start = Eigen::VectorXd::Zero(kStateSize);
  Bodies() {
    for (int i = 0; i < kStateSize; ++i) {
      bent[i] = 0.1 * ((i * 37) % 11) - 0.5;
      start[i] = 0.3 + 0.01 * (i % 5);
    }
  }
};

TEST(KalmanFilter, PreciseJointsPullTheStateOntoTheirTargets) {
  KalmanFilter f;
  build(f, smallParams());
  setNoise(f, 1.0, 1e-9);  // joints far more certain than the motion
  const Bodies b;
  f.JointTargets() = f.Joints() * b.bent;
  Eigen::VectorXd x = b.start;
  f.Predict(x);
  const Eigen::MatrixXd predicted = f.Covariance();
  f.Correct(x, smallParams(), 1.0);
  const Eigen::VectorXd miss = f.Joints() * x - f.JointTargets();
  EXPECT_LT(miss.cwiseAbs().maxCoeff(), 1e-6);
  // The correction removes uncertainty and keeps the covariance a covariance.
  // Certain joints leave almost no variance along them.
  EXPECT_LT(f.Covariance().trace(), predicted.trace());
  expectCovariance(f.Covariance(), -1e-9);
}

TEST(KalmanFilter, CorrectionFactorAndCovarianceDampingScaleTheUpdate) {
  const Bodies b;
  KalmanParams params = smallParams();
  const auto run = [&](float c, double pDamping, Eigen::VectorXd& x, Eigen::MatrixXd& P) {
    KalmanFilter f;
    build(f, params);
    setNoise(f, 1.0, 0.5);
    f.JointTargets() = f.Joints() * b.bent;
    x = b.start;
    f.Predict(x);
    KalmanParams p = params;
    p.c = c;
    f.Correct(x, p, pDamping);
    P = f.Covariance();
  };
  Eigen::VectorXd predicted = b.start;
  {
    KalmanFilter f;
    build(f, params);
    setNoise(f, 1.0, 0.5);
    f.Predict(predicted);
  }
  Eigen::VectorXd full, half, none;
  Eigen::MatrixXd pFull, pHalf, pNone;
  run(1.0f, 1.0, full, pFull);
  run(0.5f, 0.5, half, pHalf);
  run(0.0f, 1.0, none, pNone);
  EXPECT_EQ(none, predicted);  // no correction at all
  EXPECT_LT(((half - predicted) - 0.5 * (full - predicted)).cwiseAbs().maxCoeff(), 1e-12);
  EXPECT_LT((pHalf - 0.5 * pFull).cwiseAbs().maxCoeff(), 1e-12);
  EXPECT_EQ(pNone, pFull);  // the covariance update does not depend on c
  // A state that already meets its joints is left alone.
  KalmanFilter f;
  build(f, params);
  setNoise(f, 1.0, 0.5);
  Eigen::VectorXd x = b.bent;
  f.Predict(x);
  f.JointTargets() = f.Joints() * x;
  const Eigen::VectorXd before = x;
  f.Correct(x, params, 1.0);
  EXPECT_LT((x - before).cwiseAbs().maxCoeff(), 1e-12);
  expectCovariance(f.Covariance());
}

TEST(KalmanFilter, ClearingTheWorkKeepsTheModel) {
  KalmanFilter f;
  build(f, smallParams());
  f.ControlInput().setConstant(3);
  f.JointTargets().setConstant(4);
  f.ClearWork();
  EXPECT_EQ(f.ControlInput().norm(), 0.0);
  EXPECT_EQ(f.JointTargets().norm(), 0.0);
  EXPECT_DOUBLE_EQ(f.Transition().coeff(0, 3), static_cast<double>(0.1f) * 0.5f);
  EXPECT_DOUBLE_EQ(f.Covariance()(0, 1), 2.0);
}

}  // namespace
}  // namespace ck
