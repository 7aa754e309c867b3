// The gain's kernels, one packet width at a time (AVX's from the file built for it), against
// Eigen's own products: the factorisation of S and the triangular solves of Eigen's LDLT and the
// covariance's gain product must give Eigen's bits.
#include "filter_kernels.h"
#include "filter_products_avx.h"
#include "ldlt_kernel.h"

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Dense>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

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

// The kernels of one packet type, as the filter calls them.
template <class P>
struct Kernels {
  static void factor(const double* s, double* a, double* t, int* swaps) {
    factorLdlt<P>(s, a, t, swaps);
  }
  static void solve(const double* l, double* const* rows) { triangularSolves<P>(l, rows); }
  static void subtract(const double* k, const double* b, double* p, double scale) {
    subtractProduct<P>(k, b, p, scale);
  }
};

// The AVX file's kernels.
struct AvxKernels {
  static void factor(const double* s, double* a, double* t, int* swaps) {
    factorLdltAvx(s, a, t, swaps);
  }
  static void solve(const double* l, double* const* rows) { triangularSolvesAvx(l, rows); }
  static void subtract(const double* k, const double* b, double* p, double scale) {
    subtractProductAvx(k, b, p, scale);
  }
};

// ldlt.solve(cp) through the kernel from the factor l and its swaps: each row of the right-hand
// sides solved where the swaps put it.
template <class Kernels>
Eigen::MatrixXd solveWith(const double* l, const int* swaps, const Eigen::MatrixXd& cp) {
  Eigen::MatrixXd solved = cp.transpose();  // column r holds row r of the right-hand sides
  int order[40];
  for (int r = 0; r < 40; ++r) order[r] = r;
  for (int k = 0; k < 40; ++k) std::swap(order[k], order[swaps[k]]);
  double* rows[40];
  for (int r = 0; r < 40; ++r) rows[r] = &solved(0, order[r]);
  Kernels::solve(l, rows);
  return solved.transpose();
}

template <class Kernels>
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
    EXPECT_TRUE(sameBits(
        solveWith<Kernels>(ldlt.matrixLDLT().data(), ldlt.transpositionsP().indices().data(), cp),
        expected));

    const Eigen::MatrixXd k = randomMatrix(rng, 42, 40, signedZeros);
    const Eigen::MatrixXd start = randomMatrix(rng, 42, 42, signedZeros);
    const double scale = trial % 2 == 0 ? 1.0 : 0.99;  // the covariance's damping
    Eigen::MatrixXd product = start;
    product.noalias() -= k * cp;
    product *= scale;
    Eigen::MatrixXd mine = start;
    Kernels::subtract(k.data(), cp.data(), mine.data(), scale);
    EXPECT_TRUE(sameBits(mine, product));
  }
}

// Matrices of every kind the factorisation meets or could meet: definite, semi-definite,
// indefinite, ties on the diagonal, zeros, signed zeros and NaNs, and upper triangles that differ
// from the lower one (S is symmetric only up to rounding; only its lower triangle is read).
std::vector<std::pair<const char*, Eigen::MatrixXd>> factorisationCases() {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  std::vector<std::pair<const char*, Eigen::MatrixXd>> cases;
  for (int trial = 0; trial < 8; ++trial) cases.emplace_back("definite", innovationLike(rng, 40));
  for (int rank : {1, 2, 20, 39}) cases.emplace_back("semi-definite", innovationLike(rng, rank));
  for (int trial = 0; trial < 4; ++trial) {
    Eigen::MatrixXd m = innovationLike(rng, 40);
    for (int i = 0; i < 40; i += 3) m(i, i) = -m(i, i);
    cases.emplace_back("indefinite", m);
    cases.emplace_back("unsymmetric", randomMatrix(rng, 40, 40, trial % 2 == 1));
  }
  Eigen::MatrixXd ties = innovationLike(rng, 40);
  for (int i = 0; i < 40; ++i) ties(i, i) = i % 4 == 0 ? 20.0 : (i % 4 == 1 ? -20.0 : 5.0 + i % 2);
  cases.emplace_back("ties", ties);
  Eigen::MatrixXd equal = Eigen::MatrixXd::Constant(40, 40, 0.5);
  equal.diagonal().setConstant(2.0);
  cases.emplace_back("equal diagonal", equal);
  cases.emplace_back("zero", Eigen::MatrixXd::Zero(40, 40));
  Eigen::MatrixXd zeroDiagonal = randomMatrix(rng, 40, 40, true);
  zeroDiagonal.diagonal().setZero();
  cases.emplace_back("zero diagonal", zeroDiagonal);
  Eigen::MatrixXd negativeZeros = Eigen::MatrixXd::Constant(40, 40, -0.0);
  negativeZeros(7, 7) = -2.0;
  negativeZeros(30, 30) = -1.0;
  cases.emplace_back("negative zeros", negativeZeros);
  Eigen::MatrixXd zeroPivots = innovationLike(rng, 40);
  for (int i = 10; i < 40; ++i) zeroPivots.row(i).setZero(), zeroPivots.col(i).setZero();
  zeroPivots(39, 39) = 1e-300;
  cases.emplace_back("zero pivots", zeroPivots);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Eigen::MatrixXd nanFirst = innovationLike(rng, 40);
  nanFirst(0, 0) = nan;
  cases.emplace_back("NaN first on the diagonal", nanFirst);
  Eigen::MatrixXd nanLater = innovationLike(rng, 40);
  nanLater(17, 17) = nan;
  nanLater(25, 3) = nan;
  cases.emplace_back("NaN inside", nanLater);
  Eigen::MatrixXd infinite = innovationLike(rng, 40);
  infinite(12, 12) = std::numeric_limits<double>::infinity();
  cases.emplace_back("infinite", infinite);
  return cases;
}

// The factorisation's lower triangle, diagonal and exchanges, then the whole solve, against
// Eigen's LDLT.
template <class Kernels>
void expectEigensFactorisation() {
  std::mt19937 rng(5);
  for (const auto& [name, s] : factorisationCases()) {
    SCOPED_TRACE(name);
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(s);
    Eigen::MatrixXd mine = Eigen::MatrixXd::Zero(40, 40);
    Eigen::MatrixXd scratch(40, 40);
    int swaps[40];
    Kernels::factor(s.data(), mine.data(), scratch.data(), swaps);
    const Eigen::MatrixXd& expected = ldlt.matrixLDLT();
    for (int c = 0; c < 40; ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(swaps[c], ldlt.transpositionsP().indices()[c]);
      for (int r = c; r < 40; ++r) {
        EXPECT_EQ(std::memcmp(&mine(r, c), &expected(r, c), sizeof(double)), 0)
            << r << ": " << mine(r, c) << " against " << expected(r, c);
      }
    }
    const Eigen::MatrixXd cp = randomMatrix(rng, 40, 42, true);
    EXPECT_TRUE(sameBits(solveWith<Kernels>(mine.data(), swaps, cp), ldlt.solve(cp)));
  }
}

TEST(FilterKernels, OneDoubleAtATimeGivesEigensBits) {
  expectEigensBits<Kernels<ScalarPacket>>();
  expectEigensFactorisation<Kernels<ScalarPacket>>();
}

#ifdef __SSE2__
TEST(FilterKernels, PacketsOfTwoGiveEigensBits) {
  expectEigensBits<Kernels<Sse2Packet>>();
  expectEigensFactorisation<Kernels<Sse2Packet>>();
}
#endif

#ifdef __x86_64__
TEST(FilterKernels, AvxPacketsGiveEigensBits) {
  if (!avxKernelsBuilt() || !__builtin_cpu_supports("avx")) GTEST_SKIP() << "no AVX here";
  expectEigensBits<AvxKernels>();
  expectEigensFactorisation<AvxKernels>();
}
#endif

}  // namespace
}  // namespace ck
