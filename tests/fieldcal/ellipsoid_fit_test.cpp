// The ellipsoid fit: exact spheres, the quadric test, refusals of the fit, independence of where
// the samples lie, and the per-sample residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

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

// Eigen sizes the blocks of a matrix product of dynamic size by the caches it finds on the
// processor, so such a product adds in an order, and rounds in a way, of that machine. The caches
// of a few processors, the machine's own first.
struct Caches {
  const char* name;
  std::ptrdiff_t l1, l2, l3;
};
std::vector<Caches> processorCaches() {
  return {{"this machine's", Eigen::l1CacheSize(), Eigen::l2CacheSize(), Eigen::l3CacheSize()},
          {"48 KB, 1.25 MB, 32 MB", 48 << 10, 1280 << 10, 32 << 20},
          {"64 KB, 1 MB, 16 MB", 64 << 10, 1 << 20, 16 << 20},
          {"32 KB, 512 KB, 8 MB", 32 << 10, 512 << 10, 8 << 20},
          {"2 KB, 8 KB, 32 KB", 2 << 10, 8 << 10, 32 << 10}};
}

// Fits with Eigen believing the processor has these caches; the machine's own afterwards.
fieldcal::FitResult fitAs(const Caches& caches, const fieldcal::SampleSet& samples) {
  const Caches own = processorCaches().front();
  Eigen::setCpuCacheSizes(caches.l1, caches.l2, caches.l3);
  const fieldcal::FitResult result = fieldcal::fitEllipsoid(samples);
  Eigen::setCpuCacheSizes(own.l1, own.l2, own.l3);
  return result;
}

// Samples exactly on a sphere leave the normal matrix singular: the sphere is its null vector.
// That fit, and the correction of radii that are all equal, must not depend on the machine.
TEST(EllipsoidFit, ExactSphereGivesItsRadiusAndAScaledIdentityOnEveryProcessor) {
  constexpr int kRadius = 325;
  const fieldcal::SampleSet samples = samplesOf(fieldcal_test::latticeSphere(kRadius));
  ASSERT_GT(samples.cols(), 1000);
  for (const Caches& caches : processorCaches()) {
    SCOPED_TRACE(std::string("caches ") + caches.name);
    const fieldcal::FitResult result = fitAs(caches, samples);
    ASSERT_EQ(result.failure, FitFailure::None);
    const fieldcal::Ellipsoid& fit = result.ellipsoid;
    EXPECT_LT(fit.centre.norm(), 1e-3f);
    // In single precision the rounding of the conditioned samples limits the fit to about a
    // thousandth.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(fit.radii[i], kRadius, kRadius * 5e-3f);
    EXPECT_TRUE(fit.correction.isApprox(Eigen::Matrix3f::Identity() / kRadius, 5e-3f))
        << fit.correction;
    const fieldcal::Inliers inliers =
        fieldcal::checkInliers(samples, fit.correction, fit.centre, 0);
    EXPECT_EQ(inliers.inliers, std::size_t(samples.cols()));
  }
}

// Bit for bit the same fit on every processor: of samples exactly on a quadric and of noisy ones.
TEST(EllipsoidFit, IsTheSameBitForBitOnEveryProcessor) {
  fieldcal_fit::SampleOptions options;
  options.count = 1500;
  const std::vector<std::int16_t> noisy = fieldcal_fit::synthesizeSamples(
      fieldcal_fit::makeDistortion(
          {420, -180, 260}, {270, 310, 340},
          Eigen::Quaterniond(Eigen::AngleAxisd(0.8, Eigen::Vector3d(2, -1, 2).normalized()))),
      options, 11);
  const struct {
    const char* name;
    fieldcal::SampleSet samples;
  } sets[] = {{"exact sphere", samplesOf(fieldcal_test::latticeSphere(325))},
              {"noisy ellipsoid", samplesOf(noisy)}};
  for (const auto& set : sets) {
    const std::vector<Caches> all = processorCaches();
    const fieldcal::FitResult first = fitAs(all.front(), set.samples);
    ASSERT_EQ(first.failure, FitFailure::None) << set.name;
    for (const Caches& caches : all) {
      const fieldcal::FitResult other = fitAs(caches, set.samples);
      const std::string where = std::string(set.name) + " with caches " + caches.name;
      ASSERT_EQ(other.failure, FitFailure::None) << where;
      EXPECT_EQ(other.ellipsoid.conditionedQuadric, first.ellipsoid.conditionedQuadric) << where;
      EXPECT_EQ(other.ellipsoid.centre, first.ellipsoid.centre) << where;
      EXPECT_EQ(other.ellipsoid.radii, first.ellipsoid.radii) << where;
      EXPECT_EQ(other.ellipsoid.correction, first.ellipsoid.correction) << where;
    }
  }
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
