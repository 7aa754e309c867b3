/*
 * Pins down the conventions of the quaternion helpers: direction of rotation, order of a product,
 * the zero case and the record layout.
 */
#include "ck/base/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ck {
namespace {

TEST(Quaternion, RotatesAboutZByAQuarterTurn) {
  // The quaternion holds half the angle: for 90 degrees, cos 45 and sin 45 are both about 0.7071.
  const float s = std::sqrt(0.5f);
  const Eigen::Vector3f v = rotate(Eigen::Quaternionf(s, 0, 0, s), {1, 0, 0});
  EXPECT_NEAR(v.x(), 0, 1e-6);
  EXPECT_NEAR(v.y(), 1, 1e-6);
  EXPECT_NEAR(v.z(), 0, 1e-6);
}

TEST(Quaternion, ProductRotatesLikeTheTwoRotationsInTurn) {
  // The squares sum to 0.95, so this one needs scaling to unit length; those of b already sum to
  // 1.
  const Eigen::Quaternionf a = normalizedOrIdentity(Eigen::Quaternionf(0.9f, 0.1f, -0.3f, 0.2f));
  const Eigen::Quaternionf b(0.5f, 0.5f, 0.5f, -0.5f);
  const Eigen::Vector3f v{0.3f, -1.2f, 2.0f};
  // The right factor acts first, so swapping the arguments would change the result.
  const Eigen::Vector3f direct = rotate(multiply(a, b), v);
  const Eigen::Vector3f inTurn = rotate(a, rotate(b, v));
  EXPECT_NEAR(direct.x(), inTurn.x(), 1e-5);
  EXPECT_NEAR(direct.y(), inTurn.y(), 1e-5);
  EXPECT_NEAR(direct.z(), inTurn.z(), 1e-5);
}

TEST(Quaternion, NormalizingZeroGivesTheIdentity) {
  const Eigen::Quaternionf q = normalizedOrIdentity(Eigen::Quaternionf(0, 0, 0, 0));
  EXPECT_EQ(q.w(), 1.0f);
  EXPECT_EQ(q.z(), 0.0f);
}

// Records keep w first; Eigen keeps it last. The two helpers are the only crossing.
TEST(Quaternion, RecordOrderSurvivesTheRoundTrip) {
  const float record[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  const Eigen::Quaternionf q = fromWxyz(record);
  // Exact comparison works because the values are only moved, never computed.
  EXPECT_EQ(q.w(), 0.1f);
  EXPECT_EQ(q.x(), 0.2f);
  EXPECT_EQ(q.z(), 0.4f);
  float back[4] = {};
  toWxyz(q, back);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], record[i]);
}

}  // namespace
}  // namespace ck
