// The gain's kernel templates, one packet width at a time, against Eigen's own products: the
// triangular solves of an LDLT factorisation and the covariance's gain product must give Eigen's
// bits (the filter's AVX packets are checked through the filter itself, KalmanFilterBits).
#include "filter_kernels.h"

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Dense>
#include <cstring>
#include <random>
#include <utility>

namespace ck {
namespace {

bool sameBits(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() &&
         std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(a.size())) == 0;
}

// A symmetric positive semi-definite 40 x 40 matrix like the innovation matrix; `rank` below 40
// leaves zero pivots.
Eigen::MatrixXd innovationLike(std::mt19937& rng, int rank) {
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(40, 40);
  for (int r = 0; r < 40; ++r) {
    for (int c = 0; c < rank; ++c) a(r, c) = any(rng);
  }
  Eigen::MatrixXd s = a * a.transpose();
  if (rank == 40) s.diagonal().array() += 1e-3;
  return s;
}

Eigen::MatrixXd randomMatrix(std::mt19937& rng, int rows, int cols, bool signedZeros) {
  std::uniform_real_distribution<double> any(-2.0, 2.0);
  Eigen::MatrixXd m(rows, cols);
  for (int i = 0; i < m.size(); ++i) m.data()[i] = signedZeros && i % 7 == 0 ? -0.0 : any(rng);
  return m;
}

// ldlt.solve(cp) through the kernel: rows permuted, solved, permuted back.
template <class P>
Eigen::MatrixXd solveWith(const Eigen::LDLT<Eigen::MatrixXd>& ldlt, const Eigen::MatrixXd& cp) {
  Eigen::MatrixXd rows = cp.transpose();  // column r holds row r of the right-hand sides
  const auto& swaps = ldlt.transpositionsP().indices();
  for (int k = 0; k < 40; ++k) rows.col(k).swap(rows.col(swaps[k]));
  triangularSolves<P>(ldlt.matrixLDLT().data(), rows.data());
  for (int k = 39; k >= 0; --k) rows.col(k).swap(rows.col(swaps[k]));
  return rows.transpose();
}

template <class P>
void expectEigensBits() {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE(trial);
    const int rank = trial % 6 == 5 ? 33 : 40;
    const bool signedZeros = trial % 3 == 1;
    const Eigen::MatrixXd s = innovationLike(rng, rank);
    const Eigen::MatrixXd cp = randomMatrix(rng, 40, 42, signedZeros);
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(s);
    const Eigen::MatrixXd expected = ldlt.solve(cp);
    EXPECT_TRUE(sameBits(solveWith<P>(ldlt, cp), expected));

    const Eigen::MatrixXd k = randomMatrix(rng, 42, 40, signedZeros);
    const Eigen::MatrixXd start = randomMatrix(rng, 42, 42, signedZeros);
    Eigen::MatrixXd product = start;
    product.noalias() -= k * cp;
    Eigen::MatrixXd mine = start;
    subtractProduct<P>(k.data(), cp.data(), mine.data());
    EXPECT_TRUE(sameBits(mine, product));
  }
}

TEST(FilterKernels, OneDoubleAtATimeGivesEigensBits) { expectEigensBits<ScalarPacket>(); }

#ifdef __SSE2__
TEST(FilterKernels, PacketsOfTwoGiveEigensBits) { expectEigensBits<Sse2Packet>(); }
#endif

}  // namespace
}  // namespace ck
