#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "ck/solving/kalman_params.h"
#include "support/solver_rig.h"

namespace ck {
namespace {

using testsupport::InputFrame;
using testsupport::SolverRig;

TEST(KalmanstepsContacts, FootRuleWithDefaultThresholds) {
  SolverRig rig;
  const Kalmansteps& k = rig.solver();
  struct Case {
    double depth, acc, speed;
    int contact;
  } cases[] = {
      {-0.03, 0.0, 0.0, 1},                         // 3 cm above the plane, still
      {-0.05, 0.0, 0.0, 0},                         // 5 cm above
      {0.0125, 0.0, 0.0, 1},                        // deeper than tol3 always counts
      {0.0125, 2.0, 3.0, 1}, {-0.01, 0.0, 0.5, 0},  // faster than vtol above the plane
      {-0.01, 0.5, 0.0, 0},                         // shaken
      {0.011, 0.0, 0.5, 0},                         // moving, not yet deeper than tol3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(k.IsFootContact(c.depth, c.acc, c.speed), c.contact)
        << c.depth << " " << c.acc << " " << c.speed;
  }
}

TEST(KalmanstepsContacts, ClimbContactIgnoresDepth) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  k.EnableClimbContact(1);
  EXPECT_EQ(k.IsFootContact(-1.0, 0.1, 0.1), 1);
  EXPECT_EQ(k.IsFootContact(0.5, 0.1, 0.5), 0);
  k.ResetClimbContact();
  EXPECT_EQ(k.GetKalmanParams()->tol1, 0.0f);
  EXPECT_EQ(k.GetKalmanParams()->tol3, 0.0f);
  k.EnableClimbContact(0);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol1, -0.04f);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol2, -0.02f);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol3, 0.012f);
}

TEST(KalmanstepsContacts, ClimbingThresholdsFollowTheDeeperFoot) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  k.EnableClimbContact(1);
  rig.Solve(still);
  const double m =
      std::max(k.LeftFoot().ContactPointNow().z(), k.RightFoot().ContactPointNow().z());
  // The thresholds are set from the feet before the contact step moves them, each the saved
  // threshold below the deeper contact point.
  const KalmanParams& p = *k.GetKalmanParams();
  EXPECT_NEAR(p.tol1, m + 0.04, 0.05);
  EXPECT_NE(p.tol1, -0.04f);
  EXPECT_NEAR(p.tol1 - p.tol3, 0.012 + 0.04, 1e-6);
  EXPECT_NEAR(p.tol1 - p.tol2, -0.02 + 0.04, 1e-6);
}

TEST(KalmanstepsContacts, StepConstraintLevels) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  struct Case {
    double level;
    float tol1, tol2, tol3, tol;
  } cases[] = {{0, -0.02f, -0.01f, 0.03f, 0.2f},
               {0.5, -0.04f, -0.02f, 0.02f, 0.4f},
               {1, -0.06f, -0.03f, 0.01f, 0.6f}};
  for (const Case& c : cases) {
    k.SetStepConstraint(c.level);
    const KalmanParams& p = *k.GetKalmanParams();
    EXPECT_FLOAT_EQ(p.tol1, c.tol1);
    EXPECT_FLOAT_EQ(p.tol2, c.tol2);
    EXPECT_FLOAT_EQ(p.tol3, c.tol3);
    EXPECT_FLOAT_EQ(p.atol, c.tol);
    EXPECT_FLOAT_EQ(p.vtol, c.tol);
  }
  // Climb contact restores what the step constraint set last.
  k.SetStepConstraint(1);
  k.EnableClimbContact(1);
  k.ResetClimbContact();
  k.EnableClimbContact(0);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol1, -0.06f);
}

TEST(KalmanstepsContacts, OverridesWinAndAreMarkedAsEdited) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  for (int i = 0; i < 20; ++i) rig.Solve(still);
  ASSERT_EQ(k.PrevFrameContactState(kRightFoot), 1);
  EXPECT_FALSE(k.SetNextFrameContactState(5, 1));
  EXPECT_EQ(k.PrevFrameContactState(5), -1);
  EXPECT_TRUE(k.SetNextFrameContactState(kRightFoot, 0));
  EXPECT_TRUE(k.SetNextFrameContactState(kRightHand, 1));
  rig.Solve(still);
  const CalculatedFrame& f = k.Frame();
  EXPECT_EQ(f.contactFlags, (1u << kLeftFoot) | (1u << kRightHand));
  EXPECT_EQ(f.editedContacts, (1u << kRightFoot) | (1u << kRightHand));
  EXPECT_EQ(k.PrevFrameContactState(kRightFoot), 0);
  // The override lasts one frame.
  rig.Solve(still);
  EXPECT_EQ(k.Frame().editedContacts, 0u);
  EXPECT_EQ(k.PrevFrameContactState(kRightFoot), 1);
  EXPECT_EQ(k.PrevFrameContactState(kRightHand), 0);
}

TEST(KalmanstepsContacts, ReplayedRecordingDictatesTheContacts) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  for (int i = 0; i < 20; ++i) rig.Solve(still);
  CalculatedFrame stored;
  stored.contactFlags = 1u << kLeftHand;  // nothing on the feet, unedited
  stored.editedContacts = 0;
  k.ApplyContactEdits(&stored);
  k.SetContactReplay(true);
  rig.Solve(still);
  EXPECT_EQ(k.Frame().contactFlags, 1u << kLeftHand);
  EXPECT_EQ(k.PrevFrameContactState(kRightFoot), 0);
  // While a range is re-solved, detection fills the unedited entries again.
  k.ApplyContactEdits(&stored);
  k.SetResolving(true);
  rig.Solve(still);
  EXPECT_EQ(k.PrevFrameContactState(kRightFoot), 1);
  EXPECT_EQ(k.PrevFrameContactState(kLeftHand), 0);
}

TEST(KalmanstepsContacts, NoForcedContactInFreeFall) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame falling;
  falling.AccelerateAll({0, 0, -1});
  k.SetSensorFrame(falling.quats, falling.acc, falling.rates);
  KalmanParams p = *k.GetKalmanParams();
  p.feetContacts = 0;  // no foot is detected: only the forced contact could set one
  k.SetKalmanParams(p);
  k.DetectFootContacts();
  k.ForceContactByCentreOfMass();
  for (int i = 0; i < kContactCount; ++i) EXPECT_EQ(k.Contacts()[i].contact, 0);
  // Supported (reading 1 g) with no detected contact: the deepest enabled part is forced.
  InputFrame still;
  k.SetSensorFrame(still.quats, still.acc, still.rates);
  k.ForceContactByCentreOfMass();
  // Every candidate is switched off, so the first in order, the hips, takes it.
  EXPECT_EQ(k.Contacts()[0].contact, 1);
}

TEST(KalmanstepsContacts, LowestEnabledPartIsTheForcedContact) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  rig.Solve(still);
  KalmanParams p = *k.GetKalmanParams();
  p.handContacts = 1;
  p.feetContacts = 1;
  k.SetKalmanParams(p);
  // Hands far below everything else: a hand is the lowest candidate.
  Eigen::VectorXd s = Eigen::Map<const Eigen::VectorXd>(k.State(), kStateSize);
  s[6 * kLeftHand + 2] = 5.0;
  k.UpdateXt(s);
  rig.Solve(still);
  EXPECT_EQ(k.LowestContactCandidate(), 4);
  p.handContacts = 0;
  k.SetKalmanParams(p);
  EXPECT_TRUE(k.LowestContactCandidate() == 1 || k.LowestContactCandidate() == 2);
}

TEST(KalmanstepsContacts, OneFootPullsTheRestOfTheBodyByItsError) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  for (int i = 0; i < 30; ++i) rig.Solve(still);
  // Set up a drift of the right foot: move its anchor point by lowering the whole state.
  Eigen::VectorXd s = Eigen::Map<const Eigen::VectorXd>(k.State(), kStateSize);
  k.SetNextFrameContactState(kRightFoot, 1);
  k.SetNextFrameContactState(kLeftFoot, 0);
  k.ApplyContactOverrides(k.Overrides());
  k.MutableWorkState() = s;
  for (int seg = 0; seg < kSegmentCount; ++seg) k.MutableWorkState()[6 * seg] += 0.01;
  k.PlaceFeet(k.WorkState());
  const Eigen::Vector3f drift = k.RightFoot().ContactPointDrift();
  const double depth = k.RightFoot().ContactPointNow().z();
  const Eigen::VectorXd before = k.MutableWorkState();
  k.CorrectByFootContacts();
  const Eigen::VectorXd& after = k.MutableWorkState();
  const KalmanParams& p = *k.GetKalmanParams();
  EXPECT_NEAR(drift.x(), 0.01, 1e-6);
  for (int seg : {0, 6, 14}) {
    EXPECT_NEAR(before[6 * seg] - after[6 * seg], p.KBodyX * drift.x(), 1e-6) << seg;
    EXPECT_NEAR(before[6 * seg + 2] - after[6 * seg + 2], p.KBodyX * depth, 1e-6) << seg;
    EXPECT_NEAR(k.DisplacementCorrection(seg).x(), p.KBodyX * drift.x(), 1e-6);
  }
  EXPECT_NEAR(before[18] - after[18], p.kFeetX * drift.x(), 1e-6);
  EXPECT_NEAR(before[20] - after[20], p.kFeetX * p.kFeetZ * depth, 1e-6);
}

TEST(KalmanstepsContacts, AHandDoesNotMoveTheBodyWhileAFootTouches) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  for (int i = 0; i < 30; ++i) rig.Solve(still);
  KalmanParams p = *k.GetKalmanParams();
  p.handContacts = 1;
  k.SetKalmanParams(p);
  k.SetNextFrameContactState(kRightHand, 1);
  k.SetNextFrameContactState(kRightFoot, 1);
  k.ApplyContactOverrides(k.Overrides());
  const Eigen::VectorXd before = k.MutableWorkState();
  k.CorrectByHandContacts();
  const Eigen::VectorXd& after = k.MutableWorkState();
  for (int seg = 0; seg < kSegmentCount; ++seg) {
    if (seg == kRightHand) continue;
    EXPECT_EQ(before.segment<6>(6 * seg), after.segment<6>(6 * seg)) << seg;
  }
  EXPECT_NE(before.segment<3>(6 * kRightHand), after.segment<3>(6 * kRightHand));
}

TEST(KalmanstepsContacts, FootLockPutsTheSolePointOnTheTarget) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  for (int i = 0; i < 10; ++i) rig.Solve(still);
  const Eigen::VectorXd state = Eigen::Map<const Eigen::VectorXd>(k.State(), kStateSize);
  const Eigen::Vector3f target{0.3f, 0.2f, 0.001f};
  k.LockFootAt(kLeftFoot, 7, target);
  const Eigen::Vector3f p = k.LeftFoot().PointsNow()[7];
  EXPECT_NEAR(p.x(), target.x(), 1e-5);
  EXPECT_NEAR(p.y(), target.y(), 1e-5);
  EXPECT_NEAR(p.z(), target.z(), 1e-5);
  EXPECT_EQ(Eigen::Map<const Eigen::VectorXd>(k.State(), kStateSize), state);
  // The published joints follow the lock.
  const Eigen::Vector3f ankle = k.LeftFoot().AnkleForPointAt(k.Quaternions()[kLeftFoot], 7, target);
  EXPECT_NEAR(k.JointStarts()[kLeftFoot + 2][0], ankle.x(), 1e-5);
  // Other bones are ignored.
  const Eigen::VectorXd work = k.MutableWorkState();
  k.LockFootAt(kRightHand, 2, target);
  EXPECT_EQ(k.MutableWorkState(), work);
}

TEST(KalmanstepsContacts, FootContactPointQuery) {
  SolverRig rig;
  InputFrame still;
  rig.Solve(still);
  int index = -7;
  Eigen::Vector3f point{9, 9, 9};
  rig.solver().GetFootContactPoint(kRightHand, &index, &point);
  EXPECT_EQ(index, -7);
  EXPECT_EQ(point.x(), 9);
  rig.solver().GetFootContactPoint(kRightFoot, &index, &point);
  EXPECT_EQ(index, rig.solver().RightFoot().ContactPoint());
  EXPECT_EQ(point.z(), rig.solver().RightFoot().ContactPointNow().z());
}

}  // namespace
}  // namespace ck

namespace ck {
namespace {

TEST(KalmanstepsContacts, ReplayAfterAClearKeepsEveryBoneInItsPlace) {
  testsupport::SolverRig rig;
  Kalmansteps& k = rig.solver();
  testsupport::InputFrame still;
  for (int i = 0; i < 10; ++i) rig.Solve(still);
  k.ClearIntegralState();  // the override table is all zeros, bone fields included
  k.SetContactReplay(true);
  k.Overrides().entries[2].state = 1;  // the left foot's entry
  rig.Solve(still);
  EXPECT_EQ(k.Frame().contactFlags, 1u << kLeftFoot);
  EXPECT_EQ(k.PrevFrameContactState(kLeftFoot), 1);
  EXPECT_EQ(k.PrevFrameContactState(kHips), 0);
}

}  // namespace
}  // namespace ck

namespace ck {
namespace {

// Contacts forced through the override table, as contact editing does.
void forceContacts(Kalmansteps& k, std::initializer_list<std::pair<int, int>> states) {
  for (auto [bone, state] : states) k.SetNextFrameContactState(bone, state);
  k.ApplyContactOverrides(k.Overrides());
}

TEST(KalmanstepsContacts, AHandAloneCarriesTheBody) {
  testsupport::SolverRig rig;
  Kalmansteps& k = rig.solver();
  testsupport::InputFrame still;
  for (int i = 0; i < 20; ++i) rig.Solve(still);
  KalmanParams p = *k.GetKalmanParams();
  p.handContacts = 1;
  k.SetKalmanParams(p);
  forceContacts(k, {{kRightHand, 1}, {kRightFoot, 0}, {kLeftFoot, 0}, {kHips, 0}, {kLeftHand, 0}});
  k.MutableWorkState()[6 * kRightHand] += 0.02;  // the hand slid 2 cm since the last frame
  const Eigen::VectorXd before = k.MutableWorkState();
  const double depthError = before[6 * kRightHand + 2] - k.HandSupportDepth();
  k.CorrectByHandContacts();
  const Eigen::VectorXd& after = k.MutableWorkState();
  const double kx = p.KBodyX, kf = p.kFeetX;
  for (int s : {0, 3, 14}) {
    EXPECT_NEAR(before[6 * s] - after[6 * s], kx * 0.02, 1e-9) << s;
    EXPECT_NEAR(before[6 * s + 2] - after[6 * s + 2], kx * depthError, 1e-9) << s;
  }
  EXPECT_NEAR(before[6 * kRightHand] - after[6 * kRightHand], kf * 0.02, 1e-9);
  EXPECT_NEAR(k.DisplacementCorrection(kRightHand).z(), kf * depthError, 1e-6);
}

TEST(KalmanstepsContacts, HipsOnTheGroundCarryTheBodyOnlyWithoutFeet) {
  testsupport::SolverRig rig;
  Kalmansteps& k = rig.solver();
  testsupport::InputFrame still;
  for (int i = 0; i < 20; ++i) rig.Solve(still);
  KalmanParams p = *k.GetKalmanParams();
  p.hipContact = 1;
  k.SetKalmanParams(p);
  // Sitting: the hips lie hipContactHeight above the ground.
  forceContacts(k, {{kHips, 1}, {kRightFoot, 1}});
  const Eigen::VectorXd before = k.MutableWorkState();
  k.CorrectByHipContact();
  EXPECT_EQ(k.MutableWorkState().segment<6>(6 * kSpine), before.segment<6>(6 * kSpine));
  EXPECT_NE(k.MutableWorkState()[2], before[2]);
  forceContacts(k, {{kHips, 1}, {kRightFoot, 0}, {kLeftFoot, 0}});
  const Eigen::VectorXd again = k.MutableWorkState();
  const double depthError =
      again[2] - (static_cast<double>(k.Lengths().hipHeight) + p.tcrrr - p.hipContactHeight);
  k.CorrectByHipContact();
  EXPECT_NEAR(again[6 * kSpine + 2] - k.MutableWorkState()[6 * kSpine + 2], p.KBodyX * depthError,
              1e-9);
}

}  // namespace
}  // namespace ck
