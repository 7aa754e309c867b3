// Samples as the numerical core sees them: one column of floats per raw (x, y, z) sample.
#ifndef FIELDCAL_CORE_SAMPLE_SET_H
#define FIELDCAL_CORE_SAMPLE_SET_H

#include <Eigen/Core>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fieldcal {

using SampleSet = Eigen::Matrix3Xf;

// Reads the complete samples of `valueCount` interleaved int16 values; a trailing value that does
// not complete a sample is left out. The values are copied byte-wise, so the caller's buffer needs
// no particular alignment.
SampleSet readSamples(const std::int16_t* values, std::size_t valueCount);

// The values of the samples whose outlier flag equals `outliers`, in input order.
std::vector<std::int16_t> valuesWhere(const std::int16_t* values, const std::vector<bool>& outlier,
                                      bool outliers);

}  // namespace fieldcal

#endif
