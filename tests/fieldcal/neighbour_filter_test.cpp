// The outlier filter: the median k-th-neighbour distance, the neighbour counts, and what the
// C interface writes when the filter removes samples.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "calibration_call.h"
#include "core/neighbour_filter.h"
#include "sample_shapes.h"

namespace {

using fieldcal::FilterSettings;
using fieldcal::SampleSet;

// Puts one sample per position in the columns, with y and z left at 0, so the distance between two
// samples is just the difference of their positions.
SampleSet onXAxis(std::initializer_list<float> positions) {
  SampleSet samples = SampleSet::Zero(3, Eigen::Index(positions.size()));
  Eigen::Index i = 0;
  for (float x : positions) samples(0, i++) = x;
  return samples;
}

// The list member only refers to its numbers, which live as long as the table of cases in the
// test, so a case must not be copied out of that table and kept.
struct MedianCase {
  std::initializer_list<float> positions;
  std::uint32_t k;
  float median;
};

TEST(MedianKthNeighbourDistance, CountsTheSampleItselfAndTakesTheMiddle) {
  const MedianCase cases[] = {
      {{0, 1, 3, 7}, 1, 0.0f},                           // the first neighbour is the sample itself
      {{0, 1, 3, 7}, 2, 1.5f},                           // 1, 1, 2, 4: the mean of the middle two
      {{0, 1, 3, 7}, 4, 6.5f},                           // 7, 6, 4, 7
      {{0, 1, 3}, 2, 1.0f},                              // 1, 1, 2: the middle one
      {{0, 0, 5}, 2, 0.0f},                              // an equal sample is a neighbour at 0
      {{0, 1, 3, 7}, 5, FLT_MAX},                        // more neighbours than samples
      {{0, 1, 3}, 4, FLT_MAX},    {{0, 1, 3}, 3, 3.0f},  // 3, 2, 3
  };
  for (const MedianCase& c : cases) {
    // Exact comparison is sound here, since whole numbers and halves have exact float values. For
    // k 4 the farthest distances sort to 4, 6, 7, 7, and the middle two average to 6.5.
    EXPECT_EQ(fieldcal::medianKthNeighbourDistance(onXAxis(c.positions), c.k), c.median)
        << "k " << c.k;
  }
}

// 600 evenly spread samples of a sphere, then the planted ones.
constexpr int kSphere = 600;
// The planted values must be whole triples. They follow the 1800 sphere values, so the sphere
// keeps its place at the front.
std::vector<std::int16_t> sphereWith(const std::vector<std::int16_t>& planted) {
  std::vector<std::int16_t> values = fieldcal_test::evenSphere(kSphere, 300, {100, 200, -50});
  values.insert(values.end(), planted.begin(), planted.end());
  return values;
}

// Each copy is 300 from the sphere's samples, beyond the default search radius of roughly 190, so
// a copy has only the other copies as neighbours. Keep the cluster well below 600: if most samples
// were equal, the median distance and with it the radius would drop to 0.
std::vector<std::int16_t> cluster(int size) {
  std::vector<std::int16_t> values;
  fieldcal_test::appendCopies(values, {100, 200, -50}, size);  // the sphere's centre
  return values;
}

// Counts removed samples, not values. Without settings it uses the filter's defaults.
std::size_t outliers(const std::vector<std::int16_t>& values, const FilterSettings& settings = {}) {
  const std::vector<bool> flags =
      fieldcal::findOutliers(fieldcal::readSamples(values.data(), values.size()), settings);
  return static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true));
}

// The radius is twice the median distance to the 15th neighbour, so it covers about four times the
// area: roughly 60 neighbours, well between 15 and 150.
TEST(OutlierFilter, KeepsEvenlySpreadSamples) { EXPECT_EQ(outliers(sphereWith({})), 0u); }

TEST(OutlierFilter, RemovesSamplesWithTooFewOrTooManyNeighbours) {
  struct Case {
    int clusterSize;
    std::size_t removed;
  };
  // Neighbours of a cluster sample: the other cluster samples; 15 to 150 are allowed.
  const Case cases[] = {{15, 15}, {16, 0}, {151, 0}, {152, 152}, {200, 200}};
  for (const Case& c : cases) {
    // Both limits are inclusive: 15 copies have 14 others each, one too few, 16 have 15, 151 have
    // 150, and 152 have 151, one too many. A count equal to the cluster's size, or 0, also means
    // that the sphere lost nothing.
    EXPECT_EQ(outliers(sphereWith(cluster(c.clusterSize))), c.removed)
        << "cluster of " << c.clusterSize;
  }
}

TEST(OutlierFilter, SettingsMoveTheLimits) {
  const std::vector<std::int16_t> values = sphereWith(cluster(152));
  // The settings are k, the max factor and the radius factor. 15 * 11 allows 165 neighbours, so
  // the 151 of a cluster sample now pass.
  EXPECT_EQ(outliers(values, {15, 11.0f, 2.0f}), 0u);  // up to 165 neighbours
  // With 752 samples in all, none can have more than 751 neighbours, however large the radius is.
  EXPECT_EQ(outliers(values, {1000, 10.0f, 2.0f}), kSphere + 152u)
      << "a rank above the number of samples leaves every sample short of neighbours";
  // The two groups fail at opposite limits: a sphere sample lacks 15 equals, while a cluster
  // sample has 151, above the 150 allowed.
  EXPECT_EQ(outliers(values, {15, 10.0f, 0.0f}), kSphere + 0u + 152u)
      << "radius 0: only equal samples are neighbours";
}

// The filter as written plainly: distances as float square roots, compared with the radius.
std::vector<bool> plainOutliers(const SampleSet& samples, const FilterSettings& settings) {
  // Kept in float, like the distances below: in a wider type a distance exactly on the radius
  // could land on the other side of it.
  const float radius =
      fieldcal::medianKthNeighbourDistance(samples, settings.k) * settings.radiusFactor;
  // A fractional limit is rounded up, so k 15 with a factor of 1.5 would allow 23 neighbours.
  const double most = std::ceil(static_cast<float>(settings.k) * settings.maxFactor);
  std::vector<bool> outlier;
  for (Eigen::Index i = 0; i < samples.cols(); ++i) {
    int neighbours = 0;
    for (Eigen::Index j = 0; j < samples.cols(); ++j) {
      // Samples are stored column by column, so the three coordinates follow each other in memory.
      const float* a = &samples(0, i);
      const float* b = &samples(0, j);
      const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
      // The sample itself is skipped here, though the k-th distance counts it. With a radius
      // factor of 1, a sample at the median distance may therefore have just k - 1 neighbours.
      if (j != i && std::sqrt(dx * dx + dy * dy + dz * dz) <= radius) {
        ++neighbours;
      }
    }
    // Exactly k and exactly the maximum are both kept.
    outlier.push_back(neighbours < double(settings.k) || neighbours > most);
  }
  return outlier;
}

TEST(OutlierFilter, DistancesOnTheRadiusCountAsNeighbours) {
  // A grid of whole numbers and a sparse scatter: many distances fall exactly on the radius.
  SampleSet samples(3, 216 + 40);
  // A 6 by 6 by 6 grid with spacing 1; i = 43 gives (1, 1, 1).
  for (int i = 0; i < 216; ++i) samples.col(i) << float(i % 6), float(i / 6 % 6), float(i / 36);
  for (int i = 0; i < 40; ++i) samples.col(216 + i) << float(10 + 3 * i), float(i % 7), 2.5f;
  // In the first row the radius is exactly 1: the 64 inner and 96 face samples of the grid have at
  // least five others at distance 1, so their sixth neighbour, counting themselves, is at 1. They
  // are 160 of the 256 samples, which fixes the median.
  const FilterSettings settings[] = {{6, 10.0f, 1.0f},  {7, 4.0f, 2.0f},  {19, 3.0f, 1.5f},
                                     {3, 10.0f, 1.0f},  {27, 1.0f, 1.0f}, {1, 6.0f, 3.0f},
                                     {15, 10.0f, 0.0f}, {30, 10.0f, 2.5f}};
  for (const FilterSettings& s : settings) {
    const std::vector<bool> expected = plainOutliers(samples, s);
    // Compares the flag of each sample, so equal totals with different samples removed would still
    // fail.
    EXPECT_EQ(fieldcal::findOutliers(samples, s), expected)
        << "k " << s.k << ", max factor " << s.maxFactor << ", radius factor " << s.radiusFactor
        << ": " << std::count(expected.begin(), expected.end(), true) << " outliers";
  }
}

TEST(FilteredCalibration, WritesKeptRejectedAndRemoved) {
  std::vector<std::int16_t> planted;
  // Has no neighbour within the radius, so it falls to the lower limit, while the 152 copies added
  // next fall to the upper one.
  fieldcal_test::append(planted, {3000, 3000, 3000});  // far from everything
  const std::vector<std::int16_t> clustered = cluster(152);
  planted.insert(planted.end(), clustered.begin(), clustered.end());
  const std::vector<std::int16_t> sphere = sphereWith({});
  // The planted samples sit between the sphere's two halves, so order matters.
  std::vector<std::int16_t> values(sphere.begin(), sphere.begin() + 900);
  // The cut at 900 values lies between samples, after the 300th; a cut that is no multiple of 3
  // would mix up the coordinates.
  values.insert(values.end(), planted.begin(), planted.end());
  values.insert(values.end(), sphere.begin() + 900, sphere.end());

  fieldcal_test::CalibrationCall call(values);
  EXPECT_TRUE(call.callLibrary());
  // The count is in values, not samples: 153 samples make 459.
  EXPECT_EQ(call.removed(), static_cast<std::int32_t>(planted.size()));
  // The kept values close up over the gap and keep their input order, so the sphere comes back
  // whole.
  EXPECT_EQ(std::vector<std::int16_t>(call.kept.begin(), call.kept.begin() + 1800), sphere);
  EXPECT_EQ(std::vector<std::int16_t>(call.rejected.begin(), call.rejected.begin() + 459), planted);
  // Nothing is written past the last rejected value.
  EXPECT_EQ(call.rejected[459], fieldcal_test::kUnwrittenValue);
}

TEST(FilteredCalibration, NullSettingsAreTheDefaults) {
  const std::vector<std::int16_t> values = sphereWith(cluster(152));
  const FieldCalFilterParams defaults{15, 10.0f, 2.0f};
  fieldcal_test::CalibrationCall withDefaults(values), withNull(values);
  withDefaults.input.filter = &defaults;
  ASSERT_TRUE(withDefaults.callLibrary());
  ASSERT_TRUE(withNull.callLibrary());
  // Checked against a fixed number first, so that the comparisons below can't pass on two calls
  // that both removed nothing.
  EXPECT_EQ(withNull.removed(), 3 * 152);
  EXPECT_EQ(withNull.removed(), withDefaults.removed());
  EXPECT_EQ(withNull.kept, withDefaults.kept);
  EXPECT_EQ(withNull.matrix(), withDefaults.matrix());
}

TEST(FilteredCalibration, NothingRemovedCopiesTheInput) {
  const std::vector<std::int16_t> values = sphereWith({});
  fieldcal_test::CalibrationCall call(values);
  EXPECT_TRUE(call.callLibrary());
  EXPECT_EQ(call.removed(), 0);
  EXPECT_EQ(call.kept, values);
  // With nothing to reject, the buffer keeps its fill value throughout.
  EXPECT_EQ(call.rejected,
            std::vector<std::int16_t>(values.size(), fieldcal_test::kUnwrittenValue));
}

TEST(FilteredCalibration, WithoutTheFilterEverySampleIsFitted) {
  const std::vector<std::int16_t> values = sphereWith(cluster(152));
  fieldcal_test::CalibrationCall call(values);
  call.input.use_filter = 0;
  // samplesLeft counts samples, 752 here, while removed() and the buffers count single values.
  EXPECT_EQ(call.callCore().samplesLeft, values.size() / 3);
  EXPECT_EQ(call.removed(), 0);
  EXPECT_EQ(call.kept, values);
}

}  // namespace
