#include "filter_products.h"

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

#ifdef __SSE2__
// Packets of two doubles; every operation is one IEEE operation per lane, as the scalar form.
constexpr int kPackets = kSide / 2;
inline __m128d load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
inline __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
#endif

#ifdef CK_SSE2_GAIN

// xr -= l xi over a row of right-hand sides.
inline void subtractScaled(double* xr, const double* xi, double l) {
  const __m128d lv = _mm_set1_pd(l);
  for (int p = 0; p < kPackets; ++p)
    store(xr + 2 * p, sub(load(xr + 2 * p), mul(load(xi + 2 * p), lv)));
}

// xr -= (((0 + l0 x0) + l1 x1) + l2 x2) + l3 x3 and xs likewise with m: four-deep updates of the
// triangular solves, two rows at once sharing the loads of the panel.
inline void subtractPanel2(double* xr, double* xs, const double l[4], const double m[4],
                           const double* const x[4]) {
  const __m128d l0 = _mm_set1_pd(l[0]), l1 = _mm_set1_pd(l[1]), l2 = _mm_set1_pd(l[2]),
                l3 = _mm_set1_pd(l[3]);
  const __m128d m0 = _mm_set1_pd(m[0]), m1 = _mm_set1_pd(m[1]), m2 = _mm_set1_pd(m[2]),
                m3 = _mm_set1_pd(m[3]);
  for (int p = 0; p < kPackets; ++p) {
    const int j = 2 * p;
    const __m128d x0 = load(x[0] + j), x1 = load(x[1] + j), x2 = load(x[2] + j),
                  x3 = load(x[3] + j);
    __m128d a = add(_mm_setzero_pd(), mul(l0, x0));
    __m128d b = add(_mm_setzero_pd(), mul(m0, x0));
    a = add(a, mul(l1, x1));
    b = add(b, mul(m1, x1));
    a = add(a, mul(l2, x2));
    b = add(b, mul(m2, x2));
    a = add(a, mul(l3, x3));
    b = add(b, mul(m3, x3));
    store(xr + j, sub(load(xr + j), a));
    store(xs + j, sub(load(xs + j), b));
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
    for (int r = k1 + 4; r < kRows; r += 2) {
      const double l[4] = {at(r, k1), at(r, k1 + 1), at(r, k1 + 2), at(r, k1 + 3)};
      const double m[4] = {at(r + 1, k1), at(r + 1, k1 + 1), at(r + 1, k1 + 2), at(r + 1, k1 + 3)};
      subtractPanel2(row(r), row(r + 1), l, m, panel);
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
    for (int r = 0; r < top; r += 2) {
      const double l[4] = {at(top, r), at(top + 1, r), at(top + 2, r), at(top + 3, r)};
      const double m[4] = {at(top, r + 1), at(top + 1, r + 1), at(top + 2, r + 1),
                           at(top + 3, r + 1)};
      subtractPanel2(row(r), row(r + 1), l, m, panel);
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

void propagateCovariance(Eigen::MatrixXd& P, Eigen::MatrixXd& T, double dt, double damp) {
  constexpr int n = kSide;
  double* p = P.data();
  double* t = T.data();
#ifdef __SSE2__
  // Down each column: a block's pair (top, bottom) becomes ((0 + top) + dt bottom, 0 + damp
  // bottom).
  const __m128d zero = _mm_setzero_pd();
  const __m128d factors = _mm_set_pd(damp, dt);
  for (int c = 0; c < n; ++c) {
    for (int s = 0; s < n; s += 2) {
      const __m128d v = load(p + n * c + s);
      const __m128d top = _mm_move_sd(zero, add(zero, v));
      store(t + n * c + s, add(top, mul(_mm_unpackhi_pd(v, v), factors)));
    }
  }
  // Across the columns: a block's column pair likewise.
  const __m128d dtv = _mm_set1_pd(dt), dampv = _mm_set1_pd(damp);
  for (int c = 0; c < n; c += 2) {
    const double* t0 = t + n * c;
    const double* t1 = t0 + n;
    for (int r = 0; r < n; r += 2) {
      const __m128d b = load(t1 + r);
      store(p + n * c + r, add(add(zero, load(t0 + r)), mul(dtv, b)));
      store(p + n * (c + 1) + r, add(zero, mul(dampv, b)));
    }
  }
#else
  for (int c = 0; c < n; ++c) {
    for (int s = 0; s < n; s += 2) {
      t[n * c + s] = (0.0 + p[n * c + s]) + dt * p[n * c + s + 1];
      t[n * c + s + 1] = 0.0 + damp * p[n * c + s + 1];
    }
  }
  for (int c = 0; c < n; c += 2) {
    for (int r = 0; r < n; ++r) {
      p[n * c + r] = (0.0 + t[n * c + r]) + dt * t[n * (c + 1) + r];
      p[n * (c + 1) + r] = 0.0 + damp * t[n * (c + 1) + r];
    }
  }
#endif
}

void jointProducts(const Eigen::MatrixXd& P, Eigen::MatrixXd& CP, Eigen::MatrixXd& S) {
  const double* p = P.data();
  double* cp = CP.data();
  double* s = S.data();
  // A joint's difference sums its two terms in ascending column of Ca: the lower segment first.
#ifdef __SSE2__
  const __m128d zero = _mm_setzero_pd();
  const auto difference = [zero](bool childFirst, __m128d child, __m128d parent) {
    return childFirst ? sub(add(zero, child), parent) : add(sub(zero, parent), child);
  };
  for (int c = 0; c < kSide; ++c) {
    const double* pc = p + kSide * c;
    double* out = cp + kRows * c;
    for (int j = 0; j < 20; ++j) {
      const __m128d child = load(pc + 2 * kJointChild[j]);
      const __m128d parent = load(pc + 2 * kJointParent[j]);
      store(out + 2 * j, difference(kJointChild[j] < kJointParent[j], child, parent));
    }
  }
  for (int i = 0; i < kRows; ++i) {
    const int j = i / 2;
    const int k = i % 2;
    const double* child = cp + kRows * (2 * kJointChild[j] + k);
    const double* parent = cp + kRows * (2 * kJointParent[j] + k);
    double* out = s + kRows * i;
    const bool childFirst = kJointChild[j] < kJointParent[j];
    for (int r = 0; r < kRows; r += 2) {
      store(out + r, difference(childFirst, load(child + r), load(parent + r)));
    }
  }
#else
  const auto difference = [](bool childFirst, double child, double parent) {
    return childFirst ? (0.0 + child) - parent : (0.0 - parent) + child;
  };
  for (int c = 0; c < kSide; ++c) {
    for (int i = 0; i < kRows; ++i) {
      const int j = i / 2;
      const int k = i % 2;
      cp[kRows * c + i] =
          difference(kJointChild[j] < kJointParent[j], p[kSide * c + 2 * kJointChild[j] + k],
                     p[kSide * c + 2 * kJointParent[j] + k]);
    }
  }
  for (int i = 0; i < kRows; ++i) {
    const int j = i / 2;
    const int k = i % 2;
    for (int r = 0; r < kRows; ++r) {
      s[kRows * i + r] =
          difference(kJointChild[j] < kJointParent[j], cp[kRows * (2 * kJointChild[j] + k) + r],
                     cp[kRows * (2 * kJointParent[j] + k) + r]);
    }
  }
#endif
}

}  // namespace ck
