/*
 * Produces simulated compass readings for a sensor turned through many directions: a spiral of
 * unit vectors passed through that sensor's distortion. Nothing is stored between calls; the
 * sensor id and sample index are the only state, and the sweep repeats after 480 samples.
 */
#include "suitsim/device/compass_field.h"

#include <Eigen/Geometry>
#include <cmath>

namespace suitsim {
namespace {

constexpr std::uint64_t kSweepSamples = 480;
constexpr double kCapAngle = 30.0 * EIGEN_PI / 180.0;
const double kGoldenAngle = EIGEN_PI * (3.0 - std::sqrt(5.0));

}  // namespace

fieldcal_fit::Distortion compassDistortion(std::uint8_t sensorId) {
  fieldcal_fit::DistortionRange range;
  range.maxCentre = 600;
  // The seed depends on the id alone; sensor 3 uses 1003.
  return fieldcal_fit::randomDistortion(1000u + sensorId, range);
}

Eigen::Vector3d sweepDirection(std::uint8_t sensorId, std::uint64_t index, bool capOnly) {
  // Heights evenly spread over the sweep (or the cap), turning by the golden angle each sample.
  const std::uint64_t k = index % kSweepSamples;
  const double fraction = (static_cast<double>(k) + 0.5) / static_cast<double>(kSweepSamples);
  const double lowest = capOnly ? std::cos(kCapAngle) : -1.0;
  // Even steps in height cover equal areas of the sphere. A full sweep runs from about 0.998 to
  // -0.998, the cap from nearly 1 to about 0.866.
  const double z = 1.0 - fraction * (1.0 - lowest);
  const double ring = std::sqrt(std::max(0.0, 1.0 - z * z));
  const double phi = kGoldenAngle * static_cast<double>(k) + 0.7 * sensorId;
  return Eigen::Vector3d(ring * std::cos(phi), ring * std::sin(phi), z);
}

Eigen::Vector3d sweepSample(std::uint8_t sensorId, std::uint64_t index, bool capOnly) {
  return compassDistortion(sensorId).point(sweepDirection(sensorId, index, capOnly));
}

}  // namespace suitsim
