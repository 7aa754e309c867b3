// The coverage and inlier tests on hand-placed samples: an ellipsoid with axes x, y, z and radius
// 4 on each, so that the grid cells are one unit wide and the bin boundaries whole numbers.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "core/acceptance.h"

namespace {

using fieldcal::SampleSet;

const Eigen::Matrix3f kAxes = Eigen::Matrix3f::Identity();
const Eigen::Vector3f kCentre = Eigen::Vector3f::Zero();
const Eigen::Vector3f kRadii(4, 4, 4);

// A coordinate inside bin b (0 to 7), or exactly on its upper boundary.
float inBin(int b) { return static_cast<float>(b) - 3.5f; }
float onUpperBoundary(int b) { return static_cast<float>(b) - 3.0f; }

// `cells` samples whose bins (a, b, (a + b) mod 8) fill `cells` distinct cells on every plane.
SampleSet pattern(int cells, float (*place)(int) = inBin) {
  SampleSet samples(3, cells);
  for (int i = 0; i < cells; ++i) {
    const int a = i % 8, b = i / 8;
    samples.col(i) << place(a), place(b), place((a + b) % 8);
  }
  return samples;
}

fieldcal::Coverage coverage(const SampleSet& samples, float p0, std::uint32_t minCells) {
  return fieldcal::checkCoverage(samples, p0, minCells, kAxes, kCentre, kRadii);
}

TEST(Coverage, CountsFilledCellsOnEachPlane) {
  const fieldcal::Coverage c = coverage(pattern(32), 1.0f, 32);
  EXPECT_EQ(c.filledCells, (std::array<int, 3>{32, 32, 32}));
  EXPECT_EQ(c.cellThreshold, 1.0f);  // ceil(32 / 64 · 1)
  EXPECT_TRUE(c.passed);
}

TEST(Coverage, RequiredCellsOutsideOneTo63Mean32) {
  struct Case {
    std::uint32_t minCells;
    int cells;
    bool passed;
  };
  const Case cases[] = {{64, 32, true},   {64, 31, false}, {0, 32, true},   {0, 31, false},
                        {1000, 32, true}, {33, 32, false}, {63, 62, false}, {31, 31, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(coverage(pattern(c.cells), 1.0f, c.minCells).passed, c.passed)
        << "min_cells " << c.minCells << ", " << c.cells << " cells";
  }
}

TEST(Coverage, DensityFactorSetsTheSamplesPerCell) {
  // 192 samples: the pattern of 32 cells once, and 160 more in its first cell.
  SampleSet samples(3, 192);
  samples.leftCols(32) = pattern(32);
  samples.rightCols(160).colwise() = samples.col(0);
  struct Case {
    float p0;
    float threshold;  // ceil(192 / 64 · p)
  };
  const Case cases[] = {{1.0f, 3}, {0.5f, 2}, {0.333333f, 1}, {0.0f, 1}, {2.0f, 1}};
  for (const Case& c : cases) {
    const fieldcal::Coverage result = coverage(samples, c.p0, 32);
    EXPECT_EQ(result.cellThreshold, c.threshold) << "p0 " << c.p0;
    EXPECT_EQ(result.passed, c.threshold == 1) << "p0 " << c.p0;
  }
}

TEST(Coverage, AValueOnABoundaryBelongsBelowIt) {
  EXPECT_EQ(coverage(pattern(32, onUpperBoundary), 1.0f, 32).filledCells,
            (std::array<int, 3>{32, 32, 32}));
}

TEST(Coverage, UsesThePrincipalAxesAndTheCentre) {
  // The pattern turned and moved fills its cells only in its own frame.
  const Eigen::Matrix3f axes =
      Eigen::AngleAxisf(0.5f, Eigen::Vector3f(1, 2, 3).normalized()).toRotationMatrix();
  const Eigen::Vector3f centre(100, -200, 300);
  const SampleSet samples = (axes * pattern(32)).colwise() + centre;
  EXPECT_TRUE(fieldcal::checkCoverage(samples, 1.0f, 32, axes, centre, kRadii).passed);
  EXPECT_FALSE(fieldcal::checkCoverage(samples, 1.0f, 32, kAxes, centre, kRadii).passed);
  EXPECT_FALSE(fieldcal::checkCoverage(samples, 1.0f, 32, axes, kCentre, kRadii).passed);
}

// `inliers` samples of corrected length 1, the others of length 2 (the correction is I / 10).
SampleSet withInliers(int inliers, int total) {
  SampleSet samples = SampleSet::Zero(3, total);
  samples.row(0).setConstant(20);
  samples.row(0).leftCols(inliers).setConstant(10);
  return samples;
}

TEST(Inliers, FractionOutsideZeroToOneMeansNinetyPercent) {
  struct Case {
    int inliers;
    float fraction;
    bool passed;
  };
  const Case cases[] = {{90, 0.0f, true},   {89, 0.0f, false}, {90, 0.9f, true},
                        {90, 0.91f, false}, {90, 1.5f, true},  {89, 1.5f, false},
                        {100, 1.0f, true},  {50, 0.5f, true},  {49, 0.5f, false}};
  const Eigen::Matrix3f correction = Eigen::Matrix3f::Identity() / 10;
  for (const Case& c : cases) {
    const fieldcal::Inliers result =
        fieldcal::checkInliers(withInliers(c.inliers, 100), correction, kCentre, c.fraction);
    EXPECT_EQ(result.inliers, std::size_t(c.inliers));
    EXPECT_EQ(result.passed, c.passed) << c.inliers << " inliers, fraction " << c.fraction;
  }
}

TEST(Inliers, BandIsACorrectedLengthOf0Point9To1Point1) {
  struct Case {
    float length;
    bool inlier;
  };
  const Case cases[] = {{0.5f, false}, {0.89f, false}, {0.91f, true}, {1.0f, true},
                        {1.09f, true}, {1.11f, false}, {3.0f, false}};
  for (const Case& c : cases) {
    SampleSet one(3, 1);
    one << c.length * 100, 0, 0;
    const Eigen::Matrix3f correction = Eigen::Matrix3f::Identity() / 100;
    EXPECT_EQ(fieldcal::checkInliers(one, correction, kCentre, 0).inliers, c.inlier ? 1u : 0u)
        << "length " << c.length;
  }
}

}  // namespace
