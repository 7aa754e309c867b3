/*
 * Generates test ellipsoids and samples on them. A distortion is built from a centre, three radii
 * and a rotation; synthesizeSamples then draws directions within a cap, maps each through the
 * distortion, adds noise and rounds to int16. Each seeded function starts its own generator, so
 * its result depends only on its arguments for a given standard library.
 */
#include "fieldcal_fit/synthetic_field.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <limits>
#include <random>

namespace fieldcal_fit {

namespace {

// Four independent normal draws have no preferred direction, so the normalised quaternion is
// uniform over all rotations.
Eigen::Quaterniond randomRotation(std::mt19937& rng) {
  std::normal_distribution<double> normal;
  Eigen::Vector4d q;
  for (int i = 0; i < 4; ++i) q[i] = normal(rng);
  return Eigen::Quaterniond(q[0], q[1], q[2], q[3]).normalized();
}

// Clamps before the cast, which would be undefined outside the int16 range: 40000 becomes 32767.
std::int16_t saturate(double value) {
  const double lowest = std::numeric_limits<std::int16_t>::min();
  const double highest = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::clamp(std::round(value), lowest, highest));
}

}  // namespace

// For a symmetric positive definite matrix the eigenvalues are the ellipsoid's semi-axes, and this
// solver returns them in ascending order.
Eigen::Vector3d Distortion::radii() const {
  return Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(softIron, Eigen::EigenvaluesOnly)
      .eigenvalues();
}

Distortion makeDistortion(const Eigen::Vector3d& centre, const Eigen::Vector3d& radii,
                          const Eigen::Quaterniond& rotation) {
  const Eigen::Matrix3d r = rotation.toRotationMatrix();
  Distortion d;
  d.centre = centre;
  // Turning the diagonal matrix on both sides keeps it symmetric with the radii as eigenvalues,
  // which radii() relies on.
  d.softIron = r * radii.asDiagonal() * r.transpose();
  return d;
}

Distortion randomDistortion(std::uint32_t seed, const DistortionRange& range) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> centre(-range.maxCentre, range.maxCentre);
  std::uniform_real_distribution<double> base(range.minRadius, range.maxRadius);
  std::uniform_real_distribution<double> spread(1 - range.axisSpread, 1 + range.axisSpread);
  Eigen::Vector3d c, radii;
  // The order of the draws is part of what a seed means: centre, base radius, axis spreads,
  // rotation. Reordering them changes the ellipsoid of every seed.
  for (int i = 0; i < 3; ++i) c[i] = centre(rng);
  const double r = base(rng);
  // A base of 400 with a spread of 0.08 gives axes between 368 and 432.
  for (int i = 0; i < 3; ++i) radii[i] = r * spread(rng);
  return makeDistortion(c, radii, randomRotation(rng));
}

std::vector<std::int16_t> synthesizeSamples(const Distortion& distortion,
                                            const SampleOptions& options, std::uint32_t seed) {
  std::mt19937 rng(seed);
  // On a sphere, equal steps in height cover equal areas, so a uniform height gives uniform
  // directions; drawing the angle uniformly would crowd them at the pole. A cap angle of pi gives
  // heights from -1 to 1.
  std::uniform_real_distribution<double> height(std::cos(options.capAngle), 1.0);
  std::uniform_real_distribution<double> turn(0.0, 2 * EIGEN_PI);
  std::normal_distribution<double> noise(0.0, options.noise);
  // A frame whose third axis is the cap's axis.
  const Eigen::Matrix3d frame =
      Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(), options.capAxis.normalized())
          .toRotationMatrix();
  std::vector<std::int16_t> values;
  values.reserve(3 * options.count);
  for (std::size_t i = 0; i < options.count; ++i) {
    const double z = height(rng), phi = turn(rng);
    // Keeps a tiny negative rounding result from turning the square root into NaN.
    const double ring = std::sqrt(std::max(0.0, 1 - z * z));
    const Eigen::Vector3d direction =
        frame * Eigen::Vector3d(ring * std::cos(phi), ring * std::sin(phi), z);
    Eigen::Vector3d sample = distortion.point(direction);
    if (options.noise > 0) {
      for (int axis = 0; axis < 3; ++axis) sample[axis] += noise(rng);
    }
    for (int axis = 0; axis < 3; ++axis) values.push_back(saturate(sample[axis]));
  }
  return values;
}

}  // namespace fieldcal_fit
