// The ellipsoid fit: exact spheres, the quadric test, refusals of the fit, independence of where
// the samples lie, and the per-sample residuals.
#include <gtest/gtest.h>

#include <cmath>

#include "core/acceptance.h"
#include "core/ellipsoid_fit.h"
#include "fieldcal_fit/synthetic_field.h"
#include "sample_shapes.h"

namespace {

using fieldcal::FitFailure;
using fieldcal::Quadric;

fieldcal::SampleSet samplesOf(const std::vector<std::int16_t>& values) {
  return fieldcal::readSamples(values.data(), values.size());
}

TEST(EllipsoidFit, ExactSphereGivesItsRadiusAndAScaledIdentity) {
  constexpr int kRadius = 325;
  const fieldcal::SampleSet samples = samplesOf(fieldcal_test::latticeSphere(kRadius));
  ASSERT_GT(samples.cols(), 1000);
  const fieldcal::FitResult result = fieldcal::fitEllipsoid(samples);
  ASSERT_EQ(result.failure, FitFailure::None);
  const fieldcal::Ellipsoid& fit = result.ellipsoid;
  EXPECT_LT(fit.centre.norm(), 1e-3f);
  // Samples exactly on a quadric make the normal matrix singular; in single precision its
  // rounding then limits the fit to about a thousandth.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(fit.radii[i], kRadius, kRadius * 5e-3f);
  EXPECT_TRUE(fit.correction.isApprox(Eigen::Matrix3f::Identity() / kRadius, 5e-3f))
      << fit.correction;
  const fieldcal::Inliers inliers = fieldcal::checkInliers(samples, fit.correction, fit.centre, 0);
  EXPECT_EQ(inliers.inliers, std::size_t(samples.cols()));
}

TEST(EllipsoidFit, DoesNotDependOnWhereTheSamplesLie) {
  fieldcal_fit::SampleOptions options;
  options.count = 800;
  const std::vector<std::int16_t> near = fieldcal_fit::synthesizeSamples(
      fieldcal_fit::makeDistortion(
          {0, 0, 0}, {260, 300, 330},
          Eigen::Quaterniond(Eigen::AngleAxisd(0.6, Eigen::Vector3d(1, 2, 2).normalized()))),
      options, 5);
  // The same samples moved far from the origin, count for count.
  const Eigen::Vector3f shift(2900, -3100, 2500);
  fieldcal::SampleSet far = samplesOf(near);
  far.colwise() += shift;
  const fieldcal::FitResult a = fieldcal::fitEllipsoid(samplesOf(near));
  const fieldcal::FitResult b = fieldcal::fitEllipsoid(far);
  ASSERT_EQ(a.failure, FitFailure::None);
  ASSERT_EQ(b.failure, FitFailure::None);
  EXPECT_LT((b.ellipsoid.centre - a.ellipsoid.centre - shift).norm(), 0.05f);
  EXPECT_TRUE(b.ellipsoid.correction.isApprox(a.ellipsoid.correction, 1e-4f));
}

TEST(EllipsoidFit, RefusesWhatIsNoEllipsoid) {
  // Samples of a hyperboloid of one sheet, x² + y² − z² = 200².
  std::vector<std::int16_t> hyperboloid;
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 20; ++j) {
      const double t = -1.2 + 2.4 * j / 19, phi = 2 * M_PI * i / 40;
      fieldcal_test::append(hyperboloid, {200 * std::cosh(t) * std::cos(phi),
                                          200 * std::cosh(t) * std::sin(phi), 200 * std::sinh(t)});
    }
  }
  std::vector<std::int16_t> nine = fieldcal_test::evenSphere(9, 300, {0, 0, 0});
  struct Case {
    const char* name;
    std::vector<std::int16_t> values;
    FitFailure failure;
  };
  const Case cases[] = {
      {"hyperboloid", hyperboloid, FitFailure::NoEllipsoid},
      {"nine samples", nine, FitFailure::TooFewSamples},
      {"plane", fieldcal_test::flatCircle(60, 300, {10, 20, 30}), FitFailure::NotSpanning},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldcal::fitEllipsoid(samplesOf(c.values)).failure, c.failure) << c.name;
  }
}

TEST(QuadricTest, AcceptsOnlyRealEllipsoids) {
  struct Case {
    const char* name;
    Quadric u;
    bool ellipsoid;
  };
  const auto quadric = [](std::initializer_list<float> coefficients) {
    Quadric u;
    std::copy(coefficients.begin(), coefficients.end(), u.data());
    return u;
  };
  const Case cases[] = {
      {"unit sphere", quadric({1, 1, 1, 0, 0, 0, 0, 0, 0, -1}), true},
      {"its negative", quadric({-1, -1, -1, 0, 0, 0, 0, 0, 0, 1}), true},
      {"turned, moved ellipsoid", quadric({2, 3, 4, 0.5f, 0.2f, -0.3f, 1, -2, 0.5f, -20}), true},
      {"imaginary ellipsoid", quadric({1, 1, 1, 0, 0, 0, 0, 0, 0, 1}), false},
      {"hyperboloid", quadric({1, 1, -1, 0, 0, 0, 0, 0, 0, -1}), false},
      {"cylinder", quadric({1, 1, 0, 0, 0, 0, 0, 0, 0, -1}), false},
      {"nothing", Quadric::Zero(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(fieldcal::isEllipsoid(c.u), c.ellipsoid) << c.name;
}

TEST(Residuals, AreTheFittedQuadricOfLengthOneInSampleUnits) {
  fieldcal_fit::SampleOptions options;
  options.count = 600;
  const std::vector<std::int16_t> values = fieldcal_fit::synthesizeSamples(
      fieldcal_fit::makeDistortion({1800, -1500, 900}, {280, 300, 320}), options, 9);
  const fieldcal::SampleSet samples = samplesOf(values);
  const fieldcal::FitResult result = fieldcal::fitEllipsoid(samples);
  ASSERT_EQ(result.failure, FitFailure::None);
  const fieldcal::Ellipsoid& fit = result.ellipsoid;
  const Eigen::Matrix<double, 10, 1> u = fit.quadric.cast<double>();
  EXPECT_NEAR(u.norm(), 1.0, 1e-6);
  const auto residualPerDistance = [&fit, &samples](Eigen::Index i) {
    const double lengthSquared = fit.corrected(samples.col(i)).cast<double>().squaredNorm();
    return fit.residual(samples.col(i)) / (lengthSquared - 1);
  };
  const double commonFactor = residualPerDistance(0);
  for (Eigen::Index i = 0; i < samples.cols(); i += 37) {
    const Eigen::Vector3d v = samples.col(i).cast<double>();
    const double x = v[0], y = v[1], z = v[2];
    const double terms[] = {
        u[0] * x * x,     u[1] * y * y, u[2] * z * z, 2 * u[3] * x * y, 2 * u[4] * x * z,
        2 * u[5] * y * z, 2 * u[6] * x, 2 * u[7] * y, 2 * u[8] * z,     u[9]};
    double value = 0, size = 0;
    for (double t : terms) {
      value += t;
      size += std::fabs(t);
    }
    EXPECT_NEAR(fit.residual(samples.col(i)), value, 1e-6 * size) << "sample " << i;
    // The residual measures how far the corrected sample is from the unit sphere.
    EXPECT_NEAR(residualPerDistance(i), commonFactor, 1e-2 * std::fabs(commonFactor));
  }
}

}  // namespace
