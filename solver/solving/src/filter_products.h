// The filter's per-frame products on its fixed sizes (40 joint rows, 42 covariance entries), in
// packets of two doubles. Each one adds its terms in exactly the order of the Eigen products they
// replace: the sparse ones in the order of Eigen's sparse-times-dense product (ascending column of
// the sparse factor, from +0.0), the gain's dense ones in the order of Eigen's own kernels for
// these sizes (SSE2 packets, separate multiply and add). So every result keeps its bits; where
// Eigen is built for other kernels the gain's Eigen expressions run.
#pragma once

#include <Eigen/Cholesky>
#include <Eigen/Dense>

namespace ck {

// Joint j joins child kJointChild[j] to parent kJointParent[j]; its measurement is
// x(child) - x(parent).
inline constexpr int kJointChild[20] = {1,  2,  3,  4,  5,  6,  7,  7,  8,  9,
                                        10, 12, 13, 14, 16, 17, 18, 19, 20, 0};
inline constexpr int kJointParent[20] = {0, 1,  2,  0,  4,  5,  11, 17, 7,  8,
                                         9, 11, 12, 13, 15, 16, 17, 18, 19, 20};

// P = Fa P Fa^T (42 x 42), Fa holding 1 and dt in the first row of each segment's 2 x 2 block and
// damp in the second.
void propagateCovariance(Eigen::MatrixXd& P, double dt, double damp);

// CP = Ca P (40 x 42) and S = CP Ca^T (40 x 40), Ca's joint rows +1 at the child, -1 at the parent.
// Only S's lower triangle and diagonal are sure to be written.
void jointProducts(const Eigen::MatrixXd& P, Eigen::MatrixXd& CP, Eigen::MatrixXd& S);

// gain = (S^-1 CP)^T for S (40 x 40, its lower triangle read) and CP (40 x 42); gain is 42 x 40.
// The same bits as Eigen::LDLT(S).solve(CP).transpose(). `factor` (at least 40 x 40; its upper
// triangle kept at zero) receives the factorisation.
void solveGain(const Eigen::MatrixXd& S, const Eigen::MatrixXd& cp, Eigen::MatrixXd& factor,
               Eigen::MatrixXd& gain);

// P = (P - gain CP) damping (42 x 40 times 40 x 42): the difference, then the product.
void subtractGainProduct(const Eigen::MatrixXd& gain, const Eigen::MatrixXd& cp, Eigen::MatrixXd& P,
                         double damping);

// For the three coordinates k: correction[42 k + i] = sum over r of gain(i, r) innovation[3 r + k]
// (gain 42 x 40, innovation 120 entries, correction 126); the same bits as gain times the
// coordinate's 40 innovations as a vector.
void applyGain(const Eigen::MatrixXd& gain, const double* innovation, double* correction);

}  // namespace ck
