// Solver parameters through the C interface: read back what was set, the error rows, and the
// records handed across.
#include <gtest/gtest.h>

#include <cstring>

#include "CkLib.h"
#include "support/ck_fixture.h"

namespace {

class SolverParams : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
  }
  // Goes through the getter again on each call. A test that needs the earlier values must copy the
  // record, as the ones with a "before" do. The getter gives null for a missing avatar, so this
  // relies on SetUp having made avatar 0.
  const KalmanParams& Params() { return *CkGetKalmanParams(0); }
};

TEST_F(SolverParams, DefaultsOfANewAvatar) {
  const KalmanParams& p = Params();
  EXPECT_EQ(CkGetDataAcquisitionFrequency(0), 96);
  // The period is the reciprocal of the frequency, and follows it when that is set.
  EXPECT_FLOAT_EQ(p.framePeriod, 1.0f / 96);
  EXPECT_FLOAT_EQ(p.aERR, 196.03f);
  EXPECT_FLOAT_EQ(p.tol1, -0.04f);
  EXPECT_EQ(p.feetContacts, 1);
  EXPECT_EQ(p.handContacts, 0);
  EXPECT_FLOAT_EQ(CkGetPDamping(0), 0.99f);
  EXPECT_EQ(CkGetCurIntegralStateVersion(0), 1);
  // -1 is no valid level, so an output left unwritten would fail the checks below.
  float joint = -1, step = -1, constraint = -1;
  ASSERT_EQ(CkGetStiffnessPercent(0, &joint, &step, &constraint), 0);
  EXPECT_NEAR(joint, 0.64f, 1e-6);
  EXPECT_FLOAT_EQ(step, 0.65f);
  EXPECT_NEAR(constraint, 0.5f, 1e-6);
}

TEST_F(SolverParams, StiffnessLevelsReadBack) {
  // Both ends, 0 and 1, are valid levels.
  for (float level : {0.0f, 0.25f, 0.5f, 1.0f}) {
    ASSERT_EQ(CkSetJointStiffness(0, level), 0);
    ASSERT_EQ(CkSetStepStiffness(0, level), 0);
    ASSERT_EQ(CkSetStepConstraint(0, level), 0);
    float joint, step, constraint;
    ASSERT_EQ(CkGetStiffnessPercent(0, &joint, &step, &constraint), 0);
    EXPECT_NEAR(joint, level, 1e-6) << level;
    EXPECT_FLOAT_EQ(step, level);
    EXPECT_NEAR(constraint, level, 1e-6) << level;
  }
  // The ends show which fields the level drives: aERR goes from 0.1 to 300 and c from 1 to 1.5.
  CkSetJointStiffness(0, 1);
  EXPECT_FLOAT_EQ(Params().aERR, 300.0f);
  EXPECT_FLOAT_EQ(Params().c, 1.5f);
  CkSetJointStiffness(0, 0);
  EXPECT_FLOAT_EQ(Params().aERR, 0.1f);
  EXPECT_FLOAT_EQ(Params().c, 1.0f);
}

TEST_F(SolverParams, StepStiffnessOfTheDefaultLevelGivesTheDefaultGains) {
  // Moves the gains away from their defaults first; otherwise the checks would pass even if the
  // next call did nothing.
  CkSetStepStiffness(0, 0.2f);
  ASSERT_EQ(CkSetStepStiffness(0, 0.65f), 0);
  const KalmanParams& p = Params();
  EXPECT_EQ(p.KBodyX, 0.65f);
  EXPECT_EQ(p.kBodyV, 0.13f);
  EXPECT_EQ(p.kFeetX, 0.895f);
  EXPECT_EQ(p.kFeetV, 0.895f);
  EXPECT_EQ(p.kFeetZ, 0.65f);
}

TEST_F(SolverParams, LevelsOutsideZeroToOneAreRefused) {
  const KalmanParams before = Params();
  using Setter = int (*)(int, float);
  for (Setter set : {&CkSetJointStiffness, &CkSetStepStiffness, &CkSetStepConstraint}) {
    // NaN needs its own case: it compares neither below 0 nor above 1, so a plain test for those
    // two would let it through.
    for (float level : {1.01f, -0.01f, __builtin_nanf("")}) {
      EXPECT_EQ(set(0, level), -1);
      EXPECT_EQ(CkGetLastErrorCode(), 29);
    }
    EXPECT_EQ(set(4, 0.5f), -1);
    EXPECT_EQ(CkGetLastErrorCode(), 500);
  }
  // One factor out of range is enough to refuse the call, though the other is valid.
  CkSetSpineSmoothFactors(0, 0.5f, 1.5f);
  EXPECT_EQ(CkGetLastErrorCode(), 29);
  // Compares the whole record byte by byte, so a refused call may not have changed a single field.
  EXPECT_EQ(std::memcmp(&before, &Params(), sizeof before), 0);
}

TEST_F(SolverParams, RecordReadAndWrittenBackChangesNothing) {
  // Moves the record off its defaults, so that a write which merely reset it would be noticed.
  CkSetStepConstraint(0, 0.8f);
  const KalmanParams before = Params();
  EXPECT_EQ(CkSetKalmanParams(0, CkGetKalmanParams(0)), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(std::memcmp(&before, &Params(), sizeof before), 0);
}

TEST_F(SolverParams, ResetRestoresTheDefaults) {
  KalmanParams changed = Params();
  changed.hipContact = 1;
  // tcrrr is the field behind the ground height, as the getter below shows.
  changed.tcrrr = 0.3f;
  changed.wERR = 2;
  CkSetKalmanParams(0, &changed);
  EXPECT_EQ(Params().hipContact, 1);
  EXPECT_FLOAT_EQ(CkGetGroundHeight(0), 0.3f);
  EXPECT_EQ(CkResetKalmanParams(0), 0);
  EXPECT_EQ(Params().hipContact, 0);
  EXPECT_FLOAT_EQ(Params().wERR, 0.3f);
  EXPECT_FLOAT_EQ(CkGetGroundHeight(0), 0.0f);
}

TEST_F(SolverParams, FrequencyOfZeroOrBelowIsRefused) {
  // A valid value other than the default 96 comes first, so the checks below can tell a kept 120
  // from a reset.
  CkSetDataAcquisitionFrequency(0, 120);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(CkGetDataAcquisitionFrequency(0), 120);
  EXPECT_FLOAT_EQ(Params().framePeriod, 1.0f / 120);
  for (int hz : {0, -96}) {
    CkSetDataAcquisitionFrequency(0, hz);
    EXPECT_EQ(CkGetLastErrorCode(), 27);
    EXPECT_STREQ(CkGetLastErrorMessage(), "Can not be less than or equal to 0.");
    KalmanParams p = Params();
    p.frequency = hz;
    // A valid change beside the bad frequency: the record is refused as a whole, so aERR must keep
    // its default.
    p.aERR = 1;
    EXPECT_EQ(CkSetKalmanParams(0, &p), 27);
    EXPECT_EQ(CkGetDataAcquisitionFrequency(0), 120);
    EXPECT_FLOAT_EQ(Params().aERR, 196.03f);
  }
}

TEST_F(SolverParams, SimpleSettersReadBack) {
  CkSetPDamping(0, 1.0f);
  EXPECT_FLOAT_EQ(CkGetPDamping(0), 1.0f);
  CkSetGroundHeight(0, -0.1f);
  EXPECT_FLOAT_EQ(CkGetGroundHeight(0), -0.1f);
  EXPECT_FLOAT_EQ(Params().tcrrr, -0.1f);
  EXPECT_EQ(CkSetCurIntegralStateVersion(0, 7), 0);
  EXPECT_EQ(CkGetCurIntegralStateVersion(0), 7);
  // With climb contact enabled and reset tol2 is 0; disabling it brings back -0.02.
  CkEnableClimbContact(0, 1);
  CkResetClimbContact(0);
  EXPECT_EQ(Params().tol2, 0.0f);
  CkEnableClimbContact(0, 0);
  EXPECT_FLOAT_EQ(Params().tol2, -0.02f);
  // For a missing avatar the getters return 0 or null, so only the error code tells this from a
  // real 0.
  EXPECT_FLOAT_EQ(CkGetPDamping(3), 0.0f);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkGetKalmanParams(3), nullptr);
  EXPECT_EQ(CkGetDataAcquisitionFrequency(3), 0);
}

TEST_F(SolverParams, SmoothFactorsKeepTheirRecordPositions) {
  SmoothFactors f{};
  ASSERT_EQ(CkGetSmoothFactor(0, &f), 0);
  EXPECT_EQ(f.otherPosition, 3);
  EXPECT_EQ(f.otherRotation, 3);
  EXPECT_EQ(f.rootPosition, 5);
  EXPECT_EQ(f.feetPosition, 3);
  EXPECT_EQ(f.rootRotation, 5);
  EXPECT_EQ(f.feetRotation, 3);
  // Six different values, so that swapped fields would show. Windows are limited to 1 to 50: 80 is
  // read back as 50 and 0 as 1.
  SmoothFactors set{1, 2, 80, 4, 6, 0};
  ASSERT_EQ(CkSetSmoothFactor(0, &set), 0);
  SmoothFactors got{};
  CkGetSmoothFactor(0, &got);
  EXPECT_EQ(got.otherPosition, 1);
  EXPECT_EQ(got.otherRotation, 2);
  EXPECT_EQ(got.rootPosition, 50);
  EXPECT_EQ(got.feetPosition, 4);
  EXPECT_EQ(got.rootRotation, 6);
  EXPECT_EQ(got.feetRotation, 1);  // a window of 0 would divide by zero
  EXPECT_EQ(CkGetSmoothFactor(0, nullptr), 32);
  EXPECT_EQ(CkGetSmoothFactor(5, &got), 500);
}

TEST_F(SolverParams, SmoothingIsSwitchedOnlyWhileRawFilesAreProcessed) {
  EXPECT_EQ(CkEnableSmoothFilter(0, 1), 30) << "real-time mode, even for a valid avatar";
  EXPECT_EQ(CkIsSmoothFilterEnabled(0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 30);
  CkSetRunningMode(1);
  // The refused call above has left nothing switched on.
  EXPECT_EQ(CkIsSmoothFilterEnabled(0), 0);
  EXPECT_EQ(CkEnableSmoothFilter(0, 1), 0);
  EXPECT_EQ(CkIsSmoothFilterEnabled(0), 1);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(CkEnableSmoothFilter(7, 1), 500);
  CkSetRunningMode(0);
  // Back in real-time mode the query gives 0 with error 30, although the filter was enabled a
  // moment ago.
  EXPECT_EQ(CkIsSmoothFilterEnabled(0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 30);
}

TEST_F(SolverParams, ContactBonesAndSegmentsAreChecked) {
  // The setter's outcome is read from the error code alone. Bones 5 and 7 are refused, while their
  // neighbour 6 is accepted and sets the code back to 0.
  CkSetNextFrameContactState(0, 5, 1);
  EXPECT_EQ(CkGetLastErrorCode(), 21);
  EXPECT_EQ(CkGetPrevFrameContactState(0, 7), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 21);
  EXPECT_EQ(CkGetPrevFrameContactState(0, 6), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  CkSetNextFrameContactState(2, 3, 1);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  float error[3];
  // The segments are 0 to 20, so 21 is the first one refused.
  EXPECT_EQ(CkGetBoneDisplacementError(0, 21, error), 504);
  EXPECT_EQ(CkGetBoneDisplacementError(0, 20, error), 0);
  EXPECT_EQ(CkZeroOutPosition(1), 500);
  ContactData data;
  ASSERT_EQ(CkGetContactData(0, &data), 0);
  // The rows are not indexed by bone: row 2 holds bone 6 and row 4 bone 14.
  EXPECT_EQ(data.contacts[2].bone, 6);
  EXPECT_EQ(data.contacts[4].bone, 14);
  EXPECT_EQ(data.contacts[4].contact, 0);
}

}  // namespace
