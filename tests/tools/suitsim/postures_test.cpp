// The calibration postures, checked against what the body model learns from them.
#include <gtest/gtest.h>

#include <cmath>

#include "ck/solving/body_model.h"
#include "suitsim_fixture.h"

namespace {

using namespace suitsimtest;
using Eigen::Vector3d;

const double kHeading = 30.0;  // turned, so that no estimate passes by keeping its default

const suitsim::Recording& turnedRun() {
  static const suitsim::Recording rec = [] {
    suitsim::Options options = shortRun(0.5);
    options.headingDeg = kHeading;
    return suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  }();
  return rec;
}

// Hands a posture's hold to the body model one frame at a time, as the avatar does while it
// calibrates that pose: exactly the pose's sample limit, from the first sample after the margin.
void feed(ck::BodyModel& model, const suitsim::Recording& rec, suitsim::Posture posture) {
  const suitsim::Segment* hold = rec.hold(posture);
  ASSERT_NE(hold, nullptr);
  const int limit = suitsim::postureSampleLimit(posture);
  const int margin = (hold->sampleCount - limit) / 2;
  ASSERT_EQ(ck::BodyModel::SampleLimit(static_cast<int>(posture)), limit);
  for (int k = hold->firstSample + margin; k < hold->firstSample + margin + limit; ++k) {
    float q[ck::kBoneCount][4] = {};
    float acc[ck::kBoneCount][3] = {};
    for (int b = 0; b < ck::kBoneCount; ++b) q[b][0] = 1;
    for (size_t i = 0; i < rec.sensors.size(); ++i) {
      const suitsim::SensorSample& s = rec.sample(k, static_cast<int>(i));
      const int bone = rec.sensors[i].bone;
      for (int c = 0; c < 4; ++c) q[bone][c] = s.orientation[static_cast<size_t>(c)];
      for (int c = 0; c < 3; ++c) acc[bone][c] = s.acceleration[static_cast<size_t>(c)];
    }
    switch (posture) {
      case suitsim::Posture::TPose:
        model.AddPose0Samples(q, acc);
        break;
      case suitsim::Posture::APose:
        model.AddPose1Samples(q, acc);
        break;
      case suitsim::Posture::SPose:
        model.AddPose2Samples(q);
        break;
      case suitsim::Posture::HeadBend:
        model.AddPose3Samples(q);
        break;
    }
  }
  EXPECT_TRUE(model.IsPoseComplete(static_cast<int>(posture)));
}

struct EstimateCase {
  const char* name;
  std::vector<suitsim::Posture> postures;
};
void PrintTo(const EstimateCase& c, std::ostream* os) { *os << c.name; }

class SuitSimPostureEstimate : public ::testing::TestWithParam<EstimateCase> {};

// Each of the body model's forward estimates (arms from the T and A poses, legs from the S pose,
// head against the upper back) finds the way the simulated body faces.
TEST_P(SuitSimPostureEstimate, BodyModelFindsTheBodysFacing) {
  const suitsim::Recording& rec = turnedRun();
  ck::BodyModel model;
  for (suitsim::Posture p : GetParam().postures) feed(model, rec, p);
  model.ComputeCalibration();
  const int k = rec.hold(suitsim::Posture::TPose)->firstSample;
  const Vector3d truth = vec(rec.truth[static_cast<size_t>(k)].forward);
  const double h = kHeading * M_PI / 180;
  ASSERT_LT((truth - Vector3d(-std::sin(h), std::cos(h), 0)).norm(), 1e-6);
  const Eigen::Vector3f f = model.Forward();
  EXPECT_LT((Vector3d(f.x(), f.y(), f.z()) - truth).norm(), 0.03)
      << f.x() << ' ' << f.y() << ' ' << f.z();
}

INSTANTIATE_TEST_SUITE_P(
    Estimates, SuitSimPostureEstimate,
    ::testing::Values(EstimateCase{"Arms", {suitsim::Posture::TPose, suitsim::Posture::APose}},
                      EstimateCase{"Legs", {suitsim::Posture::TPose, suitsim::Posture::SPose}},
                      EstimateCase{"LegsAgainstAPose",
                                   {suitsim::Posture::APose, suitsim::Posture::SPose}},
                      EstimateCase{"Head", {suitsim::Posture::TPose, suitsim::Posture::HeadBend}},
                      EstimateCase{"All",
                                   {suitsim::Posture::TPose, suitsim::Posture::APose,
                                    suitsim::Posture::SPose, suitsim::Posture::HeadBend}}),
    [](const ::testing::TestParamInfo<EstimateCase>& info) { return info.param.name; });

Vector3d position(const suitsim::SampleTruth& t, int bone) {
  return vec(t.bones[static_cast<size_t>(bone)].position);
}

// What each posture shows, in the solver frame (z down) without a turn: T pose arms straight out
// to the sides at shoulder height, A pose arms hanging, S pose knees bent forward with the feet
// flat, head bend with the head tipped forward. Both feet stand on the ground in all of them.
TEST(SuitSimPostures, EachPostureShowsWhatCalibrationReads) {
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), shortRun(0.5));
  const auto at = [&](suitsim::Posture p) -> const suitsim::SampleTruth& {
    return rec.truth[static_cast<size_t>(rec.hold(p)->firstSample + 10)];
  };
  const suitsim::SampleTruth& t = at(suitsim::Posture::TPose);
  for (int side : {-1, 1}) {
    const int arm = side < 0 ? ck::kRightArm : ck::kLeftArm;
    const int hand = side < 0 ? ck::kRightHand : ck::kLeftHand;
    const Vector3d reach = position(t, hand) - position(t, arm);
    EXPECT_GT(side * reach.x(), 0.4);
    EXPECT_NEAR(reach.z(), 0, 0.01);
    const suitsim::SampleTruth& a = at(suitsim::Posture::APose);
    const Vector3d hang = position(a, hand) - position(a, arm);
    EXPECT_GT(hang.z(), 0.4);  // down
    EXPECT_NEAR(hang.x(), 0, 0.01);
  }
  const suitsim::SampleTruth& s = at(suitsim::Posture::SPose);
  for (int leg : {ck::kRightUpLeg, ck::kLeftUpLeg}) {
    const Vector3d thigh = position(s, leg + 1) - position(s, leg);
    const Vector3d shin = position(s, leg + 2) - position(s, leg + 1);
    EXPECT_GT(thigh.y(), 0.2);  // knee forward
    EXPECT_LT(shin.y(), -0.2);  // ankle back under the hip
  }
  EXPECT_GT(position(s, ck::kHips).z(), position(t, ck::kHips).z() + 0.2);  // hips lower
  const suitsim::SampleTruth& h = at(suitsim::Posture::HeadBend);
  EXPECT_GT(position(h, ck::kHead).y(), position(t, ck::kHead).y() + 0.03);
  for (suitsim::Posture p : {suitsim::Posture::TPose, suitsim::Posture::APose,
                             suitsim::Posture::SPose, suitsim::Posture::HeadBend}) {
    // The ankles stand a heel height above the ground, which lies hipHeight deep.
    for (int foot : {ck::kRightFoot, ck::kLeftFoot}) {
      const double clearance = rec.hipHeight - position(at(p), foot).z();
      EXPECT_GT(clearance, 0.0) << suitsim::postureName(p);
      EXPECT_LT(clearance, 0.12) << suitsim::postureName(p);
    }
    EXPECT_TRUE(at(p).leftFootContact && at(p).rightFootContact) << suitsim::postureName(p);
  }
  // The T pose stands the hips at the avatar's hip height.
  EXPECT_NEAR(position(t, ck::kHips).z(), 0.0, 1e-5);
}

// Each hold lasts the pose's sample limit and a margin on either side, in samples at any rate.
TEST(SuitSimPostures, HoldsLastTheSamplesCalibrationNeeds) {
  suitsim::Options options = shortRun(0.2);
  options.rate = 60;
  options.holdMarginSamples = 10;
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  for (suitsim::Posture p : options.postures) {
    const suitsim::Segment* hold = rec.hold(p);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->sampleCount, suitsim::postureSampleLimit(p) + 20);
  }
  int next = 0;
  for (const suitsim::Segment& s : rec.segments) {
    EXPECT_EQ(s.firstSample, next);
    next += s.sampleCount;
  }
  EXPECT_EQ(next, rec.sampleCount());
}

}  // namespace
