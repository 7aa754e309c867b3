// Lossless packing of a stored frame's arrays: the per-bone arrays and the covariance.
#pragma once

#include <cstdint>
#include <vector>

#include "ck/solving/stored_frame.h"

namespace ck {

// Which arrays a packed frame holds, one bit per array of FrameArrays.
enum PackedArray : std::uint8_t {
  kPackedQuaternions = 1u << 0,
  kPackedAccelerations = 1u << 1,
  kPackedAngularRates = 1u << 2,
  kPackedGlobalQuaternions = 1u << 3,
  kPackedGlobalAccelerations = 1u << 4,
  kPackedGlobalAngularRates = 1u << 5,
  kPackedCovariance = 1u << 6,
};

constexpr int kCovarianceUpperCount = kCovarianceSide * (kCovarianceSide + 1) / 2;

// The per-bone arrays that frame points at (the null ones are left out) into out, sized exactly.
void packBoneArrays(const CalculatedFrame& frame, std::vector<std::uint8_t>& out);
// The arrays named by present back from packed, every one of them whole.
void unpackBoneArrays(const std::vector<std::uint8_t>& packed, std::uint8_t present,
                      FrameArrays& out);

// The bits of the covariance's upper triangle (diagonal included), row by row.
void covarianceUpper(const double* covariance, std::uint64_t* upper);
// The covariance as its difference from key (an upper triangle) into out, sized exactly.
void packCovariance(const double* covariance, const std::uint64_t* key,
                    std::vector<std::uint8_t>& out);
void unpackCovariance(const std::vector<std::uint8_t>& packed, const std::uint64_t* key,
                      double* covariance);

}  // namespace ck
