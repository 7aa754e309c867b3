/*
 * Checks an avatar through its parts: settings, input, calibration, solving and stored frames.
 * Each test gets a new avatar from its own manager, changes it through one part and reads the
 * effect back, often through another. Sensors must be bound to bones before samples are accepted
 * or a pose calibration can start. Failures are returned as status codes, and the last-error state
 * is expected to stay untouched.
 */
#include "ck/session/avatar.h"

#include <gtest/gtest.h>

#include <string>

#include "ck/base/last_error.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/body_dimensions.h"

namespace {

class AvatarTest : public ::testing::Test {
 protected:
  // The manager must be declared first, since members are initialised in this order and the
  // reference below is obtained from it.
  ck::MultiAvatarManager manager_;
  ck::Avatar& avatar_ = *manager_.CreateAvatar();
};

TEST_F(AvatarTest, StartsWithItsDefaults) {
  EXPECT_STREQ(avatar_.Name(), "Avatar00");
  EXPECT_EQ(avatar_.Settings().CombinationMode(), ck::kFullBody);
  EXPECT_EQ(avatar_.Calibration().CalibratedSteps(), 0u);
  EXPECT_FALSE(avatar_.Calibration().IsCalibrating());
  EXPECT_EQ(avatar_.Settings().MassShowing(), 1);
  EXPECT_EQ(avatar_.Outputs().LastFrame(), nullptr);
  EXPECT_EQ(avatar_.Settings().DataAcquisitionFrequency(), 96);
  // A frame id of -1 means that no frame has been received yet; ClearParserFrameId returns to the
  // same value.
  EXPECT_EQ(avatar_.Input().Parser().FrameId(), -1);
  EXPECT_EQ(avatar_.Input().ScaleTable().AcceleratorType(100), 0);
  EXPECT_FALSE(avatar_.Input().Binding().HasSensor(0));
}

TEST_F(AvatarTest, BodyDimensionsComeBackFromTheSolversSegments) {
  BodyDimensions dims = ck::defaultBodyDimensions();
  dims.upperLeg = 0.52f;
  dims.forearm = 0.29f;
  avatar_.Settings().SetBodyDimensions(dims);
  BodyDimensions back{};
  avatar_.Settings().GetBodyDimensions(&back);
  EXPECT_FLOAT_EQ(back.upperLeg, 0.52f);
  EXPECT_FLOAT_EQ(back.forearm, 0.29f);
  EXPECT_FLOAT_EQ(back.head, dims.head);
}

// The ground height has no store of its own here: it is the tcrrr value of the solver parameters,
// and a change through either side shows on the other. The frequency also sets the expected packet
// rate, which is half of it, 120 / 2 = 60.
TEST_F(AvatarTest, SolverParamsCarryTheFrequency) {
  KalmanParams params = *avatar_.Settings().SolverParams();
  params.frequency = 120;
  params.tcrrr = 0.05f;
  avatar_.Settings().SetSolverParams(params);
  EXPECT_EQ(avatar_.Settings().DataAcquisitionFrequency(), 120);
  EXPECT_EQ(avatar_.Input().ReceivingStatus().ExpectedPacketsPerSecond(), 60);
  EXPECT_FLOAT_EQ(avatar_.Settings().GroundHeight(), 0.05f);
  avatar_.Settings().SetGroundHeight(-0.1f);
  EXPECT_FLOAT_EQ(avatar_.Settings().SolverParams()->tcrrr, -0.1f);
}

TEST_F(AvatarTest, ParserSwitchesAndResets) {
  avatar_.Input().SetHalfFrequencyMode(1);
  EXPECT_TRUE(avatar_.Input().Parser().HalfFrequencyMode());
  avatar_.Input().EnableLostDataFitting(1);
  EXPECT_TRUE(avatar_.Input().Parser().LostDataFitting());
  // A sample of the sensor on bone 3 fills the parser's current frame.
  avatar_.Input().BindSensor(3, 42);
  // The second quaternion component is set to 1 because a reset leaves it at 0. That makes it
  // possible to tell a kept buffer from a cleared one below.
  const SensorData sample{42, {0, 1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  ASSERT_EQ(avatar_.Input().PushSensorSample(9, &sample), 0);
  avatar_.Input().ClearParserFrameId();
  EXPECT_EQ(avatar_.Input().Parser().FrameId(), -1);
  EXPECT_EQ(avatar_.Input().Parser().CurrentFrame().quaternions[3][1], 1.0f) << "buffers kept";
  avatar_.Input().ResetParser();
  EXPECT_EQ(avatar_.Input().Parser().CurrentFrame().quaternions[3][1], 0.0f);
}

// With no sensor bound, poses 0 and 7 are both refused and no collection begins. A sensor on bone
// 12 is enough for pose 0 to start.
TEST_F(AvatarTest, CalibrationStartNeedsTheBonesOfThePose) {
  ck::clearLastError();
  EXPECT_EQ(avatar_.Calibration().StartPoseCalibration(0), ck::kErrCalibrationPose);
  EXPECT_EQ(avatar_.Calibration().StartPoseCalibration(7), ck::kErrCalibrationPose);
  EXPECT_EQ(ck::lastErrorCode(), 0) << "the status is returned, not recorded";
  EXPECT_FALSE(avatar_.Calibration().IsCalibrating());
  avatar_.Input().BindSensor(12, 13);
  EXPECT_EQ(avatar_.Calibration().StartPoseCalibration(0), 0);
  EXPECT_TRUE(avatar_.Calibration().IsCalibrating());
  EXPECT_EQ(avatar_.Calibration().CalibrationPose(), 0);
  // A new start replaces the pose; a reset of the steps does not stop the collection.
  avatar_.Calibration().SetCalibratedSteps(0b101);
  avatar_.Calibration().ResetCalibrationSteps();
  EXPECT_EQ(avatar_.Calibration().CalibratedSteps(), 0u);
  EXPECT_TRUE(avatar_.Calibration().IsCalibrating());
}

// The avatar's operations return their failures; only the exports write the last error.
TEST_F(AvatarTest, FailuresComeBackAsStatusesWithoutTouchingTheLastError) {
  ck::clearLastError();
  // The limit is 31 characters: 32 are refused without cutting the name, and 31 are accepted. The
  // check on the old name must come before the second call, which replaces it.
  EXPECT_EQ(avatar_.SetName(std::string(32, 'n').c_str()), ck::kErrAvatarNameTooLong);
  EXPECT_STREQ(avatar_.Name(), "Avatar00") << "the old name stays";
  EXPECT_EQ(avatar_.SetName(std::string(31, 'n').c_str()), 0);
  EXPECT_EQ(avatar_.Solving().SetNextFrameContactState(5, 1), ck::kErrIncorrectBoneIndex);
  EXPECT_EQ(avatar_.Solving().SetNextFrameContactState(ck::kLeftFoot, 1), 0);
  // A getter has no status to return, so -1 stands for a bone without a contact state.
  // GetBoneLength uses an empty optional for the same purpose.
  EXPECT_EQ(avatar_.Solving().GetPrevFrameContactState(5), -1);
  EXPECT_EQ(avatar_.Settings().SetMagneticImmuneLevel(-1), ck::kErrUnknownType);
  EXPECT_FALSE(avatar_.Settings().GetBoneLength(ck::kFirstPropBone).has_value());
  int contact = -1;
  EXPECT_EQ(avatar_.StoredFrames().GetContactStatus(0, ck::kLeftFoot, &contact),
            ck::kErrFrameIndex);
  // The output argument keeps its starting value when the call fails, so a caller has to look at
  // the status first.
  EXPECT_EQ(contact, -1);
  EXPECT_EQ(ck::lastErrorCode(), 0);
}

// Progress of 0.5 changes nothing that can be seen; only 1.0 completes the pose. That one call
// marks the step, ends the collection and makes the body model calibrated. Step 4 stays open, so
// completion touches the bit of its own pose only.
TEST_F(AvatarTest, CompletedPoseIsRecordedOnce) {
  avatar_.Input().BindSensor(12, 13);
  ASSERT_EQ(avatar_.Calibration().StartPoseCalibration(1), 0);
  avatar_.Calibration().OnCalibrationProgress(1, 0.5);
  EXPECT_FALSE(avatar_.Calibration().IsCalibrationStepDone(1));
  avatar_.Calibration().OnCalibrationProgress(1, 1.0);
  EXPECT_TRUE(avatar_.Calibration().IsCalibrationStepDone(1));
  EXPECT_FALSE(avatar_.Calibration().IsCalibrating());
  EXPECT_TRUE(avatar_.Calibration().GetBodyModel().IsCalibrated());
  EXPECT_FALSE(avatar_.Calibration().IsCalibrationStepDone(4));
}

TEST_F(AvatarTest, PitchAndRollFollowRotateModelOnlyWhenCalibrated) {
  avatar_.Calibration().RotateModel(5.0, -3.0);
  // Both start at 1 so that the zeros read back must have been written by the getter.
  double pitch = 1, roll = 1;
  avatar_.Calibration().GetPitchAndRoll(&pitch, &roll);
  EXPECT_EQ(pitch, 0.0);
  EXPECT_EQ(roll, 0.0);
  // A completed pose calibrates the body.
  avatar_.Input().BindSensor(12, 13);
  ASSERT_EQ(avatar_.Calibration().StartPoseCalibration(1), 0);
  avatar_.Calibration().OnCalibrationProgress(1, 1.0);
  ASSERT_TRUE(avatar_.Calibration().GetBodyModel().IsCalibrated());
  // The rotation is given again because the call before calibration was dropped and not kept for
  // later. The result is exactly 5 and -3, so the first call left nothing behind to be added.
  avatar_.Calibration().RotateModel(5.0, -3.0);
  avatar_.Calibration().GetPitchAndRoll(&pitch, &roll);
  EXPECT_EQ(pitch, 5.0);
  EXPECT_EQ(roll, -3.0);
}

// The refused sample must not advance the frame id. After binding, the very same sample is
// accepted and its frame number 5 becomes the parser's current id, so the binding alone makes the
// difference.
TEST_F(AvatarTest, SampleOfAnUnboundSensorIsSkipped) {
  const SensorData sample{42, {1, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(avatar_.Input().PushSensorSample(5, &sample), -1);
  EXPECT_EQ(avatar_.Input().Parser().FrameId(), -1);
  avatar_.Input().BindSensor(2, 42);
  EXPECT_EQ(avatar_.Input().PushSensorSample(5, &sample), 0);
  EXPECT_EQ(avatar_.Input().Parser().FrameId(), 5);
}

}  // namespace
