// The dense products of the filter's gain, written for its fixed sizes (40 joint rows, 42
// covariance entries) without Eigen's packing. Each one adds its terms in exactly the order of
// Eigen's own kernels for these sizes (SSE2 packets of two doubles, separate multiply and add), so
// every result keeps its bits; where Eigen is built for other kernels the Eigen expressions run.
#pragma once

#include <Eigen/Cholesky>
#include <Eigen/Dense>

namespace ck {

// gain = (S^-1 CP)^T for the factorisation of S (40 x 40) and CP (40 x 42); gain is 42 x 40. The
// same bits as ldlt.solve(CP).transpose(); `scratch` (40 x 42) serves the fallback only.
void solveGainTransposed(const Eigen::LDLT<Eigen::MatrixXd>& ldlt, const Eigen::MatrixXd& cp,
                         Eigen::MatrixXd& scratch, Eigen::MatrixXd& gain);

// P -= gain CP (42 x 40 times 40 x 42).
void subtractGainProduct(const Eigen::MatrixXd& gain, const Eigen::MatrixXd& cp,
                         Eigen::MatrixXd& P);

// For the three coordinates k: correction[42 k + i] = sum over r of gain(i, r) innovation[3 r + k]
// (gain 42 x 40, innovation 120 entries, correction 126); the same bits as gain times the
// coordinate's 40 innovations as a vector.
void applyGain(const Eigen::MatrixXd& gain, const double* innovation, double* correction);

}  // namespace ck
