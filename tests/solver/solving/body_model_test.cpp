/*
 * Feeds simulated postures to the calibration model and checks the directions, the forward
 * estimate and the bone rotations that come out. Samples gather in lists per pose and bone until
 * ComputeCalibration turns them into a primary and a secondary direction per bone and into the
 * actor's forward and left. The postures are built from a known yaw and sensor mounting, so most
 * expectations follow from those or from another result of the model; the default and prop tables
 * are compared with fixed numbers. Order matters: a new sample clears the calibrated flag, so the
 * computation has to follow the last sample.
 */
#include "ck/solving/body_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "support/calibration_postures.h"

namespace ck {
namespace {

using testsupport::angleBetween;
using testsupport::forwardOfYaw;
using testsupport::posture;
using testsupport::PostureFrame;

// A tolerance of 0 demands exact equality, used where a value must be passed on or kept untouched.
// A NaN component fails at any tolerance, because its difference is never within a bound.
void expectVec(const Eigen::Vector3f& actual, const Eigen::Vector3f& expected,
               float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
  EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

bool isFiniteVec(const Eigen::Vector3f& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Feeds one pose's full sample count of the posture.
void collect(BodyModel& model, int pose, const PostureFrame& frame) {
  float accelerations[kBoneCount][3];
  for (int b = 0; b < kBoneCount; ++b) vec3(accelerations[b]) = frame.accelerations[b];
  // The same frame is repeated up to the pose's limit, which completes the pose and leaves no
  // scatter between its samples.
  for (int k = 0; k < BodyModel::SampleLimit(pose); ++k) {
    // The T and A poses also take accelerations; the other two poses are sampled from quaternions
    // alone.
    switch (pose) {
      case kTPose:
        model.AddPose0Samples(frame.quaternions, accelerations);
        break;
      case kAPose:
        model.AddPose1Samples(frame.quaternions, accelerations);
        break;
      case kSPose:
        model.AddPose2Samples(frame.quaternions);
        break;
      default:
        model.AddPose3Samples(frame.quaternions);
        break;
    }
  }
}

// Pose and posture agree here. Tests that need a pose performed wrongly call collect directly with
// the posture of another pose.
void collectPose(BodyModel& model, int pose, double yaw) {
  collect(model, pose, posture(pose, yaw));
}

// Keeps the reports in the order they arrive; entries of both vectors with the same index belong
// to one report.
class RecordingDelegate : public ICalibrationProgressDelegate {
 public:
  void OnCalibrationProgress(int pose, double fraction) override {
    poses.push_back(pose);
    fractions.push_back(fraction);
  }
  std::vector<int> poses;
  std::vector<double> fractions;
};

TEST(BodyModel, StartsUncalibratedFacingForwardWithTheDefaultTable) {
  BodyModel m;
  m.Initialize();
  EXPECT_FALSE(m.IsCalibrated());
  expectVec(m.Forward(), {0, 1, 0}, 0);
  expectVec(m.Left(), {1, 0, 0}, 0);
  expectVec(m.PrimaryDirections()[0], {-0.944f, 0.02f, 0.329f}, 0);
  expectVec(m.SecondaryDirections()[0], {-0.013f, -1.0f, 0.023f}, 0);
  expectVec(m.PrimaryDirections()[18], {-0.987f, 0.016f, 0.158f}, 0);
  expectVec(m.SecondaryDirections()[47], {-0.286f, -0.928f, -0.237f}, 0);
  expectVec(m.PrimaryDirections()[74], {-0.999f, 0.036f, 0.0f}, 0);
  expectVec(m.SecondaryDirections()[95], {-0.933f, -0.361f, 0.0f}, 0);
  // Row 95 is the last with default directions. The rows from 96 on start as zero and get a
  // direction only from a suit type or from samples.
  for (int bone = 96; bone < kBoneCount; ++bone) {
    expectVec(m.PrimaryDirections()[bone], Eigen::Vector3f::Zero(), 0);
    expectVec(m.SecondaryDirections()[bone], Eigen::Vector3f::Zero(), 0);
  }
  expectVec(m.TPoseAccelerations()[100], {0, 0, 1}, 0);
}

// One model goes through the three types in turn, so the zeros after type 2 also show that values
// set by an earlier type do not linger.
TEST(BodyModel, SuitTypeSetsThePropDirections) {
  BodyModel m;
  m.SetSuitType(0);
  expectVec(m.PrimaryDirections()[160], {0, 1, 0}, 0);
  expectVec(m.SecondaryDirections()[166], {1, 0, 0}, 0);
  m.SetSuitType(1);
  expectVec(m.PrimaryDirections()[163], {1, 0, 0}, 0);
  expectVec(m.SecondaryDirections()[163], {0, -1, 0}, 0);
  m.SetSuitType(2);
  expectVec(m.PrimaryDirections()[160], Eigen::Vector3f::Zero(), 0);
  expectVec(m.SecondaryDirections()[166], Eigen::Vector3f::Zero(), 0);
  expectVec(m.PrimaryDirections()[159], Eigen::Vector3f::Zero(), 0);
}

class PoseProgress : public ::testing::TestWithParam<int> {};

TEST_P(PoseProgress, ReachesExactlyOneAtTheLimitAndAtOnceOnARepeat) {
  const int pose = GetParam();
  const int limit = BodyModel::SampleLimit(pose);
  BodyModel m;
  RecordingDelegate d;
  m.SetProgressDelegate(&d);
  collectPose(m, pose, 0);
  // There is one report per added frame. This has to be an ASSERT, since front() and the index
  // limit - 2 below need a filled vector.
  ASSERT_EQ(d.fractions.size(), static_cast<std::size_t>(limit));
  EXPECT_THAT(d.poses, ::testing::Each(pose));
  // The fraction is the sample count over the limit. For the T pose, with a limit of 100, the
  // first report is 0.01, the 99th is still below 1 and the 100th is 1.
  EXPECT_DOUBLE_EQ(d.fractions.front(), 1.0 / limit);
  EXPECT_LT(d.fractions[static_cast<std::size_t>(limit - 2)], 1.0);
  // Compared exactly: a fraction summed up from steps of 1/limit could miss 1 by a rounding error.
  EXPECT_EQ(d.fractions.back(), 1.0);
  EXPECT_TRUE(m.IsPoseComplete(pose));
  // Lists already full: one more frame replaces the oldest sample and reports 1.0 again.
  const PostureFrame frame = posture(pose, 0);
  d.fractions.clear();
  collect(m, pose, frame);
  EXPECT_EQ(d.fractions.front(), 1.0);
  EXPECT_EQ(m.QuaternionSampleCount(pose, 10), limit);
  // The reset empties the sample lists, and the pose loses its completeness with them.
  m.ResetCalibrationSteps();
  EXPECT_EQ(m.QuaternionSampleCount(pose, 10), 0);
  EXPECT_FALSE(m.IsPoseComplete(pose));
}

INSTANTIATE_TEST_SUITE_P(AllPoses, PoseProgress, ::testing::Range(0, kCalibrationPoseCount));

TEST(BodyModel, SamplesAreStoredNormalisedAndOnlyTheNewestAreKept) {
  BodyModel m;
  float q[kBoneCount][4];
  float acc[kBoneCount][3] = {};
  // One frame more than the T pose keeps. Frame k carries k as its x acceleration, so each stored
  // sample tells which frame it came from.
  for (int k = 0; k < 101; ++k) {
    for (int b = 0; b < kBoneCount; ++b) {
      q[b][0] = 2.0f;
      q[b][1] = q[b][2] = q[b][3] = 0.0f;
      vec3(acc[b]) = Eigen::Vector3f{static_cast<float>(k), 0, 1};
    }
    m.AddPose0Samples(q, acc);
  }
  EXPECT_EQ(m.QuaternionSampleCount(kTPose, 5), 100);
  EXPECT_EQ(m.AccelerationSampleCount(kTPose, 5), 100);
  EXPECT_EQ(m.AccelerationSampleCount(kSPose, 5), 0);
  EXPECT_EQ(m.QuaternionSampleAt(kTPose, 5, 0)[0], 1.0f);
  EXPECT_EQ(m.AccelerationSampleAt(kTPose, 5, 0).x(), 1.0f);  // frame 0 dropped
  // Only quaternions are normalised: (2, 0, 0, 0) was stored as (1, 0, 0, 0), while this
  // acceleration keeps its full size.
  EXPECT_EQ(m.AccelerationSampleAt(kTPose, 5, 99).x(), 100.0f);
}

TEST(BodyModel, AcceptsTheParserAccelerationArrays) {
  BodyModel m;
  float q[kBoneCount][4] = {};
  float acc[kBoneCount][3] = {};
  for (int b = 0; b < kBoneCount; ++b) {
    q[b][0] = 1.0f;
    acc[b][0] = 0.25f;
    // The z value is the bone's index, so a sample filed under the wrong bone would show.
    acc[b][2] = static_cast<float>(b);
  }
  m.AddPose0Samples(q, acc);
  m.AddPose1Samples(q, acc);
  EXPECT_EQ(m.AccelerationSampleAt(kTPose, 7, 0).x(), 0.25f);
  EXPECT_EQ(m.AccelerationSampleAt(kAPose, 9, 0).z(), 9.0f);
}

TEST(BodyModel, CollectingASampleClearsTheCalibratedFlag) {
  BodyModel m;
  // Computing without any samples still counts as calibrated; the directions then come from the
  // defaults.
  m.ComputeCalibration();
  EXPECT_TRUE(m.IsCalibrated());
  const PostureFrame frame = posture(kSPose, 0);
  m.AddPose2Samples(frame.quaternions);
  EXPECT_FALSE(m.IsCalibrated());
}

// The poses are collected in the order listed, and each list holds at least a T or an A pose,
// which serves the other poses as reference.
struct ForwardCase {
  const char* name;
  std::vector<int> poses;
};

class ForwardEstimate : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(ForwardEstimate, TurnedActorComesOutFacingItsTrueDirection) {
  // Both signs and an angle beyond 90 degrees are covered, so a mirrored or reversed forward
  // cannot pass.
  for (double yaw : {30.0, -75.0, 160.0}) {
    BodyModel m;
    for (int pose : GetParam().poses) collectPose(m, pose, yaw);
    m.ComputeCalibration();
    ASSERT_TRUE(m.IsCalibrated());
    EXPECT_LT(angleBetween(m.Forward(), forwardOfYaw(yaw)), 1.0) << "yaw " << yaw;
    // Left is forward x down, not normalised.
    const Eigen::Vector3f f = m.Forward();
    // With z pointing down, forward (x, y, 0) gives left (y, -x, 0): the default forward (0, 1, 0)
    // yields (1, 0, 0).
    expectVec(m.Left(), {f.y(), -f.x(), 0}, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Poses, ForwardEstimate,
                         ::testing::Values(ForwardCase{"TAndA", {kTPose, kAPose}},
                                           ForwardCase{"TAndS", {kTPose, kSPose}},
                                           ForwardCase{"AAndS", {kAPose, kSPose}},
                                           ForwardCase{"TAndHeadBend", {kTPose, kHeadBendPose}},
                                           ForwardCase{"AllFour",
                                                       {kTPose, kAPose, kSPose, kHeadBendPose}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BodyModel, TPoseRecoversTheMountingOfArmsAndTrunk) {
  // The T pose alone has no forward estimate: the actor faces the default forward.
  BodyModel m;
  collectPose(m, kTPose, 0);
  m.ComputeCalibration();
  // The bones whose T-pose targets the simulated posture meets exactly.
  for (int bone : {0, 8, 9, 10, 12, 13, 14, 15, 17, 20}) {
    EXPECT_LT(angleBetween(m.PrimaryDirections()[bone], testsupport::mountedPrimary(bone)), 0.05)
        << "bone " << bone;
  }
  for (int bone : {8, 9, 10, 12, 13, 14}) {
    EXPECT_LT(angleBetween(m.SecondaryDirections()[bone], testsupport::mountedSecondary(bone)),
              0.05)
        << "bone " << bone;
  }
  // A still sensor reads gravity: rotated into the world it points down.
  expectVec(m.TPoseAccelerations()[9], {0, 0, 1}, 1e-4f);
}

TEST(BodyModel, APoseAloneGivesTheDirectionsAndKeepsTheDefaultForward) {
  BodyModel m;
  m.SetSuitType(0);
  collectPose(m, kAPose, 0);
  m.ComputeCalibration();
  expectVec(m.Forward(), {0, 1, 0}, 0);
  for (int bone : {1, 8, 40, 120}) {
    // The A-pose estimates, orthogonalised: the primary unchanged.
    expectVec(m.PrimaryDirections()[bone], m.APoseDirections1()[bone]);
  }
  // The prop direction set by the suit type survives the calibration, unlike the rows above, which
  // take the A-pose estimate.
  expectVec(m.PrimaryDirections()[160], {0, 1, 0}, 0);
  EXPECT_LT(angleBetween(m.PrimaryDirections()[9], testsupport::mountedPrimary(9)), 0.05);
}

TEST(BodyModel, TAndABlendThirtySeventyExceptTheFingers) {
  BodyModel m;
  // Facing +y, so that the T-pose directions do not move with the forward estimate.
  collectPose(m, kTPose, 0);
  // The first computation sees the T pose alone, to capture its directions. The T samples stay in
  // their lists, so the second computation works on both poses.
  m.ComputeCalibration();
  const BoneVectors tPrimary = m.PrimaryDirections();
  collectPose(m, kAPose, 0);
  m.ComputeCalibration();
  for (int bone : {1, 3, 7, 11, 16, 100}) {
    // Weights 3 and 7 stand for 0.3 and 0.7; the common factor drops out when the sum is
    // normalised.
    const Eigen::Vector3f blend =
        normalized(3.0f * tPrimary[bone] + 7.0f * m.APoseDirections1()[bone]);
    expectVec(m.PrimaryDirections()[bone], blend, 2e-4f);
  }
  // Finger bones are not blended: they keep the T-pose direction although A-pose samples are
  // present.
  for (int bone : {25, 30, 48, 56, 70, 79}) {
    expectVec(m.PrimaryDirections()[bone], tPrimary[bone], 1e-4f);
  }
}

TEST(BodyModel, ThumbsFollowTheirMountingAngles) {
  BodyModel m;
  collectPose(m, kTPose, 0);
  m.ComputeCalibration();
  // Bones 27 and 28 sit alike, but 28 has zero angles: 27's primary is turned from 28's by the
  // first column of the YZX matrix of (45, 35, -20) degrees, acos(cos 45 cos 35) away.
  const double expected =
      std::acos(std::cos(0.785398163) * std::cos(0.610865238)) * 180.0 / 3.14159265358979;
  // The expected angle is about 54.6 degrees: cos 45 is 0.7071, cos 35 is 0.8192, and their
  // product is 0.5792. The -20 degrees do not enter, as they do not move the first column.
  EXPECT_NEAR(angleBetween(m.PrimaryDirections()[27], m.PrimaryDirections()[28]), expected, 0.05);
  for (int bone : {25, 26, 27, 56, 57, 58}) {
    EXPECT_NEAR(length(m.PrimaryDirections()[bone]), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(m.PrimaryDirections()[bone], m.SecondaryDirections()[bone]), 0.0f, 1e-5f);
  }
}

// Each block has its own model, so no samples carry over. The actor is turned by 30 degrees
// throughout, which keeps a real estimate apart from the default forward. An estimate whose
// vectors cancel has no direction, and dividing it by its zero length would give NaN.
TEST(BodyModel, EstimatesWithoutDirectionFallBackInsteadOfGivingNaN) {
  {
    // The head bend without a reference pose.
    BodyModel m;
    collectPose(m, kHeadBendPose, 30);
    m.ComputeCalibration();
    EXPECT_TRUE(isFiniteVec(m.Forward()));
    expectVec(m.Forward(), {0, 1, 0}, 0);
  }
  {
    // The head bend falls back to the A pose as its reference, as the S pose does.
    BodyModel m;
    collectPose(m, kAPose, 30);
    collectPose(m, kHeadBendPose, 30);
    m.ComputeCalibration();
    EXPECT_LT(angleBetween(m.Forward(), forwardOfYaw(30)), 1.0);
  }
  {
    // An S pose with straight legs sums to zero; the head bend then sets forward by itself.
    BodyModel m;
    collectPose(m, kTPose, 30);
    collect(m, kSPose, posture(kAPose, 30));
    collectPose(m, kHeadBendPose, 30);
    m.ComputeCalibration();
    EXPECT_LT(angleBetween(m.Forward(), forwardOfYaw(30)), 1.0);
  }
  {
    // A head bend that does not bend is left out rather than averaged in.
    BodyModel m;
    collectPose(m, kTPose, 30);
    collectPose(m, kSPose, 30);
    collect(m, kHeadBendPose, posture(kAPose, 30));
    m.ComputeCalibration();
    EXPECT_LT(angleBetween(m.Forward(), forwardOfYaw(30)), 1.0);
  }
}

TEST(BodyModel, RowsWithoutDirectionStayZeroAndEveryOtherRowIsOrthonormal) {
  BodyModel m;
  // Type 2 leaves the prop rows at zero, so the loop can expect zeros in every row from 96 on.
  m.SetSuitType(2);
  collectPose(m, kSPose, 0);  // no reference pose: the reserved rows keep their zeros
  m.ComputeCalibration();
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const Eigen::Vector3f p = m.PrimaryDirections()[bone], s = m.SecondaryDirections()[bone];
    ASSERT_TRUE(isFiniteVec(p) && isFiniteVec(s)) << "bone " << bone;
    if (bone >= 96) {
      expectVec(p, Eigen::Vector3f::Zero(), 0);
      expectVec(s, Eigen::Vector3f::Zero(), 0);
    } else {
      EXPECT_NEAR(length(s), 1.0f, 1e-5f) << "bone " << bone;
      // The primary is normalised first because its length is not checked here. The default of
      // bone 0, for example, is rounded to three decimals and has length 0.9999, further from 1
      // than 1e-5 allows.
      EXPECT_NEAR(dot(normalized(p), s), 0.0f, 1e-5f) << "bone " << bone;
    }
  }
}

TEST(BodyModel, BoneRotationsMapTheTargetsOntoTheSensorDirections) {
  BodyModel m;
  collectPose(m, kTPose, 30);
  collectPose(m, kAPose, 30);
  m.ComputeCalibration();
  const Eigen::Vector3f f = m.Forward(), l = m.Left();
  // The rotation works in double while the directions are float, so the vector is widened for the
  // product and narrowed again.
  auto mapped = [&](int bone, const Eigen::Vector3f& v) {
    const Eigen::Vector3d r = m.BoneRotation(bone) * Eigen::Vector3d(v.x(), v.y(), v.z());
    return Eigen::Vector3f{static_cast<float>(r.x()), static_cast<float>(r.y()),
                           static_cast<float>(r.z())};
  };
  // BoneRotation takes a direction in the actor's world to the sensor's own axes. The hips'
  // primary stands for down and their secondary for left; bones 8 and 12 below mirror each other,
  // with right and left as primary. Since the actor is turned, the targets have to follow the
  // estimated forward and left, not fixed axes.
  expectVec(mapped(0, {0, 0, 1}), m.PrimaryDirections()[0], 1e-5f);
  expectVec(mapped(0, l), m.SecondaryDirections()[0], 1e-5f);
  expectVec(mapped(3, f), m.PrimaryDirections()[3], 1e-5f);
  expectVec(mapped(8, -l), m.PrimaryDirections()[8], 1e-5f);
  expectVec(mapped(8, -f), m.SecondaryDirections()[8], 1e-5f);
  expectVec(mapped(12, l), m.PrimaryDirections()[12], 1e-5f);
}

TEST(BodyModel, RotateModelTiltsTheLegsOnlyWhileCalibrated) {
  BodyModel m;
  EXPECT_FALSE(m.RotateModel(10, 0));
  // Starting from -1 shows that the getter writes both values, and the zeros that the refused call
  // above stored nothing.
  double pitch = -1, roll = -1;
  m.GetPitchAndRoll(&pitch, &roll);
  EXPECT_EQ(pitch, 0.0);
  EXPECT_EQ(roll, 0.0);

  collectPose(m, kTPose, 30);
  collectPose(m, kAPose, 30);
  m.ComputeCalibration();
  const BoneVectors before = m.PrimaryDirections();
  // A rotation by zero is accepted and leaves the calibrated directions where they were.
  ASSERT_TRUE(m.RotateModel(0, 0));
  for (int bone : {1, 2, 4, 5}) expectVec(m.PrimaryDirections()[bone], before[bone], 1e-5f);
  ASSERT_TRUE(m.RotateModel(10, -5));
  m.GetPitchAndRoll(&pitch, &roll);
  EXPECT_EQ(pitch, 10.0);
  EXPECT_EQ(roll, -5.0);
  // The tilt is that of a unit vector pushed sideways by both angles in radians, 0.1745 and
  // 0.0873: atan(0.1951) is about 11.04 degrees. Combining the angles directly would give 11.18,
  // which the tolerance of 0.05 tells apart.
  const double expected =
      std::atan(std::hypot(10 * 0.0174532925, 5 * 0.0174532925)) * 180.0 / 3.14159265358979;
  for (int bone : {1, 2, 4, 5}) {
    EXPECT_NEAR(angleBetween(m.PrimaryDirections()[bone], before[bone]), expected, 0.05);
  }
  // Only the four leg bones are tilted; the hips and the foot must stay exactly as calibrated.
  expectVec(m.PrimaryDirections()[0], before[0], 0);
  expectVec(m.PrimaryDirections()[3], before[3], 0);
}

TEST(BodyModel, SetCalibrationRebuildsAndCountsAsCalibrated) {
  BodyModel source;
  // A yaw of 45 degrees moves forward away from its default, so a model that ignored the given
  // calibration would fail.
  collectPose(source, kTPose, 45);
  collectPose(source, kAPose, 45);
  source.ComputeCalibration();
  const BodyCalibration c = source.Calibration();

  BodyModel m;
  m.SetCalibration(c);
  EXPECT_TRUE(m.IsCalibrated());
  expectVec(m.Forward(), source.Forward(), 0);
  expectVec(m.Left(), source.Left(), 0);
  for (int bone : {0, 9, 55, 166}) {
    expectVec(m.PrimaryDirections()[bone], source.PrimaryDirections()[bone], 0);
    expectVec(m.TPoseAccelerations()[bone], source.TPoseAccelerations()[bone], 0);
    // Vectors must arrive unchanged, whereas the rotations need to agree only within a relative
    // 1e-9.
    EXPECT_TRUE(m.BoneRotation(bone).isApprox(source.BoneRotation(bone), 1e-9));
  }
}

TEST(BodyModel, SettingCalibrationWhileSamplesArriveKeepsTheModelWhole) {
  BodyModel m;
  const BodyCalibration c = m.Calibration();
  std::atomic<bool> stop{false};
  // The writer sets the calibration over and over while this thread samples and computes. No
  // ASSERT may stand between here and the join: it would return early, and destroying a thread
  // that is still joinable ends the program.
  std::thread writer([&] {
    while (!stop) m.SetCalibration(c);
  });
  const PostureFrame t = posture(kTPose, 10);
  for (int round = 0; round < 3; ++round) {
    collect(m, kTPose, t);
    m.ComputeCalibration();
  }
  // The flag has to be set before the join, which would otherwise wait forever.
  stop = true;
  writer.join();
  // Read only after the join, when nothing writes any more. Whichever calibration came last may
  // stand; what counts is that no row holds a NaN or an infinity.
  for (int bone = 0; bone < kBoneCount; ++bone) {
    ASSERT_TRUE(isFiniteVec(m.PrimaryDirections()[bone]));
    ASSERT_TRUE(isFiniteVec(m.SecondaryDirections()[bone]));
  }
}

}  // namespace
}  // namespace ck
