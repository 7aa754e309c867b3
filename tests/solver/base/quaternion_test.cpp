#include "ck/base/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ck {
namespace {

TEST(Quaternion, RotatesAboutZByAQuarterTurn) {
  const float s = std::sqrt(0.5f);
  const float q[4] = {s, 0, 0, s};
  const Vec3 v = Quaternion::Rotate(q, {1, 0, 0});
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  EXPECT_NEAR(v.z, 0, 1e-6);
}

TEST(Quaternion, ProductRotatesLikeTheTwoRotationsInTurn) {
  const float a[4] = {0.9f, 0.1f, -0.3f, 0.2f};
  const float b[4] = {0.5f, 0.5f, 0.5f, -0.5f};
  float an[4] = {a[0], a[1], a[2], a[3]};
  Quaternion::Normalize(an);
  float ab[4];
  Quaternion::Multiply(an, b, ab);
  const Vec3 v{0.3f, -1.2f, 2.0f};
  const Vec3 direct = Quaternion::Rotate(ab, v);
  const Vec3 inTurn = Quaternion::Rotate(an, Quaternion::Rotate(b, v));
  EXPECT_NEAR(direct.x, inTurn.x, 1e-5);
  EXPECT_NEAR(direct.y, inTurn.y, 1e-5);
  EXPECT_NEAR(direct.z, inTurn.z, 1e-5);
}

TEST(Quaternion, NormalizingZeroGivesTheIdentity) {
  float q[4] = {0, 0, 0, 0};
  Quaternion::Normalize(q);
  EXPECT_EQ(q[0], 1.0f);
  EXPECT_EQ(q[3], 0.0f);
}

}  // namespace
}  // namespace ck
