// The gain's two heavy kernels, written once over a packet type: the triangular solves of the gain
// and the covariance's gain product. A packet type P gives load, store, add, sub, mul, div, set1
// and zero, each one IEEE operation per lane, so every width (one double, SSE2's two, AVX's four)
// gives the same bits; the order of each sum is that of Eigen's SSE2 kernels (see
// filter_products.h). Everything here has internal linkage and calls nothing outside it: each
// file instantiates it for the packet types it is compiled for, and the AVX file's code never
// stands in for another file's.
#pragma once

#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ck {
namespace {

constexpr int kKernelRows = 40;  // joint rows: the side of S
constexpr int kKernelSide = 42;  // covariance side: the solve's right-hand sides

// One double at a time: the tails of rows that packets do not fill.
struct ScalarPacket {
  using V = double;
  static constexpr int kWidth = 1;
  static V load(const double* p) { return *p; }
  static void store(double* p, V v) { *p = v; }
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
  static V mul(V a, V b) { return a * b; }
  static V div(V a, V b) { return a / b; }
  static V set1(double x) { return x; }
  static V zero() { return 0.0; }
};

#ifdef __SSE2__
// Two doubles, SSE2's packets.
struct Sse2Packet {
  using V = __m128d;
  static constexpr int kWidth = 2;
  static V load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V div(V a, V b) { return _mm_div_pd(a, b); }
  static V set1(double x) { return _mm_set1_pd(x); }
  static V zero() { return _mm_setzero_pd(); }
};
#endif

// Runs body(P{}, j) over a row of 42 right-hand sides in packets, the tail one by one.
template <class P, class Body>
inline void acrossRow(Body body) {
  int j = 0;
  for (; j + P::kWidth <= kKernelSide; j += P::kWidth) body(P{}, j);
  for (; j < kKernelSide; ++j) body(ScalarPacket{}, j);
}

// xr -= (((0 + l0 x0) + l1 x1) + l2 x2) + l3 x3 and xs likewise with m: four-deep updates of the
// triangular solves, two rows at once sharing the loads of the panel.
template <class P>
inline void subtractPanel2(double* xr, double* xs, const double l[4], const double m[4],
                           const double* const x[4]) {
  acrossRow<P>([&](auto q, int j) {
    using Q = decltype(q);
    const auto x0 = Q::load(x[0] + j), x1 = Q::load(x[1] + j), x2 = Q::load(x[2] + j),
               x3 = Q::load(x[3] + j);
    auto a = Q::add(Q::zero(), Q::mul(Q::set1(l[0]), x0));
    auto b = Q::add(Q::zero(), Q::mul(Q::set1(m[0]), x0));
    a = Q::add(a, Q::mul(Q::set1(l[1]), x1));
    b = Q::add(b, Q::mul(Q::set1(m[1]), x1));
    a = Q::add(a, Q::mul(Q::set1(l[2]), x2));
    b = Q::add(b, Q::mul(Q::set1(m[2]), x2));
    a = Q::add(a, Q::mul(Q::set1(l[3]), x3));
    b = Q::add(b, Q::mul(Q::set1(m[3]), x3));
    Q::store(xr + j, Q::sub(Q::load(xr + j), a));
    Q::store(xs + j, Q::sub(Q::load(xs + j), b));
  });
}

// X = L^-T D^-1 L^-1 X for the rows X of the permuted right-hand sides (40 rows of 42, row r at
// rows[r]) and the factorisation L (40 x 40, column order: unit lower L below the diagonal, D on
// it).
template <class P>
void triangularSolves(const double* L, double* const* rows) {
  const auto at = [L](int r, int c) { return L[r + kKernelRows * c]; };
  const auto row = [rows](int r) { return rows[r]; };

  // X = L^-1 X, four rows at a time: inside the panel row after row, then every row below the
  // panel by the panel's four rows at once.
  for (int k1 = 0; k1 < kKernelRows; k1 += 4) {
    for (int i = k1; i < k1 + 4; ++i) {
      for (int r = i + 1; r < k1 + 4; ++r) {
        double* xr = row(r);
        const double* xi = row(i);
        const double l = at(r, i);
        acrossRow<P>([&](auto q, int j) {
          using Q = decltype(q);
          Q::store(xr + j, Q::sub(Q::load(xr + j), Q::mul(Q::load(xi + j), Q::set1(l))));
        });
      }
    }
    const double* const panel[4] = {row(k1), row(k1 + 1), row(k1 + 2), row(k1 + 3)};
    for (int r = k1 + 4; r < kKernelRows; r += 2) {
      const double l[4] = {at(r, k1), at(r, k1 + 1), at(r, k1 + 2), at(r, k1 + 3)};
      const double m[4] = {at(r + 1, k1), at(r + 1, k1 + 1), at(r + 1, k1 + 2), at(r + 1, k1 + 3)};
      subtractPanel2<P>(row(r), row(r + 1), l, m, panel);
    }
  }

  // X = D^-1 X; a vanishing pivot gives zeros.
  for (int r = 0; r < kKernelRows; ++r) {
    const double d = at(r, r);
    double* xr = row(r);
    if (d > std::numeric_limits<double>::min() || d < -std::numeric_limits<double>::min()) {
      acrossRow<P>([&](auto q, int j) {
        using Q = decltype(q);
        Q::store(xr + j, Q::div(Q::load(xr + j), Q::set1(d)));
      });
    } else {
      for (int j = 0; j < kKernelSide; ++j) xr[j] = 0.0;
    }
  }

  // X = L^-T X, four rows at a time from the bottom: inside the panel each row takes the rows
  // below it in one sum, then every row above the panel takes the panel's four rows.
  for (int k1 = 0; k1 < kKernelRows; k1 += 4) {
    const int top = kKernelRows - 4 - k1;
    for (int i = top + 2; i >= top; --i) {
      double* xi = row(i);
      const int below = top + 3 - i;
      acrossRow<P>([&](auto q, int j) {
        using Q = decltype(q);
        auto b = Q::zero();
        for (int k = 0; k < below; ++k) {
          b = Q::add(b, Q::mul(Q::set1(at(i + 1 + k, i)), Q::load(row(i + 1 + k) + j)));
        }
        Q::store(xi + j, Q::sub(Q::load(xi + j), b));
      });
    }
    const double* const panel[4] = {row(top), row(top + 1), row(top + 2), row(top + 3)};
    for (int r = 0; r < top; r += 2) {
      const double l[4] = {at(top, r), at(top + 1, r), at(top + 2, r), at(top + 3, r)};
      const double m[4] = {at(top, r + 1), at(top + 1, r + 1), at(top + 2, r + 1),
                           at(top + 3, r + 1)};
      subtractPanel2<P>(row(r), row(r + 1), l, m, panel);
    }
  }
}

// The same for rows stored one after another from X.
template <class P>
void triangularSolves(const double* L, double* X) {
  double* rows[kKernelRows];
  for (int r = 0; r < kKernelRows; ++r) rows[r] = X + kKernelSide * r;
  triangularSolves<P>(L, rows);
}

// out[0 .. N packets) -= K[those rows, :] b over the 40 columns of K (stride 42), each sum from
// +0.0 in column order.
template <class P, int N>
inline void subtractProductBlock(const double* K, const double* b, double* out) {
  typename P::V acc[N];
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) acc[p] = P::zero();
  for (int k = 0; k < kKernelRows; ++k) {
    const double* kk = K + kKernelSide * k;
    const auto bk = P::set1(b[k]);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) acc[p] = P::add(acc[p], P::mul(P::load(kk + P::kWidth * p), bk));
  }
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) {
    P::store(out + P::kWidth * p, P::sub(P::load(out + P::kWidth * p), acc[p]));
  }
}

// P -= K CP (K 42 x 40, CP 40 x 42, P 42 x 42, all in column order). Rows 0..39 take their sums
// in one run over the depth; rows 40 and 41 sum even and odd terms apart and add the two, except
// in the last two columns.
template <class P>
void subtractProduct(const double* K, const double* B, double* out) {
  constexpr int kHalf = 20 / P::kWidth;  // packets in 20 rows
  static_assert(kHalf * P::kWidth == 20, "rows 0..39 split into two whole blocks");
  for (int j = 0; j < kKernelSide; ++j) {
    const double* b = B + kKernelRows * j;
    double* pj = out + kKernelSide * j;
    subtractProductBlock<P, kHalf>(K, b, pj);
    subtractProductBlock<P, kHalf>(K + 20, b, pj + 20);
    for (int i = 40; i < kKernelSide; ++i) {
      double sum;
      if (j < 40) {
        double even = 0.0, odd = 0.0;
        for (int k = 0; k < kKernelRows; k += 2) {
          even += K[i + kKernelSide * k] * b[k];
          odd += K[i + kKernelSide * (k + 1)] * b[k + 1];
        }
        sum = even + odd;
      } else {
        sum = 0.0;
        for (int k = 0; k < kKernelRows; ++k) sum += K[i + kKernelSide * k] * b[k];
      }
      pj[i] -= sum;
    }
  }
}

}  // namespace
}  // namespace ck
