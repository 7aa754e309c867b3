/*
 * Turns one sensor's raw values into a correction. run does the work, stopping at the first step
 * that refuses. It checks the arguments before touching the output record, then stores the working
 * samples in kept and passes the same samples to the fit, the per-sample outputs and the
 * acceptance tests. The matrix, radii and centre are stored last, once those tests have passed.
 * calibrate wraps run and turns an exception into a verdict.
 */
#include "core/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ellipsoid_fit.h"
#include "core/neighbour_filter.h"

namespace fieldcal {

namespace {

// A NaN would reach an integer conversion and a negative value would pass every test.
bool isNonNegative(float value) { return std::isfinite(value) && value >= 0.0f; }

// The members of a packed record are copied by value; their addresses may be misaligned.
const char* badParameter(const FieldCalParams& params, const FieldCalFilterParams* filter) {
  // The first bad field in this order is the one named. min_cells goes unchecked because 0 and
  // values above 63 stand for 32.
  if (!isNonNegative(params.p0)) return "p0";
  if (!isNonNegative(params.inlier_fraction)) return "inlier_fraction";
  if (filter != nullptr) {
    if (filter->k == 0) return "k";
    if (!isNonNegative(filter->max_factor)) return "max_factor";
    if (!isNonNegative(filter->radius_factor)) return "radius_factor";
  }
  return nullptr;
}

// None shares the NonFinite exit; run calls this only after a failed fit.
Verdict fitFailureVerdict(FitFailure failure) {
  switch (failure) {
    case FitFailure::TooFewSamples:
      return Verdict::TooFewSamples;
    case FitFailure::NotSpanning:
      return Verdict::NotSpanning;
    case FitFailure::NoEllipsoid:
      return Verdict::NoEllipsoid;
    case FitFailure::None:
    case FitFailure::NonFinite:
      break;
  }
  return Verdict::NonFinite;
}

// memcpy wants a valid source even for no bytes; an empty vector may have none.
template <typename T>
void copyOut(T* destination, const std::vector<T>& values) {
  if (!values.empty()) std::memcpy(destination, values.data(), values.size() * sizeof(T));
}

// The working copy: the kept samples when the filter removed any, else all of them. Writes
// kept, rejected and removed.
SampleSet workingSamples(const std::int16_t* values, std::uint32_t count, bool useFilter,
                         const FilterSettings& settings, FieldCalOutput& output) {
  SampleSet samples = readSamples(values, count);
  if (useFilter) {
    const std::vector<bool> outlier = findOutliers(samples, settings);
    if (std::find(outlier.begin(), outlier.end(), true) != outlier.end()) {
      const std::vector<std::int16_t> kept = valuesWhere(values, outlier, false);
      copyOut(output.kept, kept);
      if (output.rejected != nullptr) {
        copyOut(output.rejected, valuesWhere(values, outlier, true));
      }
      // Counted in values, not samples: 300 values with 4 outliers keep 288, so removed is 12.
      output.removed = static_cast<std::int32_t>(count - kept.size());
      // When all samples are outliers, kept is empty and this gives zero columns, which the fit
      // refuses as TooFewSamples.
      return readSamples(kept.data(), kept.size());
    }
  }
  // The caller may hand the samples' own buffer as kept.
  std::memmove(output.kept, values, std::size_t(count) * sizeof(std::int16_t));
  output.removed = 0;
  return samples;
}

void writePerSample(const Ellipsoid& fit, const SampleSet& samples, FieldCalOutput& output) {
  float* const calibrated = output.calibrated;
  float* const residuals = output.residuals;
  // Both arrays are written or neither: one null pointer skips the two.
  if (calibrated == nullptr || residuals == nullptr) return;
  const std::size_t n = static_cast<std::size_t>(samples.cols());
  // Both buffers are allocated before either output is written, so running out of memory here
  // leaves the two untouched.
  std::vector<float> corrected(3 * n), values(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Eigen::Vector3f v = samples.col(static_cast<Eigen::Index>(i));
    const Eigen::Vector3f c = fit.corrected(v);
    std::copy(c.data(), c.data() + 3, corrected.begin() + std::ptrdiff_t(3 * i));
    values[i] = fit.residual(v);
  }
  copyOut(calibrated, corrected);
  copyOut(residuals, values);
}

Outcome run(const FieldCalInput* input, FieldCalOutput* output, const FieldCalParams* params) {
  Outcome outcome;
  // Returns a copy of outcome as filled so far, so the figures of earlier steps accompany the
  // refusal.
  const auto refuse = [&outcome](Verdict why) {
    outcome.verdict = why;
    return outcome;
  };
  if (input == nullptr || output == nullptr || params == nullptr) {
    return refuse(Verdict::NullArgument);
  }
  const std::int16_t* const values = input->samples;
  const std::uint32_t count = input->count;
  if (values == nullptr) return refuse(Verdict::NullArgument);
  if (count < kFewestValues) return refuse(Verdict::TooFewValues);
  if (output->kept == nullptr) return refuse(Verdict::MissingKeptBuffer);
  const FieldCalParams acceptance = *params;
  // Any value but 1 leaves the filter record unread, so bad settings in it refuse nothing.
  const bool useFilter = input->use_filter == 1;
  const FieldCalFilterParams* const filter = useFilter ? input->filter : nullptr;
  outcome.parameter = badParameter(acceptance, filter);
  if (outcome.parameter != nullptr) return refuse(Verdict::BadParameter);
  FilterSettings settings;
  if (filter != nullptr) settings = {filter->k, filter->max_factor, filter->radius_factor};

  const SampleSet samples = workingSamples(values, count, useFilter, settings, *output);
  // At least 128 values make 42 samples, so the fit sees fewer than 10 only after the filter
  // removed 33 or more.
  outcome.samplesLeft = static_cast<std::size_t>(samples.cols());
  const FitResult fitted = fitEllipsoid(samples);
  if (fitted.failure != FitFailure::None) return refuse(fitFailureVerdict(fitted.failure));
  const Ellipsoid& fit = fitted.ellipsoid;
  // Comes before the acceptance tests, so a fit they refuse still leaves its per-sample outputs.
  writePerSample(fit, samples, *output);

  outcome.radiusRatio = radiusRatio(fit.radii);
  // A ratio equal to the limit passes; radii from 40 to 50 give 1.25 and go on, 40 to 54 give 1.35
  // and are refused.
  if (outcome.radiusRatio > kMaxRadiusRatio) return refuse(Verdict::RadiusRatio);
  outcome.coverage =
      checkCoverage(samples, acceptance.p0, acceptance.min_cells, fit.axes, fit.centre, fit.radii);
  if (!outcome.coverage.passed) return refuse(Verdict::Coverage);
  outcome.inliers = checkInliers(samples, fit.correction, fit.centre, acceptance.inlier_fraction);
  if (!outcome.inliers.passed) return refuse(Verdict::Inliers);

  // Row after row: the symmetric matrix reads the same either way.
  const Eigen::Matrix<float, 3, 3, Eigen::RowMajor> matrix = fit.correction;
  std::memcpy(output->matrix, matrix.data(), sizeof output->matrix);
  // Largest radius first: the fit takes them as inverse square roots of ascending eigenvalues.
  std::memcpy(output->radii, fit.radii.data(), sizeof output->radii);
  std::memcpy(output->centre, fit.centre.data(), sizeof output->centre);
  return outcome;
}

}  // namespace

Outcome calibrate(const FieldCalInput* input, FieldCalOutput* output,
                  const FieldCalParams* params) noexcept {
  try {
    return run(input, output, params);
  } catch (...) {  // only allocations throw on this road
    // The outcome inside run is lost with the exception, so samplesLeft reads 0 here even if kept
    // was already written.
    Outcome outcome;
    outcome.verdict = Verdict::OutOfMemory;
    return outcome;
  }
}

}  // namespace fieldcal
