// The outlier filter: a sample is an outlier when it has too few or too many neighbours within a
// radius set by the typical spacing of the samples.
#ifndef FIELDCAL_CORE_NEIGHBOUR_FILTER_H
#define FIELDCAL_CORE_NEIGHBOUR_FILTER_H

#include <cstdint>
#include <vector>

#include "core/sample_set.h"

namespace fieldcal {

struct FilterSettings {
  std::uint32_t k = 15;       // neighbour rank, and the fewest neighbours a sample may have
  float maxFactor = 10.0f;    // the most neighbours a sample may have: ceil(k * maxFactor)
  float radiusFactor = 2.0f;  // neighbourhood radius, in median k-th-neighbour distances
};

// The median over all samples of the distance to the k-th nearest sample, counting the sample
// itself (at distance 0) as the first; a sample's distance is the largest float when k exceeds
// the number of samples. k counts from 1.
float medianKthNeighbourDistance(const SampleSet& samples, std::uint32_t k);

// One flag per sample: true for an outlier. A sample's neighbours are the other samples within
// the radius (distance <= radius).
std::vector<bool> findOutliers(const SampleSet& samples, const FilterSettings& settings);

}  // namespace fieldcal

#endif
