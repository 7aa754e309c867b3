/*
 * Converts interleaved raw values to float columns for the fit, and picks out raw values by
 * outlier flag so that kept and rejected samples stay int16.
 */
#include "core/sample_set.h"

#include <cstring>

namespace fieldcal {

SampleSet readSamples(const std::int16_t* values, std::size_t valueCount) {
  // 130 values give 43 samples, with the last value unused.
  const std::size_t n = valueCount / 3;
  SampleSet samples(3, static_cast<Eigen::Index>(n));
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t xyz[3];
    std::memcpy(xyz, values + 3 * i, sizeof xyz);
    for (int axis = 0; axis < 3; ++axis) {
      samples(axis, static_cast<Eigen::Index>(i)) = static_cast<float>(xyz[axis]);
    }
  }
  return samples;
}

std::vector<std::int16_t> valuesWhere(const std::int16_t* values, const std::vector<bool>& outlier,
                                      bool outliers) {
  std::vector<std::int16_t> chosen;
  // The flags set how many samples are read, so values must hold three for each.
  for (std::size_t i = 0; i < outlier.size(); ++i) {
    if (outlier[i] == outliers) {
      std::int16_t xyz[3];
      std::memcpy(xyz, values + 3 * i, sizeof xyz);
      chosen.insert(chosen.end(), xyz, xyz + 3);
    }
  }
  return chosen;
}

}  // namespace fieldcal
