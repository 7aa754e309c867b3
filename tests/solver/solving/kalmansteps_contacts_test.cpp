#include <gtest/gtest.h>

#include <cmath>

#include "ck/solving/kalman_params.h"
#include "support/solver_rig.h"

namespace ck {
namespace {

using testsupport::InputFrame;
using testsupport::SolverRig;

TEST(KalmanstepsContacts, ClimbContactZeroesAndRestoresTheThresholds) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  k.Contacts().EnableClimbContact(1);
  k.Contacts().ResetClimbContact();
  EXPECT_EQ(k.GetKalmanParams()->tol1, 0.0f);
  EXPECT_EQ(k.GetKalmanParams()->tol3, 0.0f);
  k.Contacts().EnableClimbContact(0);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol1, -0.04f);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol2, -0.02f);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol3, 0.012f);
}

TEST(KalmanstepsContacts, ClimbingThresholdsFollowTheDeeperFoot) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  k.Contacts().EnableClimbContact(1);
  rig.Solve(still);
  int index = 0;
  Eigen::Vector3f left, right;
  k.GetFootContactPoint(kLeftFoot, &index, &left);
  k.GetFootContactPoint(kRightFoot, &index, &right);
  const double m = std::max(left.z(), right.z());
  // The thresholds are set from the feet before the contact step moves them, each the saved
  // threshold below the deeper contact point.
  const KalmanParams& p = *k.GetKalmanParams();
  EXPECT_NEAR(p.tol1, m + 0.04, 0.05);
  EXPECT_NE(p.tol1, -0.04f);
  EXPECT_NEAR(p.tol1 - p.tol3, 0.012 + 0.04, 1e-6);
  EXPECT_NEAR(p.tol1 - p.tol2, -0.02 + 0.04, 1e-6);
}

// The levels themselves are the contact logic's (BodyContacts tests); here the solver's own
// parameters follow them, and climb contact gives back what the step constraint set last.
TEST(KalmanstepsContacts, StepConstraintReachesTheSolverAndOutlivesClimbContact) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  k.Contacts().SetStepConstraint(1);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol1, -0.06f);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->vtol, 0.6f);
  k.Contacts().EnableClimbContact(1);
  k.Contacts().ResetClimbContact();
  k.Contacts().EnableClimbContact(0);
  EXPECT_FLOAT_EQ(k.GetKalmanParams()->tol1, -0.06f);
}

TEST(KalmanstepsContacts, OverridesWinAndAreMarkedAsEdited) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  for (int i = 0; i < 20; ++i) rig.Solve(still);
  ASSERT_EQ(k.Contacts().PrevFrameContactState(kRightFoot), 1);
  EXPECT_FALSE(k.Contacts().SetNextFrameContactState(5, 1));
  EXPECT_EQ(k.Contacts().PrevFrameContactState(5), -1);
  EXPECT_TRUE(k.Contacts().SetNextFrameContactState(kRightFoot, 0));
  EXPECT_TRUE(k.Contacts().SetNextFrameContactState(kRightHand, 1));
  rig.Solve(still);
  const CalculatedFrame& f = k.Frame();
  EXPECT_EQ(f.contactFlags, (1u << kLeftFoot) | (1u << kRightHand));
  EXPECT_EQ(f.editedContacts, (1u << kRightFoot) | (1u << kRightHand));
  EXPECT_EQ(k.Contacts().PrevFrameContactState(kRightFoot), 0);
  // The override lasts one frame.
  rig.Solve(still);
  EXPECT_EQ(k.Frame().editedContacts, 0u);
  EXPECT_EQ(k.Contacts().PrevFrameContactState(kRightFoot), 1);
  EXPECT_EQ(k.Contacts().PrevFrameContactState(kRightHand), 0);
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
  k.Contacts().SetContactReplay(true);
  rig.Solve(still);
  EXPECT_EQ(k.Frame().contactFlags, 1u << kLeftHand);
  EXPECT_EQ(k.Contacts().PrevFrameContactState(kRightFoot), 0);
  // While a range is re-solved, detection fills the unedited entries again.
  k.ApplyContactEdits(&stored);
  k.Contacts().SetResolving(true);
  rig.Solve(still);
  EXPECT_EQ(k.Contacts().PrevFrameContactState(kRightFoot), 1);
  EXPECT_EQ(k.Contacts().PrevFrameContactState(kLeftHand), 0);
}

TEST(KalmanstepsContacts, FootLockPutsTheSolePointOnTheTarget) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  for (int i = 0; i < 10; ++i) rig.Solve(still);
  const Eigen::VectorXd state = rig.State();
  const Eigen::Vector3f target{0.3f, 0.2f, 0.001f};
  k.LockFootAt(kLeftFoot, 7, target);
  // The frame's arrays are the solver's own: they show the lock at once.
  const Eigen::Vector3f p = k.Frame().leftFootPoints[7];
  EXPECT_NEAR(p.x(), target.x(), 1e-5);
  EXPECT_NEAR(p.y(), target.y(), 1e-5);
  EXPECT_NEAR(p.z(), target.z(), 1e-5);
  EXPECT_EQ(rig.State(), state);
  // The published joints follow the lock: the ankle joint lies a foot's proximal arm above the
  // foot segment, which the lock moved.
  const Eigen::VectorXd work = k.Snapshot().Work();
  EXPECT_NE(work.segment<3>(6 * kLeftFoot), state.segment<3>(6 * kLeftFoot));
  const float* joint = k.Frame().jointStarts[kLeftFoot + 2];
  EXPECT_NEAR(joint[0], work[6 * kLeftFoot], 1e-5);
  EXPECT_NEAR(joint[1], work[6 * kLeftFoot + 1] - k.Lengths().secondPart[kLeftFoot], 1e-5);
  // Other bones are ignored.
  k.LockFootAt(kRightHand, 2, target);
  EXPECT_EQ(k.Snapshot().Work(), work);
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
  const CalculatedFrame& frame = rig.solver().Frame();
  EXPECT_EQ(index, frame.rightFootContactPoint);
  EXPECT_EQ(point.z(), frame.rightFootPoints[frame.rightFootContactPoint].z());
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
  k.Contacts().SetContactReplay(true);
  k.Contacts().Overrides().entries[2].state = 1;  // the left foot's entry
  rig.Solve(still);
  EXPECT_EQ(k.Frame().contactFlags, 1u << kLeftFoot);
  EXPECT_EQ(k.Contacts().PrevFrameContactState(kLeftFoot), 1);
  EXPECT_EQ(k.Contacts().PrevFrameContactState(kHips), 0);
}

}  // namespace
}  // namespace ck
