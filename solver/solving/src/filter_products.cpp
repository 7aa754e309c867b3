#include "filter_products.h"

#include "filter_kernels.h"
#include "filter_products_avx.h"
#include "ldlt_kernel.h"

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
// The AVX kernels where both the build and the processor have them.
bool useAvx() {
#ifdef __x86_64__
  static const bool avx = avxKernelsBuilt() && __builtin_cpu_supports("avx");
  return avx;
#else
  return false;
#endif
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

void solveGain(const Eigen::MatrixXd& S, const Eigen::MatrixXd& cp, Eigen::MatrixXd& factor,
               Eigen::MatrixXd& gain) {
#ifndef CK_SSE2_GAIN
  (void)factor;
  const Eigen::LDLT<Eigen::MatrixXd> ldlt(S);
  gain = ldlt.solve(cp).transpose();
#else
  static_assert(kSse2Kernels, "the packet layout differs from the one these orders follow");
  // The gain serves as the factorisation's scratch until the solve fills it.
  int swaps[kRows];
  const bool avx = useAvx();
  if (avx) {
    factorLdltAvx(S.data(), factor.data(), gain.data(), swaps);
  } else {
    factorLdlt<Sse2Packet>(S.data(), factor.data(), gain.data(), swaps);
  }

  // Row r of the solution X (40 x 42) is column r of the gain, so every step runs along the 42
  // right-hand sides, which are independent of each other. The solve exchanges rows by the swaps
  // before and undoes them after; instead each row is solved where it ends: row r of the
  // exchanged system is the gain's column order[r].
  int order[kRows];
  for (int r = 0; r < kRows; ++r) order[r] = r;
  for (int k = 0; k < kRows; ++k) std::swap(order[k], order[swaps[k]]);
  double* X = gain.data();
  double* rows[kRows];
  for (int r = 0; r < kRows; ++r) rows[r] = X + kSide * order[r];
  // X = CP, row after row from CP's columns, in blocks of two by two.
  const double* B = cp.data();
  for (int r = 0; r < kRows; r += 2) {
    double* x0 = X + kSide * r;
    double* x1 = x0 + kSide;
    for (int j = 0; j < kSide; j += 2) {
      const __m128d a = load(B + r + kRows * j);        // CP(r, j), CP(r + 1, j)
      const __m128d b = load(B + r + kRows * (j + 1));  // CP(r, j + 1), CP(r + 1, j + 1)
      store(x0 + j, _mm_unpacklo_pd(a, b));
      store(x1 + j, _mm_unpackhi_pd(a, b));
    }
  }

  if (avx) {
    triangularSolvesAvx(factor.data(), rows);
  } else {
    triangularSolves<Sse2Packet>(factor.data(), rows);
  }
#endif
}

void subtractGainProduct(const Eigen::MatrixXd& gain, const Eigen::MatrixXd& cp, Eigen::MatrixXd& P,
                         double damping) {
#ifndef CK_SSE2_GAIN
  P.noalias() -= gain * cp;
  P *= damping;
#else
  if (useAvx()) {
    subtractProductAvx(gain.data(), cp.data(), P.data(), damping);
  } else {
    subtractProduct<Sse2Packet>(gain.data(), cp.data(), P.data(), damping);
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

void propagateCovariance(Eigen::MatrixXd& P, double dt, double damp) {
  // T = Fa P down each column: a block's pair (top, bottom) becomes ((0 + top) + dt bottom,
  // 0 + damp bottom); then P = T Fa^T across the columns: a block's column pair likewise. A
  // column pair of the result needs only the same pair of P, so both run pair by pair in place.
  constexpr int n = kSide;
  double* p = P.data();
#ifdef __SSE2__
  const __m128d zero = _mm_setzero_pd();
  const __m128d factors = _mm_set_pd(damp, dt);
  const __m128d dtv = _mm_set1_pd(dt), dampv = _mm_set1_pd(damp);
  const auto down = [&](__m128d v) {
    const __m128d top = _mm_move_sd(zero, add(zero, v));
    return add(top, mul(_mm_unpackhi_pd(v, v), factors));
  };
  for (int c = 0; c < n; c += 2) {
    double* p0 = p + n * c;
    double* p1 = p0 + n;
    for (int s = 0; s < n; s += 2) {
      const __m128d t0 = down(load(p0 + s));
      const __m128d t1 = down(load(p1 + s));
      store(p0 + s, add(add(zero, t0), mul(dtv, t1)));
      store(p1 + s, add(zero, mul(dampv, t1)));
    }
  }
#else
  for (int c = 0; c < n; c += 2) {
    double* p0 = p + n * c;
    double* p1 = p0 + n;
    for (int s = 0; s < n; s += 2) {
      const double t0[2] = {(0.0 + p0[s]) + dt * p0[s + 1], 0.0 + damp * p0[s + 1]};
      const double t1[2] = {(0.0 + p1[s]) + dt * p1[s + 1], 0.0 + damp * p1[s + 1]};
      for (int k = 0; k < 2; ++k) {
        p0[s + k] = (0.0 + t0[k]) + dt * t1[k];
        p1[s + k] = 0.0 + damp * t1[k];
      }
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
    // The factorisation reads only S's lower triangle and diagonal.
    for (int r = i & ~1; r < kRows; r += 2) {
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
