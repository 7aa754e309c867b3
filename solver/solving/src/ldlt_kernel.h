// The factorisation of the innovation matrix S (40 x 40) as P^T L D L^T P with symmetric pivoting,
// written over a packet type (filter_kernels.h). It gives the bits of Eigen's LDLT on the same
// matrix in this build (SSE2 packets, separate multiply and add): the same pivots (the largest
// magnitude left on the diagonal, the first one on ties), the same exchanges of the lower
// triangle, and every sum in the order of Eigen's unblocked factorisation: the diagonal's dot
// product from its first term, each column's matrix-vector product from +0.0 down the columns,
// then scaled by -1 and added, and the column divided by the pivot.
#pragma once

#include <cmath>
#include <utility>

#include "filter_kernels.h"

namespace ck {
namespace {

// Stores the lanes of v from `first` on at p.
template <class P>
inline void storeFrom(double* p, typename P::V v, int first) {
  if (first == 0) {
    P::store(p, v);
    return;
  }
  double lanes[P::kWidth];
  P::store(lanes, v);
  for (int l = first; l < P::kWidth; ++l) p[l] = lanes[l];
}

// The whole packets that end at row 40 and cover the rows from `from`: where they start and how
// many lanes of the first one lie above `from`.
template <class P>
struct RowPackets {
  int start, skip;
  explicit RowPackets(int from)
      : start(kKernelRows - (kKernelRows - from + P::kWidth - 1) / P::kWidth * P::kWidth),
        skip(from - start) {}
};

// A(i, k) = c * -1 + A(i, k), c summing A(i, j) T(k, j) from +0.0 over j < k, for the N packets
// of rows from i; the first `skip` lanes are left alone. The lanes above the column's rows read
// entries that are not the column's and their results are dropped.
template <class P, int N>
inline void updateRows(double* A, const double* T, int k, int i, int skip) {
  constexpr int n = kKernelRows;
  typename P::V c[N];
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) c[p] = P::zero();
  const double* column = A + i;
  const double* t = T + k;
  for (int j = 0; j < k; ++j, column += n, t += n) {
    const auto tj = P::set1(*t);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) c[p] = P::add(P::mul(P::load(column + P::kWidth * p), tj), c[p]);
  }
  double* out = A + i + n * k;
  const auto minusOne = P::set1(-1.0);
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) {
    double* o = out + P::kWidth * p;
    storeFrom<P>(o, P::add(P::mul(c[p], minusOne), P::load(o)), p == 0 ? skip : 0);
  }
}

// The column update for the rows k + 1 .. 39.
template <class P>
inline void updateColumn(double* A, const double* T, int k) {
  constexpr int n = kKernelRows;
  const RowPackets<P> rows(k + 1);
  int i = rows.start;
  int skip = rows.skip;
  for (; n - i >= 4 * P::kWidth; i += 4 * P::kWidth, skip = 0) updateRows<P, 4>(A, T, k, i, skip);
  switch ((n - i) / P::kWidth) {
    case 3:
      updateRows<P, 3>(A, T, k, i, skip);
      break;
    case 2:
      updateRows<P, 2>(A, T, k, i, skip);
      break;
    case 1:
      updateRows<P, 1>(A, T, k, i, skip);
      break;
    default:
      break;
  }
}

// The first index from k on of the largest of v[k .. 39] as a running maximum that takes only
// larger values finds it: a NaN at k stays, NaNs after it never win. The maximum is taken in four
// independent runs, then its first place is looked up.
inline int firstLargest(const double* v, int k) {
  constexpr int n = kKernelRows;
  const double first = v[k];
  if (!(first == first)) return k;
  double m[4] = {first, first, first, first};
  int i = k + 1;
  for (; i + 4 <= n; i += 4) {
    for (int l = 0; l < 4; ++l) m[l] = v[i + l] > m[l] ? v[i + l] : m[l];
  }
  for (; i < n; ++i) m[0] = v[i] > m[0] ? v[i] : m[0];
  double top = m[0];
  for (int l = 1; l < 4; ++l) top = m[l] > top ? m[l] : top;
  if (!(top > first)) return k;
  i = k + 1;
  while (v[i] != top) ++i;
  return i;
}

// Factorises S (40 x 40, column order; its lower triangle and diagonal are read) into A: the unit
// lower L below the diagonal and D on it. A's upper triangle is read (the results drawn from it
// are dropped) but not written; it must not hold values that slow arithmetic down (zeros do).
// T (40 x 40) is scratch. swaps[k] is the row exchanged with row k at step k. A zero or NaN first
// pivot leaves every swap the identity and A a copy of S, as Eigen does; the solve then gives
// zeros.
//
// Only steps before k change the diagonal at k, so every pivot is the largest of the diagonal as
// it was given, in the order the exchanges before left it: the exchanges are all known at the
// start. Each step works on its rows one by one, so exchanging rows before or after gives the same
// values: A starts as S with all exchanges applied (each entry below the diagonal read from S's
// lower triangle) and no step exchanges anything.
template <class P>
void factorLdlt(const double* S, double* A, double* T, int* swaps) {
  constexpr int n = kKernelRows;
  double diagonal[n];
  int order[n];  // row r of A is row order[r] of S
  for (int i = 0; i < n; ++i) {
    diagonal[i] = std::abs(S[i + n * i]);
    order[i] = i;
  }
  for (int k = 0; k < n; ++k) {
    const int biggest = firstLargest(diagonal, k);
    const double largest = diagonal[biggest];
    swaps[k] = biggest;
    std::swap(diagonal[k], diagonal[biggest]);
    std::swap(order[k], order[biggest]);
    if (k == 0 && !(largest > 0.0)) {
      // Nothing to factorise: the first pivot is zero or NaN (and no exchange happened).
      for (int c = 0; c < n; ++c) {
        for (int r = c; r < n; ++r) A[r + n * c] = S[r + n * c];
      }
      for (int j = 0; j < n; ++j) swaps[j] = j;
      return;
    }
  }
  for (int c = 0; c < n; ++c) {
    const int oc = order[c];
    for (int r = c; r < n; ++r) {
      const int o = order[r];
      A[r + n * c] = o >= oc ? S[o + n * oc] : S[oc + n * o];
    }
  }

  const auto at = [A](int r, int c) -> double& { return A[r + n * c]; };
  const auto scaled = [T](int r, int c) -> double& { return T[r + n * c]; };
  // T(i, j) = D(j) L(i, j), the terms of the sums; the diagonal's dot products are summed as each
  // column is done (dot[i] holds row i's terms of the columns so far, from the first) so that
  // their sums run side by side.
  double dot[n] = {};
  for (int k = 0; k < n; ++k) {
    const int below = n - k - 1;
    if (k > 0) {
      at(k, k) -= dot[k];
      if (below == 1) {
        // One row left: a dot product from its first term.
        double last = at(n - 1, 0) * scaled(k, 0);
        for (int j = 1; j < k; ++j) last = last + at(n - 1, j) * scaled(k, j);
        at(n - 1, k) += -1.0 * last;
      } else if (below > 1) {
        updateColumn<P>(A, T, k);
      }
    }
    if (below == 0) break;

    // Column k divided by the pivot, then its terms of the later rows' sums. The lanes above row
    // k + 1 write only entries of T and dot already used.
    const double pivot = at(k, k);
    const bool valid = std::abs(pivot) > 0.0;
    const RowPackets<P> rows(k + 1);
    const auto d = P::set1(pivot);
    for (int i = rows.start; i < n; i += P::kWidth) {
      double* a = &at(i, k);
      auto v = P::load(a);
      if (valid) {
        v = P::div(v, d);
        storeFrom<P>(a, v, i == rows.start ? rows.skip : 0);
      }
      const auto s = P::mul(d, v);
      P::store(&scaled(i, k), s);
      const auto term = P::mul(v, s);
      P::store(dot + i, k == 0 ? term : P::add(P::load(dot + i), term));
    }
  }
}

}  // namespace
}  // namespace ck
