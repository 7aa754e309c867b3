/*
 * Judges a fitted ellipsoid by two independent tests on its samples. checkCoverage counts them in
 * an 8 by 8 grid on each of the three planes spanned by pairs of axes, to see whether they are
 * spread widely enough; checkInliers sees whether the corrected samples lie close to the unit
 * sphere. Both replace a zero or too large setting with a default and return the measured figures
 * with the verdict.
 */
#include "core/acceptance.h"

#include <cmath>

namespace fieldcal {

namespace {

constexpr float kDefaultDensity = 0.333333f;
constexpr int kDefaultCells = 32;
constexpr float kDefaultInlierFraction = 0.9f;
constexpr float kBoundaryTolerance = 1e-6f;

// Bin 0 to 7: how many of the boundaries −0.75ρ, −0.5ρ, ..., 0.75ρ the coordinate has reached.
int bin(float w, float radius) {
  int reached = 0;
  for (int step = -3; step <= 3; ++step) {
    // With a radius of 1, 0.3 has reached the five boundaries up to 0.25 and lands in bin 5.
    // Values beyond the outer boundaries stay in bin 0 or 7, so the result is a valid index.
    if (w - 0.25f * static_cast<float>(step) * radius >= kBoundaryTolerance) ++reached;
  }
  return reached;
}

}  // namespace

float radiusRatio(const Eigen::Vector3f& radii) { return radii.maxCoeff() / radii.minCoeff(); }

Coverage checkCoverage(const SampleSet& samples, float p0, std::uint32_t minCells,
                       const Eigen::Matrix3f& axes, const Eigen::Vector3f& centre,
                       const Eigen::Vector3f& radii) {
  static constexpr int kPlaneAxes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  const float p = (p0 == 0.0f || p0 > 1.0f) ? kDefaultDensity : p0;
  Coverage coverage;
  // An even share of the samples times p, rounded up: 640 samples over 64 cells give 10, times
  // 0.333333 gives 3.33, so a cell needs 4.
  coverage.cellThreshold = std::ceil(static_cast<float>(samples.cols()) * (1.0f / 64.0f) * p);
  coverage.requiredCells =
      (minCells >= 1 && minCells <= 63) ? static_cast<int>(minCells) : kDefaultCells;

  int counters[3][8][8] = {};
  for (Eigen::Index i = 0; i < samples.cols(); ++i) {
    const Eigen::Vector3f along = axes.transpose() * (samples.col(i) - centre);
    for (int plane = 0; plane < 3; ++plane) {
      const int u = kPlaneAxes[plane][0], v = kPlaneAxes[plane][1];
      ++counters[plane][bin(along[u], radii[u])][bin(along[v], radii[v])];
    }
  }
  coverage.passed = true;
  for (int plane = 0; plane < 3; ++plane) {
    int filled = 0;
    for (const auto& row : counters[plane]) {
      for (int count : row) filled += static_cast<float>(count) >= coverage.cellThreshold ? 1 : 0;
    }
    coverage.filledCells[static_cast<std::size_t>(plane)] = filled;
    coverage.passed = coverage.passed && filled >= coverage.requiredCells;
  }
  return coverage;
}

Inliers checkInliers(const SampleSet& samples, const Eigen::Matrix3f& correction,
                     const Eigen::Vector3f& centre, float inlierFraction) {
  const float f =
      (inlierFraction == 0.0f || inlierFraction > 1.0f) ? kDefaultInlierFraction : inlierFraction;
  Inliers result;
  result.samples = static_cast<std::size_t>(samples.cols());
  for (Eigen::Index i = 0; i < samples.cols(); ++i) {
    const float lengthSquared = (correction * (samples.col(i) - centre)).squaredNorm();
    // The bounds are 0.9 and 1.1 squared: a length of 1.05 gives 1.1025 and counts, 1.15 gives
    // 1.3225 and does not.
    if (lengthSquared >= 0.81f && lengthSquared <= 1.21f) ++result.inliers;
  }
  // Counted in values, three per sample: 11 samples at 0.9 give 29.7, rounded up to 30, which
  // takes 10 inliers.
  result.requiredValues = std::ceil(static_cast<float>(3 * samples.cols()) * f);
  result.passed = result.requiredValues <= static_cast<float>(3 * result.inliers);
  return result;
}

}  // namespace fieldcal
