// BVH channel values of an actor held in postures, delivered through the BVH data callback and
// read back by an outside BVH reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/base/quaternion.h"
#include "ck/session/avatar.h"
#include "packet_encoder/packet_encoder.h"
#include "solver/api/bvh_reader.h"
#include "support/calibration_postures.h"
#include "support/ck_fixture.h"
#include "support/fake_player.h"
#include "support/temp_folder.h"

namespace {

using testsupport::PostureFrame;

struct BvhLog {
  std::vector<std::vector<float>> frames;
  static void On(void* user, int, const void* header, const float* data) {
    const auto* h = static_cast<const std::uint8_t*>(header);
    const int count = h[6] | (h[7] << 8);
    static_cast<BvhLog*>(user)->frames.emplace_back(data, data + count);
  }
};

// A world rotation applied to one bone of a posture: the sensor turns with its bone.
void turnBone(PostureFrame& frame, int bone, const Eigen::Vector3f& axis, float degrees) {
  const float half = degrees * 3.14159265f / 360.0f;
  const Eigen::Quaternionf r(std::cos(half), axis.x() * std::sin(half), axis.y() * std::sin(half),
                             axis.z() * std::sin(half));
  ck::toWxyz(ck::multiply(r, ck::fromWxyz(frame.quaternions[bone])), frame.quaternions[bone]);
  const Eigen::Quaternionf inverse = ck::fromWxyz(frame.quaternions[bone]).conjugate();
  frame.accelerations[bone] = ck::rotate(inverse, {0, 0, 1});
}

class BvhMotion : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkSetDataFolders(folder_.Path().c_str(), folder_.Path().c_str()), 0);
    ASSERT_EQ(CkCreateAvatar(), 0);
    for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
      ASSERT_EQ(CkBindSensor(0, static_cast<unsigned>(bone), bone + 1), 1);
    }
    CalibrateTPose();
    CkRegisterBvhDataBoardcastHandle(&log_, &BvhLog::On);
    CkEnableBvhDataBoardcast(1);
  }

  void Push(const PostureFrame& posture, int frames) {
    std::vector<tk::SensorFrameSamples> sensors;
    for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
      tk::SensorFrameSamples s;
      s.sensorId = static_cast<std::uint8_t>(bone + 1);
      for (int i = 0; i < 4; ++i) s.first.quaternion[i] = posture.quaternions[bone][i];
      s.first.acceleration[0] = posture.accelerations[bone].x();
      s.first.acceleration[1] = posture.accelerations[bone].y();
      s.first.acceleration[2] = posture.accelerations[bone].z();
      s.second = s.first;
      sensors.push_back(s);
    }
    for (int i = 0; i < frames; ++i) {
      const auto bytes = tk::encodeDeviceFrame(static_cast<std::uint8_t>(frameId_++), sensors);
      CkPushData(bytes.data(), static_cast<int>(bytes.size()));
    }
  }

  void CalibrateTPose() {
    ASSERT_EQ(CkCalibrateAvatar(0, 0), 1);
    const PostureFrame t = testsupport::posture(0, 0);
    for (int i = 0; i < 400 && ck::g_manager->AvatarAt(0)->Calibration().IsCalibrating(); ++i)
      Push(t, 1);
    ASSERT_FALSE(ck::g_manager->AvatarAt(0)->Calibration().IsCalibrating());
  }

  // The rotation channels of a joint (hierarchy position) in the last frame delivered.
  std::vector<float> Rotation(int order) const {
    const std::vector<float>& f = log_.frames.back();
    const std::size_t at = static_cast<std::size_t>(order * 6 + 3);
    return {f[at], f[at + 1], f[at + 2]};
  }

  // The same without position channels: the root's six values, then three per joint.
  std::vector<float> RotationWithoutDisplacement(int order) const {
    const std::vector<float>& f = log_.frames.back();
    const std::size_t at = static_cast<std::size_t>(order * 3 + 3);
    return {f[at], f[at + 1], f[at + 2]};
  }

  // Header and the frames delivered since the format was last set.
  testsupport::BvhFile ReadBack() const {
    return testsupport::readBvh(testsupport::makeBvhFile(CkGetBvhInheritanceTxt(0), log_.frames));
  }

  testsupport::TempFolder folder_;
  BvhLog log_;
  int frameId_ = 0;
};

// Hierarchy positions of some joints.
constexpr int kSpineNode = 7, kHeadNode = 12, kRightArmNode = 14, kRightForeArmNode = 15,
              kRightHandNode = 16, kLeftArmNode = 37, kRightUpLegNode = 1;

TEST_F(BvhMotion, TheCalibrationPoseGivesRotationsNearZero) {
  Push(testsupport::posture(0, 0), 5);
  ASSERT_FALSE(log_.frames.empty());
  for (int node : {0, kSpineNode, 8, 9, 10, 11, kHeadNode, 13, kRightArmNode, kRightForeArmNode,
                   kRightHandNode, 36, kLeftArmNode, 38, 39}) {
    for (float angle : Rotation(node)) EXPECT_NEAR(angle, 0.0f, 1.0f) << "node " << node;
  }
  // The legs' calibration target leans back by a tenth of the forward direction.
  for (int node : {kRightUpLegNode, 2, 3, 4, 5, 6}) {
    for (float angle : Rotation(node)) EXPECT_NEAR(angle, 0.0f, 7.0f) << "node " << node;
  }
}

TEST_F(BvhMotion, AnArmLoweredByNinetyDegreesRollsAboutTheForwardAxis) {
  PostureFrame frame = testsupport::posture(0, 0);
  for (int bone : {8, 9, 10}) turnBone(frame, bone, {0, 1, 0}, 90);     // right arm down
  for (int bone : {12, 13, 14}) turnBone(frame, bone, {0, 1, 0}, -90);  // left arm down
  // Without displacement the joints sit at their offsets, so the reader's positions follow from
  // the rotations alone.
  CkSetBvhDataFormat(0, 1);
  Push(frame, 5);
  const std::vector<float> right = RotationWithoutDisplacement(kRightArmNode);
  EXPECT_NEAR(right[0], 0.0f, 1.0f);
  EXPECT_NEAR(right[1], 0.0f, 1.0f);
  EXPECT_NEAR(right[2], 90.0f, 1.0f);
  const std::vector<float> left = RotationWithoutDisplacement(kLeftArmNode);
  EXPECT_NEAR(left[2], -90.0f, 1.0f);
  for (float angle : RotationWithoutDisplacement(kRightForeArmNode)) {
    EXPECT_NEAR(angle, 0.0f, 1.0f);
  }

  // An outside reader places the hand below the shoulder, not above it.
  const testsupport::BvhFile file = ReadBack();
  ASSERT_TRUE(file.error.empty()) << file.error;
  EXPECT_EQ(file.jointCount, 59);
  EXPECT_EQ(file.frameCount, static_cast<int>(log_.frames.size()));
  const auto& world = file.world.back();
  const aiVector3D arm = world.at("RightArm");
  const aiVector3D hand = world.at("RightHand");
  EXPECT_LT(hand.y, arm.y - 40.0f);
  EXPECT_NEAR(hand.x, arm.x, 2.0f);
  const aiVector3D leftArm = world.at("LeftArm");
  const aiVector3D leftHand = world.at("LeftHand");
  EXPECT_LT(leftHand.y, leftArm.y - 40.0f);
}

TEST_F(BvhMotion, AForearmBentForwardBendsInFrontOfTheElbow) {
  PostureFrame frame = testsupport::posture(0, 0);
  // From pointing right (-x) to pointing forward (+y): a turn about the downward axis.
  for (int bone : {9, 10}) turnBone(frame, bone, {0, 0, 1}, -90);
  CkSetBvhDataFormat(0, 1);
  Push(frame, 5);
  const std::vector<float> forearm = RotationWithoutDisplacement(kRightForeArmNode);
  EXPECT_NEAR(forearm[0], 90.0f, 1.0f);
  EXPECT_NEAR(forearm[1], 0.0f, 1.0f);
  EXPECT_NEAR(forearm[2], 0.0f, 1.0f);
  for (float angle : RotationWithoutDisplacement(kRightArmNode)) EXPECT_NEAR(angle, 0.0f, 1.0f);

  const testsupport::BvhFile file = ReadBack();
  ASSERT_TRUE(file.error.empty()) << file.error;
  const auto& world = file.world.back();
  const aiVector3D elbow = world.at("RightForeArm");
  const aiVector3D hand = world.at("RightHand");
  EXPECT_GT(hand.z, elbow.z + 20.0f);  // +z is the actor's front
  EXPECT_NEAR(hand.x, elbow.x, 2.0f);
  EXPECT_NEAR(hand.y, elbow.y, 2.0f);
}

TEST_F(BvhMotion, UnboundFingersCarryTheirDefaultPose) {
  Push(testsupport::posture(0, 0), 3);
  // RightHandIndex2 (hierarchy 22) rests curled by 24 degrees about z in order 1.
  const std::vector<float> index2 = Rotation(22);
  EXPECT_NEAR(index2[0], 0.0f, 1e-3);
  EXPECT_NEAR(index2[2], 24.0f, 1e-3);
  // The left hand mirrors it: LeftHandThumb1 (40) is (-21.86, 0, -30).
  const std::vector<float> thumb = Rotation(40);
  EXPECT_NEAR(thumb[0], -21.86f, 1e-3);
  EXPECT_NEAR(thumb[2], -30.0f, 1e-3);
  // In another order the same pose is re-expressed, not copied.
  CkSetBvhDataFormat(1, 5);
  Push(testsupport::posture(0, 0), 3);
  const std::vector<float> zyx = Rotation(22);
  EXPECT_NEAR(zyx[0], 24.0f, 1e-3);  // Z first in order 5
  EXPECT_NEAR(zyx[1], 0.0f, 1e-3);
}

TEST_F(BvhMotion, SolvedFramesReachThePlayerUntilRenderingStops) {
  testsupport::FakePlayer player;
  ck::g_manager->PlayerBridge().SetHeaderDelay(std::chrono::milliseconds(0));
  ASSERT_NE(CkCreateStageplay(&player), 0u);
  CkUpdateBvhHeader(0);
  Push(testsupport::posture(0, 0), 4);
  ASSERT_EQ(player.headers.size(), 1u);
  EXPECT_EQ(player.headers[0].text, CkGetBvhInheritanceTxt(0));
  ASSERT_FALSE(player.frames.empty());
  EXPECT_EQ(player.frames.back().values.size(), 354u);
  EXPECT_EQ(player.frames.back().values, log_.frames.back());
  EXPECT_EQ(player.lightened.size(), 59u);
  EXPECT_EQ(player.sticks.size(), 20u);
  EXPECT_FALSE(player.gravity.empty());
  const std::size_t seen = player.frames.size();
  CkEnableRendering(0);
  Push(testsupport::posture(0, 0), 4);
  EXPECT_EQ(player.frames.size(), seen);
  CkCloseStageplay();
}

struct Announced {
  std::vector<int> frames;
  static void On(void* user, int, int frameIndex) {
    static_cast<Announced*>(user)->frames.push_back(frameIndex);
  }
};

TEST_F(BvhMotion, AnnouncedFramesAreFinishedByTheClient) {
  Announced announced;
  RegisterCalculatedNotifyCallback(&announced, &Announced::On);
  Push(testsupport::posture(0, 0), 4);
  ASSERT_FALSE(announced.frames.empty());
  EXPECT_TRUE(log_.frames.empty());
  EXPECT_EQ(CkPostProcess(0, announced.frames.back()), 0);
  ASSERT_EQ(log_.frames.size(), 1u);
  RegisterCalculatedNotifyCallback(nullptr, nullptr);
}

}  // namespace
