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

// A(i, k) = c * -1 + A(i, k), c summing A(i, j) t[j] from +0.0 over j < k, for the N packets of
// rows from i.
template <class P, int N>
inline void updateRows(double* A, const double* t, int k, int i) {
  constexpr int n = kKernelRows;
  typename P::V c[N];
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) c[p] = P::zero();
  const double* column = A + i;
  for (int j = 0; j < k; ++j, column += n) {
    const auto tj = P::set1(t[j]);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) c[p] = P::add(P::mul(P::load(column + P::kWidth * p), tj), c[p]);
  }
  double* out = A + i + n * k;
  const auto minusOne = P::set1(-1.0);
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) {
    double* o = out + P::kWidth * p;
    P::store(o, P::add(P::mul(c[p], minusOne), P::load(o)));
  }
}

// The column update for the rows i .. 39, in packets of P and the rows left over one by one.
template <class P>
inline void updateColumn(double* A, const double* t, int k, int i) {
  constexpr int n = kKernelRows;
  while (n - i >= 4 * P::kWidth) {
    updateRows<P, 4>(A, t, k, i);
    i += 4 * P::kWidth;
  }
  switch ((n - i) / P::kWidth) {
    case 3:
      updateRows<P, 3>(A, t, k, i);
      break;
    case 2:
      updateRows<P, 2>(A, t, k, i);
      break;
    case 1:
      updateRows<P, 1>(A, t, k, i);
      break;
    default:
      break;
  }
  i += (n - i) / P::kWidth * P::kWidth;
  for (; i < n; ++i) updateRows<ScalarPacket, 1>(A, t, k, i);
}

// Factorises S (column order; its lower triangle and diagonal are read) into A: the unit lower L
// below the diagonal and D on it (A's upper triangle is not written). swaps[k] is the row
// exchanged with row k at step k. A zero or NaN first pivot leaves every swap the identity and
// the rest of A unfactorised, as Eigen does; the solve then gives zeros.
template <class P>
void factorLdlt(const double* S, double* A, int* swaps) {
  constexpr int n = kKernelRows;
  const auto at = [A](int r, int c) -> double& { return A[r + n * c]; };
  for (int c = 0; c < n; ++c) {
    for (int r = c; r < n; ++r) A[r + n * c] = S[r + n * c];
  }
  double t[n];
  for (int k = 0; k < n; ++k) {
    // Only steps before k change the diagonal at k, so the pivot is the largest of the diagonal
    // as it was given, in the order the exchanges left it.
    int biggest = k;
    double largest = std::abs(at(k, k));
    for (int i = k + 1; i < n; ++i) {
      const double v = std::abs(at(i, i));
      if (v > largest) {
        largest = v;
        biggest = i;
      }
    }
    swaps[k] = biggest;
    if (biggest != k) {
      for (int j = 0; j < k; ++j) std::swap(at(k, j), at(biggest, j));
      for (int i = biggest + 1; i < n; ++i) std::swap(at(i, k), at(i, biggest));
      std::swap(at(k, k), at(biggest, biggest));
      for (int i = k + 1; i < biggest; ++i) {
        const double v = at(i, k);
        at(i, k) = at(biggest, i);
        at(biggest, i) = v;
      }
    }

    const int below = n - k - 1;
    if (k > 0) {
      for (int j = 0; j < k; ++j) t[j] = at(j, j) * at(k, j);
      double dot = at(k, 0) * t[0];
      for (int j = 1; j < k; ++j) dot = dot + at(k, j) * t[j];
      at(k, k) -= dot;
      if (below == 1) {
        // One row left: a dot product from its first term.
        double last = at(n - 1, 0) * t[0];
        for (int j = 1; j < k; ++j) last = last + at(n - 1, j) * t[j];
        at(n - 1, k) += -1.0 * last;
      } else if (below > 1) {
        updateColumn<P>(A, t, k, k + 1);
      }
    }

    const double pivot = at(k, k);
    const bool valid = std::abs(pivot) > 0.0;
    if (k == 0 && !valid) {
      for (int j = 0; j < n; ++j) swaps[j] = j;
      return;
    }
    if (valid) {
      for (int i = k + 1; i < n; ++i) at(i, k) = at(i, k) / pivot;
    }
  }
}

}  // namespace
}  // namespace ck
