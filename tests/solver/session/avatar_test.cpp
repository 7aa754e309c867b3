#include "ck/session/avatar.h"

#include <gtest/gtest.h>

#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/body_dimensions.h"
#include "support/avatar_probe.h"

namespace {

class AvatarTest : public ::testing::Test {
 protected:
  ck::MultiAvatarManager manager_;
  ck::Avatar& avatar_ = *manager_.CreateAvatar();
};

TEST_F(AvatarTest, StartsWithItsDefaults) {
  EXPECT_STREQ(avatar_.Name(), "Avatar00");
  EXPECT_EQ(avatar_.CombinationMode(), ck::kFullBody);
  EXPECT_EQ(avatar_.CalibratedSteps(), 0u);
  EXPECT_FALSE(avatar_.IsCalibrating());
  EXPECT_EQ(avatar_.MassShowing(), 1);
  EXPECT_EQ(avatar_.LastFrame(), nullptr);
  EXPECT_EQ(avatar_.DataAcquisitionFrequency(), 96);
  EXPECT_EQ(avatar_.Parser().FrameId(), -1);
  EXPECT_EQ(avatar_.ScaleTable().AcceleratorType(100), 0);
  EXPECT_FALSE(avatar_.Binding().HasSensor(0));
}

TEST_F(AvatarTest, BodyDimensionsComeBackFromTheSolversSegments) {
  BodyDimensions dims = ck::defaultBodyDimensions();
  dims.upperLeg = 0.52f;
  dims.forearm = 0.29f;
  avatar_.SetBodyDimensions(dims);
  BodyDimensions back{};
  avatar_.GetBodyDimensions(&back);
  EXPECT_FLOAT_EQ(back.upperLeg, 0.52f);
  EXPECT_FLOAT_EQ(back.forearm, 0.29f);
  EXPECT_FLOAT_EQ(back.head, dims.head);
}

TEST_F(AvatarTest, SolverParamsCarryTheFrequency) {
  KalmanParams params = *avatar_.SolverParams();
  params.frequency = 120;
  params.tcrrr = 0.05f;
  avatar_.SetSolverParams(params);
  EXPECT_EQ(avatar_.DataAcquisitionFrequency(), 120);
  EXPECT_EQ(avatar_.ReceivingStatus().ExpectedPacketsPerSecond(), 60);
  EXPECT_FLOAT_EQ(avatar_.GroundHeight(), 0.05f);
  avatar_.SetGroundHeight(-0.1f);
  EXPECT_FLOAT_EQ(avatar_.SolverParams()->tcrrr, -0.1f);
}

TEST_F(AvatarTest, ParserSwitchesAndResets) {
  avatar_.SetHalfFrequencyMode(1);
  EXPECT_TRUE(avatar_.Parser().HalfFrequencyMode());
  avatar_.EnableLostDataFitting(1);
  EXPECT_TRUE(avatar_.Parser().LostDataFitting());
  const float q[4] = {0, 1, 0, 0};
  const std::int16_t zero[3] = {};
  testsupport::AvatarProbe::Parser(avatar_).PushSensorSample(9, q, zero, zero, 3);
  avatar_.ClearParserFrameId();
  EXPECT_EQ(avatar_.Parser().FrameId(), -1);
  EXPECT_EQ(avatar_.Parser().CurrentFrame().quaternions[3][1], 1.0f) << "buffers kept";
  avatar_.ResetParser();
  EXPECT_EQ(avatar_.Parser().CurrentFrame().quaternions[3][1], 0.0f);
}

TEST_F(AvatarTest, CalibrationStartNeedsTheBonesOfThePose) {
  EXPECT_EQ(avatar_.StartPoseCalibration(0), 0);
  EXPECT_FALSE(avatar_.IsCalibrating());
  avatar_.BindSensor(12, 13);
  EXPECT_EQ(avatar_.StartPoseCalibration(0), 1);
  EXPECT_TRUE(avatar_.IsCalibrating());
  EXPECT_EQ(avatar_.CalibrationPose(), 0);
  // A new start replaces the pose; a reset of the steps does not stop the collection.
  avatar_.SetCalibratedSteps(0b101);
  avatar_.ResetCalibrationSteps();
  EXPECT_EQ(avatar_.CalibratedSteps(), 0u);
  EXPECT_TRUE(avatar_.IsCalibrating());
}

TEST_F(AvatarTest, CompletedPoseIsRecordedOnce) {
  avatar_.BindSensor(12, 13);
  ASSERT_EQ(avatar_.StartPoseCalibration(1), 1);
  avatar_.OnCalibrationProgress(1, 0.5);
  EXPECT_FALSE(avatar_.IsCalibrationStepDone(1));
  avatar_.OnCalibrationProgress(1, 1.0);
  EXPECT_TRUE(avatar_.IsCalibrationStepDone(1));
  EXPECT_FALSE(avatar_.IsCalibrating());
  EXPECT_TRUE(avatar_.GetBodyModel().IsCalibrated());
  EXPECT_FALSE(avatar_.IsCalibrationStepDone(4));
}

TEST_F(AvatarTest, PitchAndRollFollowRotateModelOnlyWhenCalibrated) {
  avatar_.RotateModel(5.0, -3.0);
  double pitch = 1, roll = 1;
  avatar_.GetPitchAndRoll(&pitch, &roll);
  EXPECT_EQ(pitch, 0.0);
  EXPECT_EQ(roll, 0.0);
  testsupport::AvatarProbe::Body(avatar_).SetCalibrated(true);
  avatar_.RotateModel(5.0, -3.0);
  avatar_.GetPitchAndRoll(&pitch, &roll);
  EXPECT_EQ(pitch, 5.0);
  EXPECT_EQ(roll, -3.0);
}

TEST_F(AvatarTest, SampleOfAnUnboundSensorIsSkipped) {
  const SensorData sample{42, {1, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(avatar_.PushSensorSample(5, &sample), -1);
  EXPECT_EQ(avatar_.Parser().FrameId(), -1);
  avatar_.BindSensor(2, 42);
  EXPECT_EQ(avatar_.PushSensorSample(5, &sample), 0);
  EXPECT_EQ(avatar_.Parser().FrameId(), 5);
}

}  // namespace
