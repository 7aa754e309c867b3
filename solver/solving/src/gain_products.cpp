#include "gain_products.h"

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ck {
namespace {

constexpr int kRows = 40;  // joint rows: the side of S
constexpr int kSide = 42;  // covariance side: CP's columns, the solve's right-hand sides

// The orders below are those of Eigen's kernels with SSE2 packets of two doubles and no fused
// multiply-add: a 4 x 4 register block, triangular solves in panels of four rows, and the one
// block that covers sizes under 48. Other builds take the Eigen expressions.
#if defined(EIGEN_VECTORIZE_SSE2) && !defined(EIGEN_VECTORIZE_AVX) && \
    !defined(EIGEN_VECTORIZE_FMA) && !defined(EIGEN_DONT_VECTORIZE)
using Traits = Eigen::internal::gebp_traits<double, double>;
constexpr bool kSse2Kernels = Traits::mr == 4 && Traits::nr == 4 && Traits::LhsProgress == 2;
#define CK_SSE2_GAIN 1
#else
constexpr bool kSse2Kernels = false;
#endif

#ifdef CK_SSE2_GAIN
// Packets of two doubles; every operation is one IEEE operation per lane, as the scalar form.
constexpr int kPackets = kSide / 2;
inline __m128d load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
inline __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }

// xr -= l xi over a row of right-hand sides.
inline void subtractScaled(double* xr, const double* xi, double l) {
  const __m128d lv = _mm_set1_pd(l);
  for (int p = 0; p < kPackets; ++p)
    store(xr + 2 * p, sub(load(xr + 2 * p), mul(load(xi + 2 * p), lv)));
}

// xr -= (((0 + l0 x0) + l1 x1) + l2 x2) + l3 x3: a four-deep update of the triangular solves.
inline void subtractPanel(double* xr, const double l[4], const double* const x[4]) {
  const __m128d l0 = _mm_set1_pd(l[0]), l1 = _mm_set1_pd(l[1]), l2 = _mm_set1_pd(l[2]),
                l3 = _mm_set1_pd(l[3]);
  for (int p = 0; p < kPackets; ++p) {
    const int j = 2 * p;
    __m128d acc = add(_mm_setzero_pd(), mul(l0, load(x[0] + j)));
    acc = add(acc, mul(l1, load(x[1] + j)));
    acc = add(acc, mul(l2, load(x[2] + j)));
    acc = add(acc, mul(l3, load(x[3] + j)));
    store(xr + j, sub(load(xr + j), acc));
  }
}

// out[0 .. 2N) -= K[0 .. 2N, :] b over the 40 columns of K (stride 42), each sum from +0.0.
template <int N>
inline void subtractProductBlock(const double* K, const double* b, double* out) {
  __m128d acc[N];
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) acc[p] = _mm_setzero_pd();
  for (int k = 0; k < kRows; ++k) {
    const double* kk = K + kSide * k;
    const __m128d bk = _mm_set1_pd(b[k]);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) acc[p] = add(acc[p], mul(load(kk + 2 * p), bk));
  }
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) store(out + 2 * p, sub(load(out + 2 * p), acc[p]));
}

// correction[0 .. 2N) = K[0 .. 2N, :] v over the 40 columns of K, v[r] at innovation[3 r].
template <int N>
inline void productBlock(const double* K, const double* innovation, double* correction) {
  __m128d acc[N];
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) acc[p] = _mm_setzero_pd();
  for (int r = 0; r < kRows; ++r) {
    const double* kr = K + kSide * r;
    const __m128d v = _mm_set1_pd(innovation[3 * r]);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) acc[p] = add(acc[p], mul(load(kr + 2 * p), v));
  }
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) store(correction + 2 * p, acc[p]);
}
#endif

}  // namespace

void solveGainTransposed(const Eigen::LDLT<Eigen::MatrixXd>& ldlt, const Eigen::MatrixXd& cp,
                         Eigen::MatrixXd& scratch, Eigen::MatrixXd& gain) {
#ifndef CK_SSE2_GAIN
  scratch = ldlt.solve(cp);
  gain = scratch.transpose();
#else
  static_assert(kSse2Kernels, "the packet layout differs from the one these orders follow");
  (void)scratch;
  // Row r of the solution X (40 x 42) is column r of the gain, so every step runs along the 42
  // right-hand sides, which are independent of each other.
  const double* L = ldlt.matrixLDLT().data();  // unit lower L below the diagonal, D on it
  const auto at = [L](int r, int c) { return L[r + kRows * c]; };
  const auto& swaps = ldlt.transpositionsP().indices();
  double* X = gain.data();
  const auto row = [X](int r) { return X + kSide * r; };
  const double* B = cp.data();
  for (int r = 0; r < kRows; ++r) {
    for (int j = 0; j < kSide; ++j) row(r)[j] = B[r + kRows * j];
  }
  for (int k = 0; k < kRows; ++k) {
    if (swaps[k] != k) std::swap_ranges(row(k), row(k) + kSide, row(swaps[k]));
  }

  // X = L^-1 X, four rows at a time: inside the panel row after row, then every row below the
  // panel by the panel's four rows at once.
  for (int k1 = 0; k1 < kRows; k1 += 4) {
    for (int i = k1; i < k1 + 4; ++i) {
      for (int r = i + 1; r < k1 + 4; ++r) subtractScaled(row(r), row(i), at(r, i));
    }
    const double* const panel[4] = {row(k1), row(k1 + 1), row(k1 + 2), row(k1 + 3)};
    for (int r = k1 + 4; r < kRows; ++r) {
      const double l[4] = {at(r, k1), at(r, k1 + 1), at(r, k1 + 2), at(r, k1 + 3)};
      subtractPanel(row(r), l, panel);
    }
  }

  // X = D^-1 X; a vanishing pivot gives zeros.
  for (int r = 0; r < kRows; ++r) {
    const double d = at(r, r);
    double* xr = row(r);
    if (std::abs(d) > std::numeric_limits<double>::min()) {
      const __m128d dv = _mm_set1_pd(d);
      for (int p = 0; p < kPackets; ++p) store(xr + 2 * p, _mm_div_pd(load(xr + 2 * p), dv));
    } else {
      std::fill(xr, xr + kSide, 0.0);
    }
  }

  // X = L^-T X, four rows at a time from the bottom: inside the panel each row takes the rows
  // below it in one sum, then every row above the panel takes the panel's four rows.
  for (int k1 = 0; k1 < kRows; k1 += 4) {
    const int top = kRows - 4 - k1;
    for (int i = top + 2; i >= top; --i) {
      double* xi = row(i);
      const int below = top + 3 - i;
      for (int p = 0; p < kPackets; ++p) {
        const int j = 2 * p;
        __m128d b = _mm_setzero_pd();
        for (int q = 0; q < below; ++q) {
          b = add(b, mul(_mm_set1_pd(at(i + 1 + q, i)), load(row(i + 1 + q) + j)));
        }
        store(xi + j, sub(load(xi + j), b));
      }
    }
    const double* const panel[4] = {row(top), row(top + 1), row(top + 2), row(top + 3)};
    for (int r = 0; r < top; ++r) {
      const double l[4] = {at(top, r), at(top + 1, r), at(top + 2, r), at(top + 3, r)};
      subtractPanel(row(r), l, panel);
    }
  }

  for (int k = kRows - 1; k >= 0; --k) {
    if (swaps[k] != k) std::swap_ranges(row(k), row(k) + kSide, row(swaps[k]));
  }
#endif
}

void subtractGainProduct(const Eigen::MatrixXd& gain, const Eigen::MatrixXd& cp,
                         Eigen::MatrixXd& P) {
#ifndef CK_SSE2_GAIN
  P.noalias() -= gain * cp;
#else
  const double* K = gain.data();  // 42 x 40
  const double* B = cp.data();    // 40 x 42
  double* out = P.data();
  // Rows 0..39 take their sums in one run over the depth, in blocks of packets held in registers;
  // the last packet of rows (40, 41) sums even and odd terms apart and adds the two, except in the
  // last two columns.
  for (int j = 0; j < kSide; ++j) {
    const double* b = B + kRows * j;
    double* pj = out + kSide * j;
    subtractProductBlock<8>(K, b, pj);
    subtractProductBlock<8>(K + 16, b, pj + 16);
    subtractProductBlock<4>(K + 32, b, pj + 32);
    __m128d sum;
    if (j < 40) {
      __m128d even = _mm_setzero_pd(), odd = _mm_setzero_pd();
      for (int k = 0; k < kRows; k += 2) {
        even = add(even, mul(load(K + kSide * k + 40), _mm_set1_pd(b[k])));
        odd = add(odd, mul(load(K + kSide * (k + 1) + 40), _mm_set1_pd(b[k + 1])));
      }
      sum = add(even, odd);
    } else {
      sum = _mm_setzero_pd();
      for (int k = 0; k < kRows; ++k)
        sum = add(sum, mul(load(K + kSide * k + 40), _mm_set1_pd(b[k])));
    }
    store(pj + 40, sub(load(pj + 40), sum));
  }
#endif
}

void applyGain(const Eigen::MatrixXd& gain, const double* innovation, double* correction) {
#ifndef CK_SSE2_GAIN
  for (int k = 0; k < 3; ++k) {
    const Eigen::Map<const Eigen::VectorXd, 0, Eigen::InnerStride<3>> in(innovation + k, kRows);
    Eigen::Map<Eigen::VectorXd> out(correction + kSide * k, kSide);
    out.noalias() = gain * in;
  }
#else
  // Each entry sums from +0.0 in the gain's column order, seven packets of rows at a time.
  const double* K = gain.data();
  for (int k = 0; k < 3; ++k) {
    for (int i0 = 0; i0 < kSide; i0 += 14) {
      productBlock<7>(K + i0, innovation + k, correction + kSide * k + i0);
    }
  }
#endif
}

}  // namespace ck
