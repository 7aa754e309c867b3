// The constrained Kalman filter: its matrices, prediction and correction.
#include "ck/solving/kalman_filter.h"

#include "ck/base/standard_bone_table.h"

namespace ck {
namespace {

// Joint j joins child kJointChild[j] to parent kJointParent[j]; its measurement is
// x(child) - x(parent).
constexpr int kJointChild[kJointCount] = {1,  2,  3,  4,  5,  6,  7,  7,  8,  9,
                                          10, 12, 13, 14, 16, 17, 18, 19, 20, 0};
constexpr int kJointParent[kJointCount] = {0, 1,  2,  0,  4,  5,  11, 17, 7,  8,
                                           9, 11, 12, 13, 15, 16, 17, 18, 19, 20};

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
  startFill(Fa_, kCovarianceSide, kCovarianceSide, 2);
  for (int s = 0; s < kSegmentCount; ++s) {
    Fa_.coeffRef(2 * s, 2 * s) = 1;
    Fa_.coeffRef(2 * s, 2 * s + 1) = dt;
    Fa_.coeffRef(2 * s + 1, 2 * s + 1) = damp;
  }
  Fa_.makeCompressed();
  FaT_ = Fa_.transpose();
  FaT_.makeCompressed();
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
  CaT_ = Ca_.transpose();
  CaT_.makeCompressed();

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
  predicted_ = Eigen::VectorXd::Zero(kStateSize);
  innovation_ = Eigen::VectorXd::Zero(6 * kJointCount);
  coordInnovation_ = Eigen::VectorXd::Zero(2 * kJointCount);
  coordCorrection_ = Eigen::VectorXd::Zero(2 * kSegmentCount);
  u_ = Eigen::VectorXd::Zero(3 * kSegmentCount);
  d_ = Eigen::VectorXd::Zero(6 * kJointCount);
  P_ = Eigen::MatrixXd::Zero(kCovarianceSide, kCovarianceSide);
  K_ = Eigen::MatrixXd::Zero(kCovarianceSide, 2 * kJointCount);
  CP_ = Eigen::MatrixXd::Zero(2 * kJointCount, kCovarianceSide);
  S_ = Eigen::MatrixXd::Zero(2 * kJointCount, 2 * kJointCount);
  gainT_ = Eigen::MatrixXd::Zero(2 * kJointCount, kCovarianceSide);
  scratch42_ = Eigen::MatrixXd::Zero(kCovarianceSide, kCovarianceSide);
}

void KalmanFilter::ClearWork() {
  CP_.setZero();
  S_.setZero();
  gainT_.setZero();
  scratch42_.setZero();
  u_.setZero();
  d_.setZero();
  K_.setZero();
}

void KalmanFilter::Predict(Eigen::VectorXd& state) {
  predicted_.noalias() = F_ * state;
  predicted_.noalias() += B_ * u_;
  state = predicted_;

  scratch42_.noalias() = Fa_ * P_;
  P_.noalias() = scratch42_ * FaT_;
  P_ += Q_;

  CP_.noalias() = Ca_ * P_;
  S_.noalias() = CP_ * CaT_;
  S_ += R_;
  ldlt_.compute(S_);
  gainT_ = ldlt_.solve(CP_);
  K_ = gainT_.transpose();
}

void KalmanFilter::Correct(Eigen::VectorXd& state, const KalmanParams& params, double pDamping) {
  // The gain is the same for x, y and depth: apply it coordinate by coordinate.
  innovation_.noalias() = C_ * state;
  innovation_ = d_ - innovation_;
  const double c = params.c;
  for (int k = 0; k < 3; ++k) {
    for (int r = 0; r < 2 * kJointCount; ++r) coordInnovation_[r] = innovation_[3 * r + k];
    coordCorrection_.noalias() = K_ * coordInnovation_;
    for (int i = 0; i < kCovarianceSide; ++i) state[3 * i + k] += c * coordCorrection_[i];
  }

  P_.noalias() -= K_ * CP_;
  P_ *= pDamping;
}

}  // namespace ck
