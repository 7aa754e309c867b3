// The constrained Kalman filter of the solver: its matrices, the per-frame step and the parameter
// record.
#include <cstring>
#include <thread>

#include "ck/base/quaternion.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalmansteps.h"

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

void Kalmansteps::BuildTransition() {
  const double dt = static_cast<double>(params_.framePeriod) * params_.damp1;
  const double damp = params_.damp;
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

void Kalmansteps::BuildControl() {
  const double dt = params_.framePeriod;
  startFill(B_, kStateSize, 3 * kSegmentCount, 2);
  for (int s = 0; s < kSegmentCount; ++s) {
    for (int k = 0; k < 3; ++k) {
      B_.coeffRef(6 * s + k, 3 * s + k) = 0.5 * dt * dt;
      B_.coeffRef(6 * s + 3 + k, 3 * s + k) = dt;
    }
  }
  B_.makeCompressed();
}

void Kalmansteps::BuildJoints() {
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

void Kalmansteps::ResetCovariance() {
  if (P_.size() == 0) return;
  P_.setZero();
  const double start = params_.covarianceStart;
  for (int s = 0; s < kSegmentCount; ++s) P_.block<2, 2>(2 * s, 2 * s).setConstant(start);
}

void Kalmansteps::FilterStep() {
  if (bodyModel_ != nullptr) {
    const Vec3 side =
        Quaternion::Rotate(quaternions_[kHips], bodyModel_->SecondaryDirections()[kHips]);
    hipVector_ = Eigen::Vector3d(side.x, side.y, side.z) * static_cast<double>(hipWidth);
  }
  const Vec3& w0 = globalAngularRates_[kHips];
  hipVectorVelocity_ = 0.5 * Eigen::Vector3d(w0.x, w0.y, w0.z).cross(hipVector_);

  BuildJointNoise();
  BuildControlInput();
  BuildProcessNoise();

  predicted_.noalias() = F_ * workState_;
  predicted_.noalias() += B_ * u_;
  workState_ = predicted_;

  scratch42_.noalias() = Fa_ * P_;
  P_.noalias() = scratch42_ * FaT_;
  P_ += Q_;

  CP_.noalias() = Ca_ * P_;
  S_.noalias() = CP_ * CaT_;
  S_ += R_;
  ldlt_.compute(S_);
  gainT_ = ldlt_.solve(CP_);
  K_ = gainT_.transpose();

  BuildJointTargets();

  // The gain is the same for x, y and depth: apply it coordinate by coordinate.
  innovation_.noalias() = C_ * workState_;
  innovation_ = d_ - innovation_;
  const double c = params_.c;
  for (int k = 0; k < 3; ++k) {
    for (int r = 0; r < 2 * kJointCount; ++r) coordInnovation_[r] = innovation_[3 * r + k];
    coordCorrection_.noalias() = K_ * coordInnovation_;
    for (int i = 0; i < kCovarianceSide; ++i) workState_[3 * i + k] += c * coordCorrection_[i];
  }

  P_.noalias() -= K_ * CP_;
  P_ *= pDamping_;
}

bool Kalmansteps::SetKalmanParams(const KalmanParams& p) {
  if (p.frequency <= 0) return false;
  if (p.frequency != params_.frequency) {
    params_.frequency = p.frequency;
    params_.framePeriod = 1.0f / static_cast<float>(p.frequency);
    std::this_thread::sleep_for(frequencyPause_);
    BuildTransition();
    BuildControl();
  }
  if (p.covarianceStart != params_.covarianceStart) {
    params_.covarianceStart = p.covarianceStart;
    ResetCovariance();
  }
  std::memcpy(&params_, &p, sizeof params_);
  savedStepThresholds_[0] = params_.tol1;
  savedStepThresholds_[1] = params_.tol2;
  savedStepThresholds_[2] = params_.tol3;
  savedG_ = params_.g;
  return true;
}

bool Kalmansteps::SetFrequency(int hz) {
  if (hz <= 0) return false;
  // Frames in flight at another rate drain first; at the same rate there is nothing to wait for.
  if (hz != params_.frequency) std::this_thread::sleep_for(frequencyPause_);
  ApplyFrequency(hz);
  return true;
}

void Kalmansteps::ApplyFrequency(int hz) {
  params_.frequency = hz;
  params_.framePeriod = 1.0f / static_cast<float>(hz);
  BuildTransition();
  BuildControl();
}

}  // namespace ck
