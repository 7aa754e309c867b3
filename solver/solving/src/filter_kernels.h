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
  using Half = ScalarPacket;  // the packet for what is left of a row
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
  using Half = ScalarPacket;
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

// Runs body(P{}, j) over a row of 42 right-hand sides in packets, the tail in smaller ones. The
// bodies capture by value, so that what they read stays in registers across the stores.
template <class P, class Body>
[[gnu::always_inline]] inline void acrossRow(Body body) {
  using H = typename P::Half;
  int j = 0;
  for (; j + P::kWidth <= kKernelSide; j += P::kWidth) body(P{}, j);
  for (; j + H::kWidth <= kKernelSide; j += H::kWidth) body(H{}, j);
  for (; j < kKernelSide; ++j) body(ScalarPacket{}, j);
}

// xr -= (((0 + l0 x0) + l1 x1) + l2 x2) + l3 x3 and xs likewise with m: four-deep updates of the
// triangular solves, two rows at once sharing the loads of the panel. l[c] and m[c] are read at
// l + c * stride and m + c * stride.
template <class P>
[[gnu::always_inline]] inline void subtractPanel2(double* xr, double* xs, const double* l,
                                                  const double* m, int stride,
                                                  const double* const x[4]) {
  const double l0 = l[0], l1 = l[stride], l2 = l[2 * stride], l3 = l[3 * stride];
  const double m0 = m[0], m1 = m[stride], m2 = m[2 * stride], m3 = m[3 * stride];
  const double *x0p = x[0], *x1p = x[1], *x2p = x[2], *x3p = x[3];
  acrossRow<P>([=](auto q, int j) {
    using Q = decltype(q);
    const auto x0 = Q::load(x0p + j), x1 = Q::load(x1p + j), x2 = Q::load(x2p + j),
               x3 = Q::load(x3p + j);
    auto a = Q::add(Q::zero(), Q::mul(Q::set1(l0), x0));
    auto b = Q::add(Q::zero(), Q::mul(Q::set1(m0), x0));
    a = Q::add(a, Q::mul(Q::set1(l1), x1));
    b = Q::add(b, Q::mul(Q::set1(m1), x1));
    a = Q::add(a, Q::mul(Q::set1(l2), x2));
    b = Q::add(b, Q::mul(Q::set1(m2), x2));
    a = Q::add(a, Q::mul(Q::set1(l3), x3));
    b = Q::add(b, Q::mul(Q::set1(m3), x3));
    Q::store(xr + j, Q::sub(Q::load(xr + j), a));
    Q::store(xs + j, Q::sub(Q::load(xs + j), b));
  });
}

// X = L^-T D^-1 L^-1 X for the rows X of the permuted right-hand sides (40 rows of 42, row r at
// rows[r]) and the factorisation L (40 x 40, column order: unit lower L below the diagonal, D on
// it). Inside a panel of four rows each entry takes its updates in the order of the rows it
// subtracts, all four rows in one run along the right-hand sides.
template <class P>
void triangularSolves(const double* L, double* const* rows) {
  constexpr int n = kKernelRows;
  const auto at = [L](int r, int c) { return L[r + n * c]; };
  const auto row = [rows](int r) { return rows[r]; };

  // X = L^-1 X, four rows at a time: inside the panel row after row, then every row below the
  // panel by the panel's four rows at once.
  for (int k1 = 0; k1 < n; k1 += 4) {
    const double l10 = at(k1 + 1, k1), l20 = at(k1 + 2, k1), l30 = at(k1 + 3, k1),
                 l21 = at(k1 + 2, k1 + 1), l31 = at(k1 + 3, k1 + 1), l32 = at(k1 + 3, k1 + 2);
    const double* x0p = row(k1);
    double *x1p = row(k1 + 1), *x2p = row(k1 + 2), *x3p = row(k1 + 3);
    acrossRow<P>([=](auto q, int j) {
      using Q = decltype(q);
      const auto x0 = Q::load(x0p + j);
      auto x1 = Q::load(x1p + j), x2 = Q::load(x2p + j), x3 = Q::load(x3p + j);
      x1 = Q::sub(x1, Q::mul(x0, Q::set1(l10)));
      x2 = Q::sub(x2, Q::mul(x0, Q::set1(l20)));
      x3 = Q::sub(x3, Q::mul(x0, Q::set1(l30)));
      x2 = Q::sub(x2, Q::mul(x1, Q::set1(l21)));
      x3 = Q::sub(x3, Q::mul(x1, Q::set1(l31)));
      x3 = Q::sub(x3, Q::mul(x2, Q::set1(l32)));
      Q::store(x1p + j, x1);
      Q::store(x2p + j, x2);
      Q::store(x3p + j, x3);
    });
    const double* const panel[4] = {row(k1), row(k1 + 1), row(k1 + 2), row(k1 + 3)};
    for (int r = k1 + 4; r < n; r += 2) {
      subtractPanel2<P>(row(r), row(r + 1), L + r + n * k1, L + r + 1 + n * k1, n, panel);
    }

    // X = D^-1 X for the panel's rows, which the rest of L^-1 no longer reads (so the divisions
    // overlap the next panel's work); a vanishing pivot gives zeros.
    for (int r = k1; r < k1 + 4; ++r) {
      const double d = at(r, r);
      double* xr = row(r);
      if (d > std::numeric_limits<double>::min() || d < -std::numeric_limits<double>::min()) {
        acrossRow<P>([=](auto q, int j) {
          using Q = decltype(q);
          Q::store(xr + j, Q::div(Q::load(xr + j), Q::set1(d)));
        });
      } else {
        for (int j = 0; j < kKernelSide; ++j) xr[j] = 0.0;
      }
    }
  }

  // X = L^-T X, four rows at a time from the bottom: inside the panel each row takes the rows
  // below it in one sum, then every row above the panel takes the panel's four rows.
  for (int k1 = 0; k1 < n; k1 += 4) {
    const int top = n - 4 - k1;
    const double c21 = at(top + 3, top + 2);
    const double c10 = at(top + 2, top + 1), c11 = at(top + 3, top + 1);
    const double c00 = at(top + 1, top), c01 = at(top + 2, top), c02 = at(top + 3, top);
    double *x0p = row(top), *x1p = row(top + 1), *x2p = row(top + 2);
    const double* x3p = row(top + 3);
    acrossRow<P>([=](auto q, int j) {
      using Q = decltype(q);
      const auto x3 = Q::load(x3p + j);
      const auto x2 = Q::sub(Q::load(x2p + j), Q::add(Q::zero(), Q::mul(Q::set1(c21), x3)));
      auto b = Q::add(Q::zero(), Q::mul(Q::set1(c10), x2));
      b = Q::add(b, Q::mul(Q::set1(c11), x3));
      const auto x1 = Q::sub(Q::load(x1p + j), b);
      b = Q::add(Q::zero(), Q::mul(Q::set1(c00), x1));
      b = Q::add(b, Q::mul(Q::set1(c01), x2));
      b = Q::add(b, Q::mul(Q::set1(c02), x3));
      Q::store(x0p + j, Q::sub(Q::load(x0p + j), b));
      Q::store(x1p + j, x1);
      Q::store(x2p + j, x2);
    });
    const double* const panel[4] = {row(top), row(top + 1), row(top + 2), row(top + 3)};
    for (int r = 0; r < top; r += 2) {
      subtractPanel2<P>(row(r), row(r + 1), L + top + n * r, L + top + n * (r + 1), 1, panel);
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

// For the C columns from j and the N packets of rows from i: P[rows, column] = (P[rows, column] -
// K[rows, :] times CP's column) scale, each sum from +0.0 in column order (K 42 x 40, CP 40 x 42, P
// 42 x 42, column order). The C columns share the loads of K.
template <class P, int N, int C>
inline void subtractProductBlock(const double* K, const double* B, double* out, int i, int j,
                                 typename P::V scale) {
  typename P::V acc[C][N];
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) acc[c][p] = P::zero();
  }
  const double* b = B + kKernelRows * j;
  for (int k = 0; k < kKernelRows; ++k) {
    const double* kk = K + kKernelSide * k + i;
    typename P::V bk[C];
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) bk[c] = P::set1(b[kKernelRows * c + k]);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) {
      const auto a = P::load(kk + P::kWidth * p);
#pragma GCC unroll 8
      for (int c = 0; c < C; ++c) acc[c][p] = P::add(acc[c][p], P::mul(a, bk[c]));
    }
  }
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
    double* o = out + kKernelSide * (j + c) + i;
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) {
      P::store(o + P::kWidth * p, P::mul(P::sub(P::load(o + P::kWidth * p), acc[c][p]), scale));
    }
  }
}

// P = (P - K CP) scale (K 42 x 40, CP 40 x 42, P 42 x 42, all in column order). Rows 0..39 take
// their sums in one run over the depth; rows 40 and 41 sum even and odd terms apart and add the
// two, except in the last two columns.
template <class P>
void subtractProduct(const double* K, const double* B, double* out, double scale) {
  constexpr int kChunk = 5;  // packets of rows per block, two columns at a time
  static_assert(40 % (kChunk * P::kWidth) == 0, "rows 0..39 split into whole blocks");
  for (int j = 0; j < kKernelSide; j += 2) {
    for (int i = 0; i < 40; i += kChunk * P::kWidth) {
      subtractProductBlock<P, kChunk, 2>(K, B, out, i, j, P::set1(scale));
    }
  }
  // Rows 40 and 41, four columns at a time so that their sums run side by side.
  for (int j = 0; j < 40; j += 4) {
    double even[4][2] = {}, odd[4][2] = {};
    for (int k = 0; k < kKernelRows; k += 2) {
      const double* k0 = K + kKernelSide * k + 40;
      const double* k1 = k0 + kKernelSide;
#pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) {
        const double* b = B + kKernelRows * (j + c);
        even[c][0] += k0[0] * b[k];
        even[c][1] += k0[1] * b[k];
        odd[c][0] += k1[0] * b[k + 1];
        odd[c][1] += k1[1] * b[k + 1];
      }
    }
    for (int c = 0; c < 4; ++c) {
      double* o = out + kKernelSide * (j + c) + 40;
      o[0] = (o[0] - (even[c][0] + odd[c][0])) * scale;
      o[1] = (o[1] - (even[c][1] + odd[c][1])) * scale;
    }
  }
  double sum[2][2] = {};
  for (int k = 0; k < kKernelRows; ++k) {
    const double* kk = K + kKernelSide * k + 40;
    for (int c = 0; c < 2; ++c) {
      const double bk = B[kKernelRows * (40 + c) + k];
      sum[c][0] += kk[0] * bk;
      sum[c][1] += kk[1] * bk;
    }
  }
  for (int c = 0; c < 2; ++c) {
    double* o = out + kKernelSide * (40 + c) + 40;
    o[0] = (o[0] - sum[c][0]) * scale;
    o[1] = (o[1] - sum[c][1]) * scale;
  }
}

}  // namespace
}  // namespace ck
