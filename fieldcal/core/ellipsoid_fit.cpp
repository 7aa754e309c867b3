#include "core/ellipsoid_fit.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <cmath>

namespace fieldcal {

namespace {

// Every matrix of the fit has a size fixed at compile time. Products of dynamic size pick their
// blocking, and with it the order in which they add, by the processor's cache sizes, so their
// rounding would differ from machine to machine; fixed-size ones add in one order everywhere
// (and compile to far less code).
using Quadric64 = Eigen::Matrix<double, 10, 1>;
using Matrix10d = Eigen::Matrix<double, 10, 10>;
using Matrix10f = Eigen::Matrix<float, 10, 10>;
using DesignRow = Eigen::Matrix<double, 1, 10>;

// A sample set is flat when its thinnest spread is below 1 % of its widest (as standard
// deviations): no single-precision fit resolves an ellipsoid from such a slab, line or point.
constexpr double kFlatVarianceRatio = 1e-4;

// The constraint of the fit starts far above 3 and halves its distance to 3 until it is this
// close.
constexpr float kFirstConstraint = 100000.0f;
constexpr float kLastConstraintGap = 0.001f;

// A scatter whose smallest eigenvalue is this small against its largest is singular to double
// precision: its samples lie on one quadric.
constexpr double kSingularScatter = 1e-12;

template <typename Scalar>
Eigen::Matrix<Scalar, 3, 3> quadraticPart(const Eigen::Matrix<Scalar, 10, 1>& u) {
  Eigen::Matrix<Scalar, 3, 3> a;
  a << u[0], u[3], u[4], u[3], u[1], u[5], u[4], u[5], u[2];
  return a;
}

Eigen::Matrix4f quadricMatrix(const Quadric& u) {
  Eigen::Matrix4f q;
  q.topLeftCorner<3, 3>() = quadraticPart(u);
  q.topRightCorner<3, 1>() = u.segment<3>(6);
  q.bottomLeftCorner<1, 3>() = u.segment<3>(6).transpose();
  q(3, 3) = u[9];
  return q;
}

Conditioning conditioningOf(const SampleSet& samples) {
  const Eigen::Matrix3Xd values = samples.cast<double>();
  Conditioning c;
  c.mean = values.rowwise().mean();
  c.scale = std::sqrt((values.colwise() - c.mean).colwise().squaredNorm().mean());
  return c;
}

bool spansThreeDimensions(const SampleSet& samples, const Conditioning& c) {
  const Eigen::Matrix3Xd centred = samples.cast<double>().colwise() - c.mean;
  // Each entry one dot product along the samples, whatever the processor's caches.
  const Eigen::Matrix3d covariance =
      centred.lazyProduct(centred.transpose()) / double(samples.cols());
  const Eigen::Vector3d spread =
      Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(covariance, Eigen::EigenvaluesOnly)
          .eigenvalues();  // ascending
  return spread[2] > 0.0 && spread[0] > kFlatVarianceRatio * spread[2];
}

Matrix10f constraint(float k) {
  Matrix10f c = Matrix10f::Zero();
  c.topLeftCorner<3, 3>().setConstant(k / 2 - 1);
  c.topLeftCorner<3, 3>().diagonal().setConstant(-1);
  for (int i = 3; i < 6; ++i) c(i, i) = -k;
  return c;
}

// One attempt with the constraint k: the first eigenvector of S⁻¹ · C(k), when the matrix has a
// positive eigenvalue and that vector is an ellipsoid.
bool attempt(const Matrix10f& inverseScatter, float k, Quadric& u) {
  const Matrix10f e = inverseScatter.lazyProduct(constraint(k));
  const Eigen::EigenSolver<Matrix10f> solver(e, true);
  if (solver.info() != Eigen::Success) return false;
  if ((solver.eigenvalues().real().array() > 0.0f).any()) {
    u = solver.eigenvectors().col(0).real();
    return u.allFinite() && isEllipsoid(u);
  }
  return false;
}

// The conditioned quadric written in sample units and scaled to length 1; also the factor that
// turns a conditioned quadric value into a value of that quadric.
Quadric64 inSampleUnits(const Quadric& fitted, const Conditioning& c, double& valueScale) {
  const Eigen::Matrix3d a = quadraticPart(fitted).cast<double>();
  const Eigen::Vector3d b = fitted.segment<3>(6).cast<double>();
  const Eigen::Vector3d am = a * c.mean;
  const double s = c.scale;
  Quadric64 u;
  const Eigen::Matrix3d ax = a / (s * s);
  const Eigen::Vector3d bx = b / s - am / (s * s);
  const double sx = c.mean.dot(am) / (s * s) - 2 * b.dot(c.mean) / s + double(fitted[9]);
  u << ax(0, 0), ax(1, 1), ax(2, 2), ax(0, 1), ax(0, 2), ax(1, 2), bx[0], bx[1], bx[2], sx;
  valueScale = 1.0 / u.norm();
  return u * valueScale;
}

// The scatter Dᵀ·D of the design rows [x², y², z², 2xy, 2xz, 2yz, 2x, 2y, 2z, 1] of the conditioned
// samples. It sums thousands of products, and samples close to one quadric leave it nearly
// singular: it is summed in double, sample after sample in input order, so that every machine adds
// the same numbers in the same order.
Matrix10d scatterOf(const SampleSet& samples, const Conditioning& conditioning) {
  Matrix10d scatter = Matrix10d::Zero();
  DesignRow row;
  for (Eigen::Index i = 0; i < samples.cols(); ++i) {
    const Eigen::Vector3d v = conditioning.apply(samples.col(i)).cast<double>();
    const double x = v[0], y = v[1], z = v[2];
    row << x * x, y * y, z * z, 2 * x * y, 2 * x * z, 2 * y * z, 2 * x, 2 * y, 2 * z, 1;
    scatter.noalias() += row.transpose() * row;
  }
  return scatter;
}

// The quadric of the conditioned samples: the first constraint, from far above 3 towards 3,
// whose attempt gives an ellipsoid.
FitFailure fitQuadric(const SampleSet& samples, const Conditioning& conditioning, Quadric& u) {
  const Matrix10d scatter = scatterOf(samples, conditioning);
  // Samples that lie on one quadric leave the scatter singular, and that quadric is its null
  // vector: the exact fit, when it is an ellipsoid. Inverting such a scatter would fit rounding.
  const Eigen::SelfAdjointEigenSolver<Matrix10d> spectrum(scatter);
  if (spectrum.info() != Eigen::Success) return FitFailure::NonFinite;
  if (spectrum.eigenvalues()[0] <= kSingularScatter * spectrum.eigenvalues()[9]) {
    u = spectrum.eigenvectors().col(0).cast<float>();
    return isEllipsoid(u) ? FitFailure::None : FitFailure::NoEllipsoid;
  }
  const Matrix10f inverseScatter = scatter.partialPivLu().inverse().cast<float>();
  if (!inverseScatter.allFinite()) return FitFailure::NonFinite;
  for (float k = kFirstConstraint;; k = (k + 3) * 0.5f) {
    if (attempt(inverseScatter, k, u)) return FitFailure::None;
    if (std::fabs(k - 3) <= kLastConstraintGap) return FitFailure::NoEllipsoid;
  }
}

// Centre, radii, principal axes and correction matrix of the ellipsoid u, in the units of u.
bool shapeOf(const Quadric& u, Ellipsoid& shape) {
  // The centre, then the ellipsoid moved there: (v − c)ᵀ B (v − c) = 1.
  shape.centre = -quadraticPart(u).inverse() * u.segment<3>(6);
  Eigen::Matrix4f t = Eigen::Matrix4f::Identity();
  t.bottomLeftCorner<1, 3>() = shape.centre.transpose();
  const Eigen::Matrix4f r = t * quadricMatrix(u) * t.transpose();
  const Eigen::Matrix3f b = r.topLeftCorner<3, 3>() / -r(3, 3);
  // B is symmetric: its principal axes are orthonormal. A general eigen-solver finds them so only
  // while the radii differ; for radii that are equal, or nearly (a sphere, the fit of a sensor
  // without soft iron), it returns whatever vectors the rounding suggests, and V·diag·Vᵀ is then
  // no correction at all.
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver(0.5f * (b + b.transpose()));
  if (solver.info() != Eigen::Success) return false;
  shape.radii = solver.eigenvalues().cwiseInverse().cwiseSqrt();
  shape.axes = solver.eigenvectors();
  const Eigen::Matrix3f m =
      shape.axes * shape.radii.cwiseInverse().asDiagonal() * shape.axes.transpose();
  shape.correction = 0.5f * (m + m.transpose());  // symmetric but for rounding
  return true;
}

FitFailure fitShape(const SampleSet& samples, Ellipsoid& fit) {
  if (samples.cols() < Eigen::Index(kFewestFitSamples)) return FitFailure::TooFewSamples;
  if (!samples.allFinite()) return FitFailure::NonFinite;
  fit.conditioning = conditioningOf(samples);
  if (!spansThreeDimensions(samples, fit.conditioning)) return FitFailure::NotSpanning;
  const FitFailure failure = fitQuadric(samples, fit.conditioning, fit.conditionedQuadric);
  if (failure != FitFailure::None) return failure;
  if (!shapeOf(fit.conditionedQuadric, fit)) return FitFailure::NonFinite;

  // Back to sample units.
  const Conditioning& c = fit.conditioning;
  fit.centre = (c.mean + c.scale * fit.centre.cast<double>()).cast<float>();
  fit.radii = (c.scale * fit.radii.cast<double>()).cast<float>();
  fit.correction = (fit.correction.cast<double>() / c.scale).cast<float>();
  double valueScale = 1.0;
  fit.quadric = inSampleUnits(fit.conditionedQuadric, c, valueScale).cast<float>();
  fit.residualScale = static_cast<float>(valueScale);
  const bool finite = fit.centre.allFinite() && fit.radii.allFinite() && fit.axes.allFinite() &&
                      fit.correction.allFinite() && fit.quadric.allFinite() &&
                      std::isfinite(fit.residualScale);
  return finite ? FitFailure::None : FitFailure::NonFinite;
}

}  // namespace

bool isEllipsoid(const Quadric& u) {
  const float a = u[0], b = u[1], c = u[2], d = u[3], e = u[4], f = u[5];
  const float i = a + b + c;
  const float j = a * b + b * c + c * a - d * d - e * e - f * f;
  const float delta = quadraticPart(u).determinant();
  const float delta4 = quadricMatrix(u).determinant();
  return i != 0.0f && j > 0.0f && delta * i > 0.0f && delta4 < 0.0f;
}

float quadricValue(const Quadric& u, const Eigen::Vector3f& v) {
  const float x = v[0], y = v[1], z = v[2];
  return u[0] * x * x + u[1] * y * y + u[2] * z * z + 2 * u[3] * x * y + 2 * u[4] * x * z +
         2 * u[5] * y * z + 2 * u[6] * x + 2 * u[7] * y + 2 * u[8] * z + u[9];
}

Eigen::Vector3f Ellipsoid::corrected(const Eigen::Vector3f& sample) const {
  return correction * (sample - centre);
}

float Ellipsoid::residual(const Eigen::Vector3f& sample) const {
  return quadricValue(conditionedQuadric, conditioning.apply(sample)) * residualScale;
}

FitResult fitEllipsoid(const SampleSet& samples) {
  FitResult result;
  result.failure = fitShape(samples, result.ellipsoid);
  return result;
}

}  // namespace fieldcal
