// The constrained Kalman filter: its matrices, prediction and correction.
#include "ck/solving/kalman_filter.h"

#include "ck/base/standard_bone_table.h"
#include "filter_products.h"

namespace ck {
namespace {

using Sparse = Eigen::SparseMatrix<double>;

void startFill(Sparse& m, int rows, int cols, int perColumn) {
  m.resize(rows, cols);
  m.setZero();
  m.reserve(Eigen::VectorXi::Constant(cols, perColumn));
}

}  // namespace

void KalmanFilter::BuildTransition(const KalmanParams& params) {
  const double dt = static_cast<double>(params.framePeriod) * params.damp1;
  const double damp = params.damp;
  startFill(F_, kStateSize, kStateSize, 2);
  for (int s = 0; s < kSegmentCount; ++s) {
    for (int k = 0; k < 3; ++k) {
      F_.coeffRef(6 * s + k, 6 * s + k) = 1;
      F_.coeffRef(6 * s + k, 6 * s + 3 + k) = dt;
      F_.coeffRef(6 * s + 3 + k, 6 * s + 3 + k) = damp;
    }
  }
  F_.makeCompressed();
  transitionStep_ = dt;
  transitionDamp_ = damp;
  startFill(Fa_, kCovarianceSide, kCovarianceSide, 2);
  for (int s = 0; s < kSegmentCount; ++s) {
    Fa_.coeffRef(2 * s, 2 * s) = 1;
    Fa_.coeffRef(2 * s, 2 * s + 1) = dt;
    Fa_.coeffRef(2 * s + 1, 2 * s + 1) = damp;
  }
  Fa_.makeCompressed();
}

void KalmanFilter::BuildControl(const KalmanParams& params) {
  const double dt = params.framePeriod;
  startFill(B_, kStateSize, 3 * kSegmentCount, 2);
  for (int s = 0; s < kSegmentCount; ++s) {
    for (int k = 0; k < 3; ++k) {
      B_.coeffRef(6 * s + k, 3 * s + k) = 0.5 * dt * dt;
      B_.coeffRef(6 * s + 3 + k, 3 * s + k) = dt;
    }
  }
  B_.makeCompressed();
  controlPosition_ = 0.5 * dt * dt;
  controlVelocity_ = dt;
}

void KalmanFilter::BuildJoints() {
  startFill(C_, 6 * kJointCount, kStateSize, 8);
  startFill(Ca_, 2 * kJointCount, kCovarianceSide, 8);
  for (int j = 0; j < kJointCount; ++j) {
    const int a = kJointChild[j];
    const int b = kJointParent[j];
    for (int k = 0; k < 6; ++k) {
      C_.coeffRef(6 * j + k, 6 * a + k) = 1;
      C_.coeffRef(6 * j + k, 6 * b + k) = -1;
    }
    for (int k = 0; k < 2; ++k) {
      Ca_.coeffRef(2 * j + k, 2 * a + k) = 1;
      Ca_.coeffRef(2 * j + k, 2 * b + k) = -1;
    }
  }
  C_.makeCompressed();
  Ca_.makeCompressed();

  // The noise matrices keep one fixed pattern so that the per-frame refill only writes values.
  startFill(Q_, kCovarianceSide, kCovarianceSide, 2);
  for (int s = 0; s < kSegmentCount; ++s) {
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) Q_.coeffRef(2 * s + r, 2 * s + c) = 0;
    }
  }
  Q_.makeCompressed();
  startFill(R_, 2 * kJointCount, 2 * kJointCount, 1);
  for (int i = 0; i < 2 * kJointCount; ++i) R_.coeffRef(i, i) = 0;
  R_.makeCompressed();
}

void KalmanFilter::ResetCovariance(const KalmanParams& params) {
  if (P_.size() == 0) return;
  P_.setZero();
  const double start = params.covarianceStart;
  for (int s = 0; s < kSegmentCount; ++s) P_.block<2, 2>(2 * s, 2 * s).setConstant(start);
}

void KalmanFilter::Allocate() {
  innovation_ = Eigen::VectorXd::Zero(6 * kJointCount);
  coordCorrection_ = Eigen::VectorXd::Zero(3 * kCovarianceSide);
  u_ = Eigen::VectorXd::Zero(3 * kSegmentCount);
  d_ = Eigen::VectorXd::Zero(6 * kJointCount);
  P_ = Eigen::MatrixXd::Zero(kCovarianceSide, kCovarianceSide);
  K_ = Eigen::MatrixXd::Zero(kCovarianceSide, 2 * kJointCount);
  CP_ = Eigen::MatrixXd::Zero(2 * kJointCount, kCovarianceSide);
  S_ = Eigen::MatrixXd::Zero(2 * kJointCount, 2 * kJointCount);
  factor_ = Eigen::MatrixXd::Zero(2 * kJointCount, 2 * kJointCount);
}

void KalmanFilter::ClearWork() {
  CP_.setZero();
  S_.setZero();
  factor_.setZero();
  u_.setZero();
  d_.setZero();
  K_.setZero();
}

// The sparse products below are written out along the matrices' fixed patterns. Each entry sums
// its stored terms in the order of Eigen's sparse-times-dense product (ascending column of the
// sparse factor, starting from +0.0), so every result keeps its bits, signed zeros included.

void KalmanFilter::Predict(Eigen::VectorXd& state) {
  // state = F state + B u
  const double dt = transitionStep_;
  const double damp = transitionDamp_;
  double* x = state.data();
  const double* u = u_.data();
  for (int s = 0; s < kSegmentCount; ++s) {
    for (int k = 0; k < 3; ++k) {
      const int p = 6 * s + k;
      const int v = p + 3;
      const double position = (0.0 + x[p]) + dt * x[v];
      const double velocity = 0.0 + damp * x[v];
      x[p] = position + controlPosition_ * u[3 * s + k];
      x[v] = velocity + controlVelocity_ * u[3 * s + k];
    }
  }

  // P = Fa P Fa^T + Q; CP = Ca P; S = CP Ca^T + R.
  propagateCovariance(P_, dt, damp);
  P_ += Q_;
  jointProducts(P_, CP_, S_);
  S_ += R_;
  solveGain(S_, CP_, factor_, K_);
}

void KalmanFilter::Correct(Eigen::VectorXd& state, const KalmanParams& params, double pDamping) {
  // The gain is the same for x, y and depth: apply it coordinate by coordinate. The innovation
  // d - C state is taken per joint row, a row being +1 at its child and -1 at its parent.
  double* x = state.data();
  const double* d = d_.data();
  double* innovation = innovation_.data();
  for (int j = 0; j < kJointCount; ++j) {
    for (int k = 0; k < 6; ++k) {
      const double child = x[6 * kJointChild[j] + k];
      const double parent = x[6 * kJointParent[j] + k];
      const double measured =
          kJointChild[j] < kJointParent[j] ? (0.0 + child) - parent : (0.0 - parent) + child;
      innovation[6 * j + k] = d[6 * j + k] - measured;
    }
  }
  double* correction = coordCorrection_.data();
  applyGain(K_, innovation, correction);
  const double c = params.c;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < kCovarianceSide; ++i)
      x[3 * i + k] += c * correction[kCovarianceSide * k + i];
  }

  subtractGainProduct(K_, CP_, P_, pDamping);
}

}  // namespace ck
