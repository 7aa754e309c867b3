// The gain's kernels in AVX packets of four doubles. This file alone is built with AVX (and
// without fused multiply-add); the filter calls it only where the processor has AVX.
#include "filter_products_avx.h"

#if defined(__x86_64__) && defined(__AVX__) && !defined(__FMA__)
#include <immintrin.h>

#include "filter_kernels.h"
#include "ldlt_kernel.h"

namespace ck {
namespace {

struct AvxPacket {
  using V = __m256d;
  using Half = Sse2Packet;
  static constexpr int kWidth = 4;
  static V load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V div(V a, V b) { return _mm256_div_pd(a, b); }
  static V set1(double x) { return _mm256_set1_pd(x); }
  static V zero() { return _mm256_setzero_pd(); }
};

}  // namespace

bool avxKernelsBuilt() { return true; }
void factorLdltAvx(const double* S, double* A, double* T, int* swaps) {
  factorLdlt<AvxPacket>(S, A, T, swaps);
}
void triangularSolvesAvx(const double* L, double* const* rows) {
  triangularSolves<AvxPacket>(L, rows);
}
void subtractProductAvx(const double* K, const double* B, double* P, double scale) {
  subtractProduct<AvxPacket>(K, B, P, scale);
}

}  // namespace ck

#else

namespace ck {

bool avxKernelsBuilt() { return false; }
void factorLdltAvx(const double*, double*, double*, int*) {}
void triangularSolvesAvx(const double*, double* const*) {}
void subtractProductAvx(const double*, const double*, double*, double) {}

}  // namespace ck

#endif
