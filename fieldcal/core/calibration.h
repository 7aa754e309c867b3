// One sensor's calibration over the packed records of the C interface: the checks of the
// arguments, the outlier filter, the fit and its acceptance tests, in this order, with the
// reason of a refusal.
#ifndef FIELDCAL_CORE_CALIBRATION_H
#define FIELDCAL_CORE_CALIBRATION_H

#include <cstddef>

#include "core/acceptance.h"
#include "fieldcal/fieldcal.h"

namespace fieldcal {

// Fewer values are refused before anything is written.
constexpr std::size_t kFewestValues = 128;

enum class Verdict {
  Accepted,
  // Refused before anything is written.
  NullArgument,       // input, its samples, output or parameters null
  TooFewValues,       // fewer than kFewestValues values
  MissingKeptBuffer,  // the output's kept buffer is null
  BadParameter,       // not a finite number >= 0, or k == 0; see Outcome::parameter
  // Refused after kept, rejected and removed were written.
  TooFewSamples,  // fewer than 10 samples left by the filter
  NotSpanning,    // the samples are all equal, on a line or in a plane
  NoEllipsoid,
  NonFinite,
  // Refused after the per-sample outputs were written too.
  RadiusRatio,
  Coverage,
  Inliers,
  OutOfMemory,
};

struct Outcome {
  Verdict verdict = Verdict::Accepted;
  const char* parameter = nullptr;  // BadParameter: the field's name
  std::size_t samplesLeft = 0;      // samples given to the fit
  float radiusRatio = 0.0f;         // RadiusRatio and later
  Coverage coverage;                // Coverage and later
  Inliers inliers;                  // Inliers and Accepted

  bool accepted() const { return verdict == Verdict::Accepted; }
};

// Does what field_cal does and says why it refused. Never throws.
Outcome calibrate(const FieldCalInput* input, FieldCalOutput* output,
                  const FieldCalParams* params) noexcept;

}  // namespace fieldcal

#endif
