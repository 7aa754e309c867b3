// A body moving in front of the suit: encoded device frames in, solved positions and contacts out
// through the C interface, after a T-pose calibration.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/base/quaternion.h"
#include "ck/session/avatar.h"
#include "packet_encoder/packet_encoder.h"
#include "support/ck_fixture.h"

namespace {

constexpr int kBodySegments = 21;
constexpr float kPi = 3.14159265f;

// One pose of the 21 body sensors: orientation, extra acceleration (g) and angular rate (rad/s),
// all in the world frame, which the sensors share when the body stands in the T pose.
struct Pose {
  std::array<std::array<float, 4>, kBodySegments> q;
  std::array<Eigen::Vector3f, kBodySegments> acceleration = ck::zeroVectors<kBodySegments>();
  std::array<Eigen::Vector3f, kBodySegments> rate = ck::zeroVectors<kBodySegments>();
  Pose() {
    for (auto& r : q) r = {1, 0, 0, 0};
  }
};

class SolverMotion : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
    for (int bone = 0; bone < kBodySegments; ++bone) ASSERT_EQ(CkBindSensor(0, bone, bone + 1), 1);
  }

  tk::SensorSample Sample(const Pose& pose, int bone) const {
    tk::SensorSample s;
    const float* q = pose.q[bone].data();
    for (int k = 0; k < 4; ++k) s.quaternion[k] = q[k];
    const Eigen::Quaternionf inverse = ck::fromWxyz(q).conjugate();
    const Eigen::Vector3f a =
        ck::rotate(inverse, pose.acceleration[bone] + Eigen::Vector3f{0, 0, 1});
    const Eigen::Vector3f w = ck::rotate(inverse, pose.rate[bone]);
    s.acceleration[0] = a.x(), s.acceleration[1] = a.y(), s.acceleration[2] = a.z();
    s.angularRate[0] = w.x() * 180 / kPi, s.angularRate[1] = w.y() * 180 / kPi;
    s.angularRate[2] = w.z() * 180 / kPi;
    return s;
  }

  // One device frame (two half-frames) of the pose.
  void Push(const Pose& pose) {
    std::vector<tk::SensorFrameSamples> sensors;
    for (int bone = 0; bone < kBodySegments; ++bone) {
      tk::SensorFrameSamples s;
      s.sensorId = static_cast<std::uint8_t>(bone + 1);
      s.first = s.second = Sample(pose, bone);
      sensors.push_back(s);
    }
    const auto bytes = tk::encodeDeviceFrame(static_cast<std::uint8_t>(frameId_++), sensors);
    CkPushData(bytes.data(), static_cast<int>(bytes.size()));
  }

  static void OnProgress(void* user, int, int, float fraction) {
    *static_cast<float*>(user) = fraction;
  }

  // After the calibration the solver starts from its initial state and settles onto the
  // calibrated body within a few seconds.
  void Settle() {
    const Pose still;
    for (int i = 0; i < 250; ++i) Push(still);
  }

  void CalibrateTPose() {
    float progress = 0;
    CkRegisterCalibrationProgressHandle(&progress, &SolverMotion::OnProgress);
    ASSERT_EQ(CkCalibrateAvatar(0, 0), 1);
    const Pose still;
    for (int i = 0; i < 50 && progress < 1; ++i) Push(still);
    Push(still);  // the frame that ends the calibration is not solved
    CkRegisterCalibrationProgressHandle(nullptr, nullptr);
    ASSERT_GE(progress, 1.0f);
  }

  Eigen::Vector3f Segment(int s) {
    CalculatedData data;
    EXPECT_EQ(CkGetCalculatedData(0, &data), 0);
    return {static_cast<float>(data.state[6 * s]), static_cast<float>(data.state[6 * s + 1]),
            static_cast<float>(data.state[6 * s + 2])};
  }

  char Feet() {
    const int r = CkGetPrevFrameContactState(0, 3);
    const int l = CkGetPrevFrameContactState(0, 6);
    return r && l ? 'B' : r ? 'R' : l ? 'L' : '-';
  }

  int frameId_ = 0;
};

TEST_F(SolverMotion, StillActorKeepsItsHipsAndBothFeetOnTheGround) {
  CalibrateTPose();
  Settle();
  const Pose still;
  const Eigen::Vector3f settled = Segment(0);
  for (int i = 0; i < 200; ++i) {
    Push(still);
    ASSERT_EQ(Feet(), 'B') << "frame " << i;
  }
  // Over about 4 s the hips move by less than 2 mm.
  EXPECT_LT(ck::length(Segment(0) - settled), 0.002f);
  ContactData contacts;
  ASSERT_EQ(CkGetContactData(0, &contacts), 0);
  EXPECT_EQ(contacts.contacts[1].contact, 1);
  EXPECT_EQ(contacts.contacts[2].contact, 1);
  EXPECT_EQ(contacts.contacts[0].contact, 0);
}

TEST_F(SolverMotion, SteppingInPlaceAlternatesTheFeet) {
  CalibrateTPose();
  Settle();
  std::string feet;
  const auto record = [&] {
    const char c = Feet();
    if (feet.empty() || feet.back() != c) feet += c;
  };
  // Each step lifts a thigh forward by 60 degrees over 10 device frames and puts it back.
  for (int step = 0; step < 4; ++step) {
    const int thigh = step % 2 == 0 ? 1 : 4;
    const int frames = 10;
    const float rate = (kPi / 3) / frames * 48;  // device frames come at 48 Hz
    for (int phase = 0; phase < 4; ++phase) {
      for (int i = 1; i <= frames; ++i) {
        Pose pose;
        float angle = 0, w = 0;
        if (phase == 0) angle = i * (kPi / 3) / frames, w = rate;
        if (phase == 1) angle = kPi / 3;
        if (phase == 2) angle = (frames - i) * (kPi / 3) / frames, w = -rate;
        pose.q[thigh] = {std::cos(-angle / 2), std::sin(-angle / 2), 0, 0};
        pose.rate[thigh] = {-w, 0, 0};
        Push(pose);
        record();
      }
    }
  }
  // Frames are solved when the next one arrives: the first record still shows both feet.
  EXPECT_EQ(feet, "BLBRBLBRB");
}

TEST_F(SolverMotion, FreeFallForcesNoContact) {
  CalibrateTPose();
  Settle();
  Pose falling;
  for (auto& a : falling.acceleration) a = {0, 0, -1};
  Push(falling);  // solves the last standing frame
  CalculatedData data;
  ASSERT_EQ(CkGetCalculatedData(0, &data), 0);
  float xt[126];
  for (int i = 0; i < 126; ++i) xt[i] = static_cast<float>(data.state[i]);
  for (int s = 0; s < kBodySegments; ++s) xt[6 * s + 2] -= 1.0f;  // a metre up
  CkUpdateXt(0, xt);
  for (int i = 0; i < 10; ++i) {
    Push(falling);
    ContactData contacts;
    CkGetContactData(0, &contacts);
    for (const auto& bone : contacts.contacts) EXPECT_EQ(bone.contact, 0) << "frame " << i;
  }
  // Ten device frames fall g t^2 / 2 = 0.1 m (depth grows).
  EXPECT_NEAR(Segment(0).z(), xt[2] + 0.5 * 9.79 * (20.0 / 96) * (20.0 / 96), 0.03);
}

TEST_F(SolverMotion, ZeroOutPutsTheHipsAtTheOrigin) {
  CalibrateTPose();
  Settle();
  const Pose still;
  CalculatedData data;
  ASSERT_EQ(CkGetCalculatedData(0, &data), 0);
  float xt[126];
  for (int i = 0; i < 126; ++i) xt[i] = static_cast<float>(data.state[i]);
  for (int s = 0; s < kBodySegments; ++s) xt[6 * s] += 3.0f, xt[6 * s + 1] -= 2.0f;
  CkUpdateXt(0, xt);
  const Eigen::Vector3f foot = Segment(3);
  const Eigen::Vector3f hipsBefore = Segment(0);
  EXPECT_EQ(CkZeroOutPosition(0), 0);
  const Eigen::Vector3f hips = Segment(0);
  EXPECT_EQ(hips.x(), 0.0f);
  EXPECT_EQ(hips.y(), 0.0f);
  EXPECT_EQ(hips.z(), 0.0f);
  EXPECT_NEAR(Segment(3).x(), foot.x() - xt[0], 1e-5);
  // The next frame keeps the hips over the origin; the ground takes their depth back to the
  // standing height.
  Push(still);
  EXPECT_NEAR(Segment(0).x(), 0.0f, 1e-3);
  EXPECT_NEAR(Segment(0).y(), 0.0f, 1e-3);
  EXPECT_NEAR(Segment(0).z(), hipsBefore.z(), 0.03f);
  CkZeroOutAllAvatar();
  EXPECT_EQ(Segment(0).x(), 0.0f);
}

TEST_F(SolverMotion, ForcedContactStateReachesTheNextFrameOnly) {
  CalibrateTPose();
  const Pose still;
  for (int i = 0; i < 30; ++i) Push(still);
  CkSetNextFrameContactState(0, 14, 1);
  CkSetNextFrameContactState(0, 3, 0);
  Push(still);  // two half-frames: the first takes the override
  ContactData contacts;
  CkGetContactData(0, &contacts);
  EXPECT_EQ(contacts.contacts[4].contact, 0);  // the second half-frame detects again
  EXPECT_EQ(contacts.contacts[4].edited, 0);
  EXPECT_EQ(CkGetPrevFrameContactState(0, 3), 1);
}

TEST_F(SolverMotion, SavedStateReplaysTheSameFrames) {
  CalibrateTPose();
  Settle();
  // Half-frames go straight to the avatar: the packet decoder's history is not part of the
  // saved state.
  ck::Avatar& avatar = *ck::g_manager->AvatarAt(0);
  ck::g_manager->Switches().footLock = 0;  // the foot lock keeps its own state too
  auto solve = [&](int i) {
    float q[CK_BONE_COUNT][4] = {}, acc[CK_BONE_COUNT][3] = {}, gyro[CK_BONE_COUNT][3] = {};
    const float a = 0.1f * std::sin(0.3f * i);
    for (int b = 0; b < CK_BONE_COUNT; ++b) q[b][0] = 1, acc[b][2] = 1;
    for (int b : {0, 20, 19, 18, 17}) {
      q[b][0] = std::cos(a / 2), q[b][2] = std::sin(a / 2);
      acc[b][0] = -std::sin(a), acc[b][2] = std::cos(a);
    }
    avatar.Input().OnRawPackParsed(i, q, acc, gyro);
  };
  for (int i = 0; i < 10; ++i) solve(i);
  IntegralState saved{};
  avatar.Solving().CaptureIntegralState(&saved);
  std::vector<CalculatedData> first(20);
  for (int i = 0; i < 20; ++i) {
    solve(10 + i);
    CkGetCalculatedData(0, &first[i]);
  }
  ASSERT_EQ(CkSetNextFrameIntegralState(0, &saved), 0);
  for (int i = 0; i < 20; ++i) {
    solve(10 + i);
    CalculatedData again;
    CkGetCalculatedData(0, &again);
    ASSERT_EQ(std::memcmp(again.state, first[i].state, sizeof again.state), 0) << "frame " << i;
  }
}

// A restored state's last input frame is saved again as it came, byte for byte, until the next
// frame replaces it.
TEST_F(SolverMotion, RestoredLastInputIsSavedAgainUnchanged) {
  CalibrateTPose();
  Settle();
  ck::Avatar& avatar = *ck::g_manager->AvatarAt(0);
  IntegralState saved{};
  avatar.Solving().CaptureIntegralState(&saved);
  // Values no frame would hold, at every float of the input (quaternions, accelerations, rates).
  constexpr std::size_t kInputBegin = 1112, kInputEnd = 7792;
  for (std::size_t i = kInputBegin; i < kInputEnd; ++i) {
    saved.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  avatar.Solving().RestoreIntegralState(&saved);
  IntegralState again{};
  avatar.Solving().CaptureIntegralState(&again);
  EXPECT_EQ(std::memcmp(again.bytes, saved.bytes, 4), 0);  // the input's byte count
  EXPECT_EQ(
      std::memcmp(again.bytes + kInputBegin, saved.bytes + kInputBegin, kInputEnd - kInputBegin),
      0);
}

// Arm-only mode solves nothing: the state's segment positions are the skeleton's joints placed by
// the bone rotations, with no velocities.
TEST_F(SolverMotion, ArmOnlyModePlacesTheSegmentsOnTheSkeleton) {
  ASSERT_EQ(CkSetSensorCombinationMode(0, 0), 1);
  Pose pose;
  const float a = kPi / 2;
  pose.q[9] = {std::cos(a / 2), 0, 0, std::sin(a / 2)};  // forearm turned forward about z
  pose.q[8] = {std::cos(0.3f), std::sin(0.3f), 0, 0};
  Push(pose);
  Push(pose);  // solves the first
  CalculatedData data;
  ASSERT_EQ(CkGetCalculatedData(0, &data), 0);
  auto position = [&](int s) {
    return Eigen::Vector3f(static_cast<float>(data.state[6 * s]),
                           static_cast<float>(data.state[6 * s + 1]),
                           static_cast<float>(data.state[6 * s + 2]));
  };
  // Each arm joint lies its bone's length along the bone's rotated axis from its parent.
  for (int bone : {9, 10}) {
    const Eigen::Vector3f step =
        ck::rotate(ck::fromWxyz(data.globalQuaternions[bone]), Eigen::Vector3f{1, 0, 0}) *
        CkGetBoneLength(0, static_cast<unsigned>(bone));
    const Eigen::Vector3f expected = position(bone - 1) + step;
    // (The decoded quaternions are a little longer than unit length.)
    EXPECT_NEAR(position(bone).x(), expected.x(), 1e-4) << bone;
    EXPECT_NEAR(position(bone).y(), expected.y(), 1e-4) << bone;
    EXPECT_NEAR(position(bone).z(), expected.z(), 1e-4) << bone;
  }
  EXPECT_GT(ck::length(position(10) - position(9)), 0.05f);
  for (int s = 0; s < kBodySegments; ++s) {
    for (int k = 3; k < 6; ++k) EXPECT_EQ(data.state[6 * s + k], 0.0) << s;
  }
}

}  // namespace
