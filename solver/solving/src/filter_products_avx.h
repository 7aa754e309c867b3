// The gain's kernels (filter_kernels.h, ldlt_kernel.h) in AVX packets, from a file built for AVX.
#pragma once

namespace ck {

// Whether this build has the AVX kernels at all; the processor must have AVX as well.
bool avxKernelsBuilt();
void factorLdltAvx(const double* S, double* A, double* T, int* swaps);
void triangularSolvesAvx(const double* L, double* const* rows);
void subtractProductAvx(const double* K, const double* B, double* P, double scale);

}  // namespace ck
