/*
 * Checks the conversion of body dimensions into the two parts of each segment, and the way back.
 * The parameterised cases compare only the sum of both parts; the test after them pins where the
 * hips and a foot are split. The last test goes there and back, so an error in either direction
 * shows.
 */
#include "ck/solving/body_dimensions.h"

#include <gtest/gtest.h>

namespace ck {
namespace {

struct LengthCase {
  int bone;
  float length;
};

class DefaultBoneLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DefaultBoneLengths, SplitOfTheDefaultsGivesTheStandardLengths) {
  const SegmentLengths s = toSegmentLengths(defaultBodyDimensions());
  const int bone = GetParam().bone;
  EXPECT_NEAR(s.firstPart[bone] + s.secondPart[bone], GetParam().length, 1e-5) << "bone " << bone;
}

INSTANTIATE_TEST_SUITE_P(
    Bones, DefaultBoneLengths,
    ::testing::Values(LengthCase{0, 0.18504f}, LengthCase{20, 0.11312f}, LengthCase{18, 0.11312f},
                      LengthCase{19, 0.11780f}, LengthCase{17, 0.12091f}, LengthCase{16, 0.09f},
                      LengthCase{15, 0.18f}, LengthCase{7, 0.175f}, LengthCase{11, 0.175f},
                      LengthCase{8, 0.29f}, LengthCase{13, 0.28f}, LengthCase{10, 0.19f},
                      LengthCase{1, 0.48f}, LengthCase{5, 0.48f}, LengthCase{3, 0.196f},
                      LengthCase{6, 0.196f}, LengthCase{21, 0.0f}, LengthCase{160, 0.0f}));

TEST(BodyDimensions, DefaultSplitOfHipsFeetAndHipHeight) {
  const SegmentLengths s = toSegmentLengths(defaultBodyDimensions());
  EXPECT_NEAR(s.firstPart[0], 0.018504f, 1e-6);
  EXPECT_NEAR(s.secondPart[0], 0.166537f, 1e-6);
  EXPECT_NEAR(s.firstPart[3], 0.043556f, 1e-6);
  EXPECT_NEAR(s.secondPart[3], 0.152444f, 1e-6);
  // Agrees with 0.48 + 0.48 + 0.08 + 0.018504, the lengths of bones 1 and 5, the heel height and
  // the first part of the hips.
  EXPECT_NEAR(s.hipHeight, 1.0585f, 1e-5);
  EXPECT_FLOAT_EQ(s.hipWidth, 0.23f);
  EXPECT_FLOAT_EQ(s.heelHeight, 0.08f);
}

TEST(BodyDimensions, SplitAndRebuildRoundTrips) {
  BodyDimensions d = {0.2f, 0.1f, 0.7f, 0.4f, 0.31f, 0.27f, 0.2f, 0.25f, 0.5f, 0.45f, 0.07f, 0.26f};
  const SegmentLengths s = toSegmentLengths(d);
  // Hip width and heel height belong to no bone's parts and are passed separately. Hip height is
  // not passed, so the rebuild has to do without it.
  const BodyDimensions back =
      bodyDimensionsFromSegments(s.firstPart.data(), s.secondPart.data(), s.hipWidth, s.heelHeight);
  for (int i = 0; i < kBodyDimensionCount; ++i) {
    EXPECT_NEAR(dimensionValues(back)[i], dimensionValues(d)[i], 2e-6) << "dimension " << i;
  }
}

}  // namespace
}  // namespace ck
