// The ellipsoid-specific least-squares fit of a quadric to the samples, and the centre, radii,
// principal axes and correction matrix of the ellipsoid it finds.
#ifndef FIELDCAL_CORE_ELLIPSOID_FIT_H
#define FIELDCAL_CORE_ELLIPSOID_FIT_H

#include <Eigen/Core>
#include <cstddef>

#include "core/sample_set.h"

namespace fieldcal {

// Coefficients (a, b, c, d, e, f, p, q, r, s) of
// a·x² + b·y² + c·z² + 2d·xy + 2e·xz + 2f·yz + 2p·x + 2q·y + 2r·z + s = 0.
using Quadric = Eigen::Matrix<float, 10, 1>;

// Below this many samples the normal matrix of the fit is singular.
constexpr std::size_t kFewestFitSamples = 10;

enum class FitFailure {
  None,
  TooFewSamples,  // fewer than kFewestFitSamples
  NotSpanning,    // all equal, on a line or in a plane
  NoEllipsoid,    // no attempt gave a quadric that is an ellipsoid
  NonFinite,      // an infinity or NaN in the fit or its results
};

// Moves the samples to their mean and scales them to an RMS distance of 1 before the fit: in
// single precision the fit of raw values loses its accuracy as the centre leaves the origin. The
// fit does not depend on either in exact arithmetic.
struct Conditioning {
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  double scale = 1.0;

  Eigen::Vector3f apply(const Eigen::Vector3f& sample) const {
    return ((sample.cast<double>() - mean) / scale).cast<float>();
  }
};

struct Ellipsoid {
  Eigen::Vector3f centre = Eigen::Vector3f::Zero();
  Eigen::Vector3f radii = Eigen::Vector3f::Zero();
  Eigen::Matrix3f axes = Eigen::Matrix3f::Identity();        // columns: principal axes, radii order
  Eigen::Matrix3f correction = Eigen::Matrix3f::Identity();  // maps onto the unit sphere
  Quadric quadric = Quadric::Zero();  // the fitted quadric in sample units, of length 1

  // M · (sample − centre).
  Eigen::Vector3f corrected(const Eigen::Vector3f& sample) const;
  // The value of `quadric` at the sample, evaluated without the cancellation of raw values.
  float residual(const Eigen::Vector3f& sample) const;

  Conditioning conditioning;
  Quadric conditionedQuadric = Quadric::Zero();  // the quadric as fitted, conditioned units
  float residualScale = 1.0f;                    // conditioned quadric value -> `quadric`'s value
};

struct FitResult {
  FitFailure failure = FitFailure::None;
  Ellipsoid ellipsoid;
};

FitResult fitEllipsoid(const SampleSet& samples);

// The quadric test: u is an ellipsoid when I ≠ 0, J > 0, I·det A > 0 and det Q < 0.
bool isEllipsoid(const Quadric& u);

// The quadric's value at v.
float quadricValue(const Quadric& u, const Eigen::Vector3f& v);

}  // namespace fieldcal

#endif
