// One call of the calibration with its records and buffers, set up as the compass calibration
// sets it up: filter on with the default settings, p0 0.33, 40 cells, inlier fraction 0.
#ifndef TESTS_FIELDCAL_CALIBRATION_CALL_H
#define TESTS_FIELDCAL_CALIBRATION_CALL_H

#include <Eigen/Core>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/calibration.h"
#include "fieldcal/fieldcal.h"

namespace fieldcal_test {

// Buffers are filled with this so that a test sees what was written.
constexpr std::int16_t kUnwrittenValue = 0x5A5A;
constexpr float kUnwrittenFloat = -12345.0f;

struct CalibrationCall {
  explicit CalibrationCall(std::vector<std::int16_t> samples)
      : values(std::move(samples)),
        kept(values.size(), kUnwrittenValue),
        rejected(values.size(), kUnwrittenValue),
        calibrated(values.size(), kUnwrittenFloat),
        residuals(values.size() / 3, kUnwrittenFloat) {
    input.samples = values.data();
    input.count = static_cast<std::uint32_t>(values.size());
    input.use_filter = 1;
    input.filter = nullptr;
    std::memset(&output, 0x7F, sizeof output);
    output.kept = kept.data();
    output.rejected = rejected.data();
    output.removed = static_cast<std::int32_t>(values.size());
    output.calibrated = calibrated.data();
    output.residuals = residuals.data();
    params = {0.33f, 40, 0.0f};
  }

  // The records point into the buffers.
  CalibrationCall(const CalibrationCall&) = delete;
  CalibrationCall& operator=(const CalibrationCall&) = delete;

  bool callLibrary() { return field_cal(&input, &output, &params); }
  fieldcal::Outcome callCore() { return fieldcal::calibrate(&input, &output, &params); }

  // The results, read by value from the packed record.
  Eigen::Matrix3f matrix() const {
    float m[9];
    std::memcpy(m, output.matrix, sizeof m);
    return Eigen::Map<const Eigen::Matrix<float, 3, 3, Eigen::RowMajor>>(m);
  }
  Eigen::Vector3f centre() const {
    Eigen::Vector3f c;
    std::memcpy(c.data(), output.centre, sizeof output.centre);
    return c;
  }
  Eigen::Vector3f radii() const {
    Eigen::Vector3f r;
    std::memcpy(r.data(), output.radii, sizeof output.radii);
    return r;
  }
  std::int32_t removed() const { return output.removed; }

  std::vector<std::int16_t> values;
  std::vector<std::int16_t> kept, rejected;
  std::vector<float> calibrated, residuals;
  FieldCalInput input{};
  FieldCalOutput output{};
  FieldCalParams params{};
};

}  // namespace fieldcal_test

#endif
