/*
 * Tests the quaternion helpers first, then BoneTransformSet, whose expected values are built with
 * those helpers. A frame of global rotations goes in through ApplyCalibrationReference, and
 * ComputeLocal then derives each parented bone's rotation relative to its parent, so the two must
 * be called in that order. Bones outside the parent rule, and props without a sensor, are checked
 * to stay at the identity.
 */
#include "ck/output/bone_transform_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ck/base/quaternion.h"

namespace ck {
namespace {

using Quats = std::vector<std::array<float, 4>>;

// Every bone gets a different unit quaternion, so a local rotation taken against the wrong parent
// cannot pass by chance. Bone 0, for example, starts as {1, 0, 0.2, 0} before it is normalised.
Quats randomishRotations() {
  Quats q(kBoneCount);
  for (int i = 0; i < kBoneCount; ++i) {
    q[i] = {1.0f + 0.01f * i, 0.1f * std::sin(float(i)), 0.2f * std::cos(float(i)), 0.05f * i / 10};
    toWxyz(normalizedOrIdentity(fromWxyz(q[i].data())), q[i].data());
  }
  return q;
}

// The arrays lie one after another in the vector, so they can be read as rows of four floats. The
// pointer holds only while the vector lives and is not resized.
const float (*raw(const Quats& q))[4] { return reinterpret_cast<const float(*)[4]>(q.data()); }

// Compares signed components, so q and -q count as different although they are the same rotation.
// A tolerance of 0 demands equal values.
void expectQuatNear(const float* a, const float* b, float tol = 1e-6f) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}

TEST(QuaternionFromMatrix, TableOfRotations) {
  const float s = std::sqrt(0.5f);
  struct Case {
    double m[3][3];
    float q[4];
  } cases[] = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 0, 0, 0}},
      {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {s, 0, 0, s}},   // +90 degrees about z
      {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0, 1}},    // falls to the z branch
      {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 1, 0, 0}},  // half turn about x
      {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0, 1, 0}},  // half turn about y
  };
  for (const Case& c : cases) {
    float q[4];
    toWxyz(fromMatrix(c.m), q);
    expectQuatNear(q, c.q);
  }
}

TEST(QuaternionFromMatrix, NeverYieldsNaNForAMatrixFarFromARotation) {
  // The negated identity has determinant -1, so no rotation matches it, and its trace is -3: a
  // square root taken of 1 + trace would be of -2.
  const double m[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  float q[4];
  toWxyz(fromMatrix(m), q);
  for (float v : q) EXPECT_FALSE(std::isnan(v));
}

TEST(QuaternionConjugateProduct, ExpressesARotationRelativeToAnother) {
  const float s = std::sqrt(0.5f);
  const float parent[4] = {s, 0, 0, s};
  float child[4];
  const float twist[4] = {s, s, 0, 0};
  // The child is parent times twist, so conjugate(parent) times child must give the twist back.
  // The helper takes the child first and the parent second.
  toWxyz(multiply(fromWxyz(parent), fromWxyz(twist)), child);
  float local[4];
  toWxyz(conjugateProduct(fromWxyz(child), fromWxyz(parent)), local);
  expectQuatNear(local, twist);
}

TEST(BoneTransformSet, GlobalEqualsTheFrameBeforeAnyCalibration) {
  BoneTransformSet set;
  const Quats q = randomishRotations();
  set.ApplyCalibrationReference(raw(q));
  for (int i = 0; i < kBoneCount; ++i) expectQuatNear(set.Global()[i], q[i].data(), 0);
}

TEST(BoneTransformSet, ReferenceCarriesTheAxesOntoTheDirections) {
  std::vector<Eigen::Vector3f> first(kBoneCount, Eigen::Vector3f{1, 0, 0}),
      second(kBoneCount, Eigen::Vector3f{0, 1, 0});
  // Bone 5 has both axes turned a quarter about z: x goes to y, and y to -x.
  first[5] = {0, 1, 0};
  second[5] = {-1, 0, 0};
  BoneTransformSet set;
  set.BuildCalibrationReference(first.data(), second.data());
  const float s = std::sqrt(0.5f);
  const float quarter[4] = {s, 0, 0, s};
  const float identity[4] = {1, 0, 0, 0};
  expectQuatNear(set.Reference()[0], identity);
  expectQuatNear(set.Reference()[5], quarter);
  // Tells the rotation from its inverse, which would carry x to -y.
  const Eigen::Vector3f x = rotate(fromWxyz(set.Reference()[5]), {1, 0, 0});
  EXPECT_NEAR(x.y(), 1, 1e-6);
}

TEST(BoneTransformSet, LocalRotationsFollowTheParentRule) {
  BoneTransformSet set;
  const Quats q = randomishRotations();
  set.ApplyCalibrationReference(raw(q));
  set.ComputeLocal();
  const auto* g = set.Global();
  const auto* l = set.Local();
  expectQuatNear(l[0], g[0], 0);
  // Some parents have a higher number than their bone, such as 17 for bone 7, so index order does
  // not give the hierarchy.
  struct Pair {
    int bone, parent;
  } pairs[] = {{1, 0},   {2, 1},   {3, 2},   {4, 0},   {6, 5},  {7, 17},  {11, 17},
               {8, 7},   {14, 13}, {15, 16}, {19, 20}, {20, 0}, {25, 10}, {29, 10},
               {26, 25}, {56, 14}, {75, 14}, {79, 78}, {57, 56}};
  for (const Pair& p : pairs) {
    float expected[4];
    toWxyz(conjugateProduct(fromWxyz(g[p.bone]), fromWxyz(g[p.parent])), expected);
    SCOPED_TRACE(p.bone);
    expectQuatNear(l[p.bone], expected);
  }
  // Reserved bones and props without a sensor keep their identity.
  const float identity[4] = {1, 0, 0, 0};
  for (int bone : {21, 22, 23, 24, 49, 55, 80, 159, 160, 166}) expectQuatNear(l[bone], identity, 0);
}

class TwoProps : public IPropParents {
 public:
  // Slot 0 has a sensor and a parent, slot 1 a sensor only, and the others neither. The slots
  // stand for bones 160, 161 and 162 onwards.
  int PropParentBone(int slot) const override { return slot == 0 ? 10 : -1; }
  int PropSensorId(int slot) const override { return slot <= 1 ? 40 + slot : 0; }
};

TEST(BoneTransformSet, PropsTakeTheirParentOnlyWithASensor) {
  TwoProps props;
  BoneTransformSet set;
  set.SetProps(&props);
  const Quats q = randomishRotations();
  set.ApplyCalibrationReference(raw(q));
  set.ComputeLocal();
  float expected[4];
  toWxyz(conjugateProduct(fromWxyz(set.Global()[160]), fromWxyz(set.Global()[10])), expected);
  expectQuatNear(set.Local()[160], expected);
  // A prop with a sensor but no parent: its local rotation is its global one.
  expectQuatNear(set.Local()[161], set.Global()[161], 0);
  const float identity[4] = {1, 0, 0, 0};
  expectQuatNear(set.Local()[162], identity, 0);
}

TEST(BoneTransformSet, SkippedBonesKeepTheirLocalAcrossFrames) {
  BoneTransformSet set;
  Quats q = randomishRotations();
  set.ApplyCalibrationReference(raw(q));
  set.ComputeLocal();
  const float identity[4] = {1, 0, 0, 0};
  // Bone 22 now has a half turn about x as its input, which would show in its local rotation if
  // ComputeLocal did not skip it.
  q[22] = {0, 1, 0, 0};
  set.ApplyCalibrationReference(raw(q));
  set.ComputeLocal();
  expectQuatNear(set.Local()[22], identity, 0);
}

}  // namespace
}  // namespace ck
