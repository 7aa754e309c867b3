// Seeded synthetic magnetometer samples: unit directions through a known symmetric soft-iron
// matrix, moved by a hard-iron centre, with Gaussian noise, rounded to int16. Tests, benchmarks and
// fieldcal_fit --synthesize use it.
#ifndef FIELDCAL_FIT_SYNTHETIC_FIELD_H
#define FIELDCAL_FIT_SYNTHETIC_FIELD_H

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fieldcal_fit {

// A sensor's distortion: sample = centre + softIron · direction for a unit direction.
struct Distortion {
  Eigen::Vector3d centre = Eigen::Vector3d::Zero();
  Eigen::Matrix3d softIron = Eigen::Matrix3d::Identity();  // symmetric, positive definite

  // The noise-free sample of a unit direction.
  Eigen::Vector3d point(const Eigen::Vector3d& direction) const {
    return centre + softIron * direction;
  }
  // The matrix that takes a centred sample back onto the unit sphere.
  Eigen::Matrix3d correction() const { return softIron.inverse(); }
  // The ellipsoid's radii, ascending.
  Eigen::Vector3d radii() const;
};

// The ellipsoid with these radii along the axes turned by `rotation`.
Distortion makeDistortion(const Eigen::Vector3d& centre, const Eigen::Vector3d& radii,
                          const Eigen::Quaterniond& rotation = Eigen::Quaterniond::Identity());

struct DistortionRange {
  double maxCentre = 2000;  // each centre coordinate within ±maxCentre
  double minRadius = 250;   // base radius range
  double maxRadius = 550;
  double axisSpread = 0.08;  // each axis radius = base · (1 ± axisSpread)
};

// A random centre, radii and rotation within the range.
Distortion randomDistortion(std::uint32_t seed, const DistortionRange& range = {});

struct SampleOptions {
  std::size_t count = 1000;  // samples
  double noise = 3.0;        // standard deviation per axis, counts
  // Directions within this angle of capAxis, uniform over that cap (pi: the whole sphere).
  double capAngle = EIGEN_PI;
  Eigen::Vector3d capAxis = Eigen::Vector3d::UnitZ();
};

// Interleaved x, y, z values, saturated to the int16 range.
std::vector<std::int16_t> synthesizeSamples(const Distortion& distortion,
                                            const SampleOptions& options, std::uint32_t seed);

}  // namespace fieldcal_fit

#endif
