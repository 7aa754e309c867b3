/*
 * Checks the body's mass table and the mass-weighted averages built on it, where a segment counts
 * by its mass over the total of 63973.
 */
#include "ck/solving/segment_mass_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace ck {
namespace {

TEST(SegmentMassTable, MassesAndRatiosOfTheBody) {
  SegmentMassTable t;
  EXPECT_EQ(t.Count(), 21);
  EXPECT_DOUBLE_EQ(t.Total(), 63973);
  EXPECT_DOUBLE_EQ(t.At(18).mass, 23055);
  EXPECT_DOUBLE_EQ(t.At(7).mass, 0);
  double sum = 0;
  for (int s = 0; s < 21; ++s) sum += t.At(s).ratio;
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

TEST(SegmentMassTable, WeightedSumsOfAccelerationAndPosition) {
  SegmentMassTable t;
  float acc[21][3];
  for (auto& a : acc) vec3(a) = Eigen::Vector3f{0, 0, 1};
  EXPECT_NEAR(t.CentreOfMassAcceleration(acc).z(), 1.0f, 1e-6);
  vec3(acc[18]).setZero();  // the trunk in free fall
  // The trunk adds nothing, so what is left is 1 - 0.3604 = 0.6396.
  EXPECT_NEAR(t.CentreOfMassAcceleration(acc).z(), 1.0 - 23055.0 / 63973, 1e-6);
  std::vector<double> state(126, 0.0);
  // A segment has six values, position first, so index 2 is z; the result is the head's share,
  // about 0.0712.
  state[6 * 15 + 2] = 1.0;  // only the head moved
  EXPECT_NEAR(t.CentreOfMass(state.data()).z(), 4555.0 / 63973, 1e-7);
}

}  // namespace
}  // namespace ck
