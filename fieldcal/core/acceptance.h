// The tests a fitted ellipsoid must pass: a plausible shape, samples spread over the whole
// sphere, and most samples on the unit sphere once corrected.
#ifndef FIELDCAL_CORE_ACCEPTANCE_H
#define FIELDCAL_CORE_ACCEPTANCE_H

#include <Eigen/Core>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/sample_set.h"

namespace fieldcal {

// A magnetometer's ellipsoid is nearly round: a longer one is a bad fit.
constexpr float kMaxRadiusRatio = 1.3f;

// Largest radius over smallest.
float radiusRatio(const Eigen::Vector3f& radii);

struct Coverage {
  std::array<int, 3> filledCells{};  // planes of axes (0, 1), (1, 2) and (0, 2)
  int requiredCells = 0;             // on each plane
  float cellThreshold = 0.0f;        // samples that fill a cell
  bool passed = false;
};

// Counts the samples in an 8 × 8 grid on each principal plane of the ellipsoid, cells a quarter
// radius wide from −0.75 to 0.75 radii (the outer cells open). A cell is filled by at least
// ceil(n / 64 · p) samples, with p = p0 or 0.333333 when p0 is 0 or above 1; the test passes
// with minCells filled cells on each plane (32 when minCells is 0 or above 63).
Coverage checkCoverage(const SampleSet& samples, float p0, std::uint32_t minCells,
                       const Eigen::Matrix3f& axes, const Eigen::Vector3f& centre,
                       const Eigen::Vector3f& radii);

struct Inliers {
  std::size_t samples = 0;
  std::size_t inliers = 0;      // samples whose corrected length is within 0.9 to 1.1
  float requiredValues = 0.0f;  // ceil(values · fraction), 3 values per sample
  bool passed = false;
};

// Passes when ceil(3n · f) <= 3 × inliers, with f = inlierFraction or 0.9 when it is 0 or above 1.
Inliers checkInliers(const SampleSet& samples, const Eigen::Matrix3f& correction,
                     const Eigen::Vector3f& centre, float inlierFraction);

}  // namespace fieldcal

#endif
