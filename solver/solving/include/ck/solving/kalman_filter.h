// The constrained Kalman filter behind the solver: its matrices, the prediction with the gain and
// the correction towards the joint targets. The solver fills the per-frame inputs (control input,
// process and joint noise, joint targets) between the two halves of a step.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include "ck/solving/calculated_frame.h"
#include "ck/solving/kalman_params.h"

namespace ck {

constexpr int kJointCount = 20;

class KalmanFilter {
 public:
  // Sizes every matrix and vector (all zero); until then the filter holds nothing.
  void Allocate();
  bool Allocated() const { return P_.size() != 0; }
  // Zeroes the gain, the per-frame inputs and the scratch matrices.
  void ClearWork();

  void BuildTransition(const KalmanParams& params);
  void BuildControl(const KalmanParams& params);
  void BuildJoints();
  void ResetCovariance(const KalmanParams& params);

  // Moves the state one frame ahead and computes the gain; the joint targets are read afterwards
  // by Correct.
  void Predict(Eigen::VectorXd& state);
  void Correct(Eigen::VectorXd& state, const KalmanParams& params, double pDamping);

  // Per-frame inputs, filled by the solver before Predict (targets before Correct).
  Eigen::VectorXd& ControlInput() { return u_; }
  const Eigen::VectorXd& ControlInput() const { return u_; }
  Eigen::VectorXd& JointTargets() { return d_; }
  const Eigen::VectorXd& JointTargets() const { return d_; }
  Eigen::SparseMatrix<double>& ProcessNoise() { return Q_; }
  const Eigen::SparseMatrix<double>& ProcessNoise() const { return Q_; }
  Eigen::SparseMatrix<double>& JointNoise() { return R_; }
  const Eigen::SparseMatrix<double>& JointNoise() const { return R_; }

  const Eigen::SparseMatrix<double>& Transition() const { return F_; }
  const Eigen::SparseMatrix<double>& Joints() const { return C_; }
  Eigen::MatrixXd& Covariance() { return P_; }
  const Eigen::MatrixXd& Covariance() const { return P_; }

 private:
  // The 126-row matrices act on the whole state; the "coordinate" ones on one coordinate (entry
  // 2s position, 2s+1 velocity), which suffices for the gain because x, y and depth share
  // structure and noise.
  Eigen::SparseMatrix<double> F_;   // 126 x 126 transition
  Eigen::SparseMatrix<double> Fa_;  // 42 x 42
  Eigen::SparseMatrix<double> B_;   // 126 x 63 control
  Eigen::SparseMatrix<double> C_;   // 120 x 126 joints
  Eigen::SparseMatrix<double> Ca_;  // 40 x 42
  Eigen::SparseMatrix<double> Q_;   // 42 x 42 process noise, 2 x 2 block per segment
  Eigen::SparseMatrix<double> R_;   // 40 x 40 joint noise, diagonal
  // The values of the fixed patterns of F (and Fa) and B, for the per-frame products.
  double transitionStep_ = 0;        // framePeriod x damp1
  double transitionDamp_ = 0;        // damp
  double controlPosition_ = 0;       // framePeriod^2 / 2
  double controlVelocity_ = 0;       // framePeriod
  Eigen::MatrixXd P_;                // 42 x 42 covariance, shared by the three coordinates
  Eigen::MatrixXd K_;                // 42 x 40 gain
  Eigen::VectorXd u_;                // 63 control input, m/s^2
  Eigen::VectorXd d_;                // 120 joint targets
  Eigen::MatrixXd CP_;               // 40 x 42
  Eigen::MatrixXd S_;                // 40 x 40 innovation
  Eigen::MatrixXd factor_;           // 40 x 40, S factorised for the gain
  Eigen::VectorXd innovation_;       // 120
  Eigen::VectorXd coordCorrection_;  // 3 x 42, the correction of each coordinate
};

}  // namespace ck
