// Recorded human motion through the simulated suit into CkLib: calibrated in all four postures,
// solved, and scored against the motion it came from. The limits sit a little above the figures
// measured when they were set (docs/cklib.md, "The demonstration and the accuracy on recorded
// motion"), so that a regression fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "CkLib.h"
#include "e2e/scenario.h"
#include "e2e/scores.h"
#include "e2e/session.h"
#include "support/ck_fixture.h"

namespace {

struct Limits {
  double sensorMedianDeg, sensorP95Deg;  // bones with a sensor, the legs aside
  double legMedianDeg, legP95Deg;        // thighs and shins: the T pose assumes them tilted
  double blendMedianDeg, blendP95Deg;    // Neck, Spine1, Spine: blended, no sensor of their own
  double rootMedianCm, rootP95Cm;
  double heightMedianCm;
  double contactPrecision, contactRecall;  // at least
};

struct Case {
  const char* clip;
  bool noisy;
  Limits limits;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.clip << (c.noisy ? " with noise" : "");
}

constexpr int kSensorBones[] = {
    ck::kHips,         ck::kRightFoot, ck::kLeftFoot,     ck::kRightShoulder, ck::kRightArm,
    ck::kRightForeArm, ck::kRightHand, ck::kLeftShoulder, ck::kLeftArm,       ck::kLeftForeArm,
    ck::kLeftHand,     ck::kHead,      ck::kSpine2};
constexpr int kLegBones[] = {ck::kRightUpLeg, ck::kRightLeg, ck::kLeftUpLeg, ck::kLeftLeg};
constexpr int kBlendedBones[] = {ck::kNeck, ck::kSpine1, ck::kSpine};

class Scorecard : public CkLibTest, public ::testing::WithParamInterface<Case> {
 protected:
  template <size_t N>
  void ExpectSegments(const e2e::Scores& s, const int (&bones)[N], double median, double p95) {
    for (int bone : bones) {
      const e2e::SegmentError* e = s.segment(bone);
      ASSERT_NE(e, nullptr) << ck::standardBoneName(bone);
      EXPECT_LT(e->medianDeg, median) << ck::standardBoneName(bone);
      EXPECT_LT(e->p95Deg, p95) << ck::standardBoneName(bone);
    }
  }
};

TEST_P(Scorecard, SolvedMotionFollowsTheClip) {
  const Case& c = GetParam();
  const suitsim::Recording rec =
      suitsim::simulate(suitsim::clipPath(c.clip), e2e::scenarioOptions(c.noisy));
  const e2e::SessionResult session = e2e::runSession(rec);
  ASSERT_EQ(session.error, "");
  ASSERT_EQ(session.posturesCalibrated, 4);
  // Orientations as a player sees them: the BVH data frames' channels through the hierarchy.
  const e2e::Scores s = e2e::score(rec, session, e2e::RotationSource::kBvh);
  std::cout << c << "\n" << e2e::formatScores(s);
  // The same from the solver's quaternions and the calibration, turned as the BVH converter
  // turns them: the BVH output loses nothing on its way.
  const e2e::Scores solver = e2e::score(rec, session, e2e::RotationSource::kSolver);
  ASSERT_EQ(solver.segments.size(), s.segments.size());
  for (size_t i = 0; i < s.segments.size(); ++i) {
    EXPECT_NEAR(s.segments[i].medianDeg, solver.segments[i].medianDeg, 0.2)
        << ck::standardBoneName(s.segments[i].bone);
    EXPECT_NEAR(s.segments[i].p95Deg, solver.segments[i].p95Deg, 0.2)
        << ck::standardBoneName(s.segments[i].bone);
  }
  // Every sample of the clip is solved once.
  EXPECT_EQ(s.frames, e2e::clipSegment(rec).sampleCount);

  const Limits& l = c.limits;
  ExpectSegments(s, kSensorBones, l.sensorMedianDeg, l.sensorP95Deg);
  ExpectSegments(s, kLegBones, l.legMedianDeg, l.legP95Deg);
  ExpectSegments(s, kBlendedBones, l.blendMedianDeg, l.blendP95Deg);
  EXPECT_LT(s.rootMedianCm, l.rootMedianCm);
  EXPECT_LT(s.rootP95Cm, l.rootP95Cm);
  EXPECT_LT(s.heightMedianCm, l.heightMedianCm);
  EXPECT_GT(s.contactPrecision, l.contactPrecision);
  EXPECT_GT(s.contactRecall, l.contactRecall);
}

// The Neck, Spine1 and Spine have no sensor: the library blends them from the hips, the upper back
// and the head with fixed weights, which a real spine does not follow (the same blend of the true
// hips, upper back and head gives the same errors). The Neck's frame is built from two blends that
// are not orthogonal, which adds up to 10 degrees when the head bends far (01_03, climbing).
// 01_01: forward jumps, a turn, jumps back. 01_03: walks and climbs onto playground equipment
// (up to 0.9 m above the floor), where the solver, which assumes one flat floor, keeps the feet
// in contact and the hips at standing height: its contacts there are not ground contacts.
INSTANTIATE_TEST_SUITE_P(
    Clips, Scorecard,
    ::testing::Values(
        Case{"01_01.bvh", false, {0.3, 0.5, 2.8, 3.0, 13, 22, 80, 120, 4.0, 0.90, 0.89}},
        Case{"01_03.bvh", false, {0.3, 0.5, 2.8, 3.0, 14, 40, 65, 120, 4.0, 0.38, 0.88}},
        Case{"01_01.bvh", true, {1.2, 2.0, 3.0, 4.0, 13, 22, 80, 120, 4.0, 0.90, 0.89}},
        Case{"01_03.bvh", true, {1.2, 2.0, 3.0, 4.0, 14, 40, 65, 120, 4.0, 0.38, 0.88}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name =
          std::string(info.param.clip).substr(0, 5) + (info.param.noisy ? "_noisy" : "_clean");
      return name;
    });

}  // namespace
