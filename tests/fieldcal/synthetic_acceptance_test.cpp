// Distorted synthetic fields as a sensor sees them, through the C interface with the compass
// calibration's settings: each is accepted and its distortion recovered.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <random>

#include "calibration_call.h"
#include "fieldcal_fit/synthetic_field.h"

namespace {

using fieldcal_fit::Distortion;

struct Case {
  Distortion distortion;
  std::vector<std::int16_t> values;
};

// Centres within ±2000 counts, radii 250 to 550 counts with ±8 % per axis, any orientation,
// noise σ 3 counts, 600 to 1800 samples.
Case syntheticCase(std::uint32_t seed) {
  Case c;
  c.distortion = fieldcal_fit::randomDistortion(seed);
  fieldcal_fit::SampleOptions options;
  std::mt19937 rng(seed + 1000);
  options.count = std::uniform_int_distribution<std::size_t>(600, 1800)(rng);
  options.noise = 3.0;
  c.values = fieldcal_fit::synthesizeSamples(c.distortion, options, seed);
  return c;
}

class SyntheticField : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SyntheticField, IsAcceptedAndRecoversTheDistortion) {
  const Case c = syntheticCase(GetParam());
  fieldcal_test::CalibrationCall call(c.values);
  ASSERT_TRUE(call.callLibrary());

  const Eigen::Vector3d trueCentre = c.distortion.centre;
  EXPECT_LE((call.centre().cast<double>() - trueCentre).cwiseAbs().maxCoeff(), 2.0)
      << "fitted " << call.centre().transpose() << ", true " << trueCentre.transpose();

  Eigen::Vector3d radii = call.radii().cast<double>();
  std::sort(radii.data(), radii.data() + 3);
  const Eigen::Vector3d trueRadii = c.distortion.radii();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(radii[i] / trueRadii[i], 1.0, 0.01) << "radius " << i;
  }

  const Eigen::Matrix3d m = call.matrix().cast<double>();
  const Eigen::Matrix3d trueM = c.distortion.correction();
  EXPECT_LE((m - trueM).norm() / trueM.norm(), 0.01);
  EXPECT_EQ(m, m.transpose());

  // Noise-free points of the true ellipsoid come out on the unit sphere.
  std::mt19937 rng(GetParam());
  std::normal_distribution<double> normal;
  for (int i = 0; i < 200; ++i) {
    const Eigen::Vector3d direction =
        Eigen::Vector3d(normal(rng), normal(rng), normal(rng)).normalized();
    const Eigen::Vector3d sample = c.distortion.point(direction);
    const double length = (m * (sample - call.centre().cast<double>())).norm();
    EXPECT_NEAR(length, 1.0, 0.01) << "direction " << direction.transpose();
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyntheticField, ::testing::Range<std::uint32_t>(1, 25));

}  // namespace
