// The road of a device frame through the C interface: packets in, half-frames solved and
// announced, the last frame read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "support/ck_fixture.h"
#include "support/sensor_samples.h"

namespace {

using testsupport::Bytes;

// One call of the calculated callback. The frame is held through a pointer, so copies of this
// record made as the vector grows share the data.
struct Announced {
  int avatar;
  int frameIndex;
  std::shared_ptr<CalculatedData> data;  // the last frame as read from inside the callback
};

struct Progress {
  int avatar;
  int pose;
  float fraction;
};

// Reads the last frame from inside the notification, so the library must have stored the frame
// before announcing it and must accept this call during the callback. Each call allocates its own
// buffer, which keeps earlier frames intact for later comparison.
void onCalculated(void* user, int avatar, int frameIndex) {
  auto data = std::make_shared<CalculatedData>();
  EXPECT_EQ(CkGetCalculatedData(avatar, data.get()), 0);
  static_cast<std::vector<Announced>*>(user)->push_back({avatar, frameIndex, data});
}

// The user pointer must be the vector given at registration, and that vector must outlive the
// pushes that report progress.
void onProgress(void* user, int avatar, int pose, float fraction) {
  static_cast<std::vector<Progress>*>(user)->push_back({avatar, pose, fraction});
}

// Starts each test with avatar 0 and a callback that records the announced half-frames in
// announced_. Pushing a frame mostly shows its effect one push later, because a frame is completed
// by the start of the next, so tests push one frame more than they expect to see solved.
class FramePipeline : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
    RegisterCalculatedNotifyCallback(&announced_, onCalculated);
  }
  void PushFrame(int frameId, const std::vector<std::uint8_t>& sensors) {
    const Bytes bytes = testsupport::deviceFrame(static_cast<std::uint8_t>(frameId), sensors);
    CkPushData(bytes.data(), static_cast<int>(bytes.size()));
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const Announced& a : announced_) ids.push_back(a.frameIndex);
    return ids;
  }
  // Compares the 16 bytes of four floats and not nearly equal values: a bone filled from a
  // neighbour must hold an exact copy.
  static bool SameQuaternion(const CalculatedData& d, int a, int b) {
    return std::memcmp(d.globalQuaternions[a], d.globalQuaternions[b], 16) == 0;
  }
  ck::Avatar& Avatar0() { return *ck::g_manager->AvatarAt(0); }

  std::vector<Announced> announced_;
};

TEST_F(FramePipeline, DeviceFrameIsSolvedWhenTheNextOneBegins) {
  CkBindSensor(0, 0, 1);
  CkBindSensor(0, 18, 19);
  PushFrame(3, {1, 19});
  EXPECT_TRUE(announced_.empty());
  PushFrame(4, {1});
  // Each device frame holds two samples, numbered 2 * id and 2 * id + 1, so frame 3 becomes 6 and
  // 7. Frame 4 is still open and announces nothing.
  ASSERT_EQ(Ids(), (std::vector<int>{6, 7}));
  EXPECT_EQ(announced_[0].avatar, 0);
  // Hips carry sensor 1's first sample, then its second.
  const tk::SensorFrameSamples sent = testsupport::sensorFrameSamples(1, 3);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(announced_[0].data->globalQuaternions[0][i],
                sent.first.quaternion[i] * testsupport::kDecodedQuaternionScale, 2e-5f);
    EXPECT_NEAR(announced_[1].data->globalQuaternions[0][i],
                sent.second.quaternion[i] * testsupport::kDecodedQuaternionScale, 2e-5f);
  }
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

TEST_F(FramePipeline, FrameIdWrapsFrom255To0) {
  CkBindSensor(0, 0, 1);
  for (int id : {254, 255, 0, 1}) PushFrame(id, {1});
  // Frame 254 gives 508 and 509, frame 255 gives 510 and 511, and frame 0 starts again at 0. Frame
  // 1 only closes frame 0.
  EXPECT_EQ(Ids(), (std::vector<int>{508, 509, 510, 511, 0, 1}));
}

TEST_F(FramePipeline, HalfFrequencyModeSolvesOnlyOddHalfFrames) {
  CkBindSensor(0, 0, 1);
  CkEnableHalfFrequenceCalculationMode(1);
  for (int id : {10, 11, 12}) PushFrame(id, {1});
  // Frames 10 and 11 are closed, and of 20 to 23 only the odd numbers are solved. Frame 12 stays
  // open until the push at the end of this test.
  EXPECT_EQ(Ids(), (std::vector<int>{21, 23}));

  // Avatars created later start in the mode too.
  ASSERT_EQ(CkCreateAvatar(), 1);
  CkSetSensorSuitType(1);
  CkBindSensor(1, 0, 5);
  announced_.clear();
  for (int id : {1, 2}) {
    const Bytes bytes = testsupport::deviceFrame(static_cast<std::uint8_t>(id), {5});
    CkPushDataForAvatar(1, bytes.data(), static_cast<int>(bytes.size()));
  }
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_EQ(announced_[0].avatar, 1);
  EXPECT_EQ(announced_[0].frameIndex, 3);

  CkEnableHalfFrequenceCalculationMode(0);
  announced_.clear();
  // Closes frame 12, which was pushed while the mode was on. Both halves come out, so the mode in
  // force when a frame is solved decides, not the one at its arrival.
  PushFrame(13, {1});
  EXPECT_EQ(Ids(), (std::vector<int>{24, 25}));
}

TEST_F(FramePipeline, BonesWithoutSensorsAreFilledFromTheirNeighbours) {
  CkBindSensor(0, 0, 1);    // Hips
  CkBindSensor(0, 18, 19);  // Spine2
  CkBindSensor(0, 8, 9);    // RightArm
  PushFrame(1, {1, 19, 9});
  PushFrame(2, {1});
  ASSERT_EQ(announced_.size(), 2u);
  const CalculatedData& d = *announced_[0].data;
  // The checks below need this: if Hips and Spine2 were equal, they could not tell which of the
  // two a bone was filled from.
  EXPECT_FALSE(SameQuaternion(d, 0, 18));
  EXPECT_TRUE(SameQuaternion(d, 1, 0)) << "RightUpLeg from Hips";
  EXPECT_TRUE(SameQuaternion(d, 3, 0)) << "RightFoot down the chain";
  EXPECT_TRUE(SameQuaternion(d, 4, 0)) << "LeftUpLeg from Hips";
  EXPECT_TRUE(SameQuaternion(d, 7, 18)) << "RightShoulder from Spine2";
  EXPECT_TRUE(SameQuaternion(d, 9, 8)) << "RightForeArm from RightArm";
  EXPECT_TRUE(SameQuaternion(d, 10, 8));
  EXPECT_TRUE(SameQuaternion(d, 12, 18)) << "LeftArm from LeftShoulder from Spine2";
  EXPECT_TRUE(SameQuaternion(d, 15, 18)) << "Head without a sensor takes Spine2";
  EXPECT_TRUE(SameQuaternion(d, 16, 18));
  EXPECT_TRUE(SameQuaternion(d, 20, 0)) << "Spine from the bound Hips";
  // A chain of copies: bone 10 was filled from bone 8, so bone 29 ends up with the arm sensor's
  // value too.
  EXPECT_TRUE(SameQuaternion(d, 29, 10)) << "in-hand bones follow the hand";
}

TEST_F(FramePipeline, SilentSensorRepeatsItsLastValues) {
  CkBindSensor(0, 0, 1);
  CkBindSensor(0, 18, 19);
  PushFrame(1, {1, 19});
  PushFrame(2, {1});  // sensor 19 silent
  PushFrame(3, {1});
  ASSERT_EQ(announced_.size(), 4u);
  // Entries 0 and 1 are the halves of frame 1, entries 2 and 3 those of frame 2. Both later halves
  // must repeat entry 1, the last sample sensor 19 sent, and not replay the pair.
  EXPECT_EQ(std::memcmp(announced_[2].data->globalQuaternions[18],
                        announced_[1].data->globalQuaternions[18], 16),
            0);
  EXPECT_EQ(std::memcmp(announced_[3].data->globalQuaternions[18],
                        announced_[1].data->globalQuaternions[18], 16),
            0);
}

TEST_F(FramePipeline, CalibrationCollectsSamplesAndProducesNoOutput) {
  std::vector<Progress> progress;
  CkRegisterCalibrationProgressHandle(&progress, onProgress);
  CkBindSensor(0, 8, 9);
  CkBindSensor(0, 0, 1);
  PushFrame(0, {1, 9});
  PushFrame(1, {1, 9});
  // Frame 0 is solved here and frame 1 is still open when calibration starts, which makes frame 1
  // the first one collected.
  ASSERT_EQ(announced_.size(), 2u);
  CalculatedData before;
  CkGetCalculatedData(0, &before);

  ASSERT_EQ(CkCalibrateAvatar(0, 0), 1);
  announced_.clear();
  // The T pose keeps 100 samples: frames 1..50, the last handed on when frame 51 begins.
  for (int id = 2; id <= 50; ++id) PushFrame(id, {1, 9});
  EXPECT_TRUE(announced_.empty()) << "no frame is solved while a pose calibrates";
  CalculatedData during;
  CkGetCalculatedData(0, &during);
  // The last frame must stay readable and unchanged during calibration.
  EXPECT_EQ(std::memcmp(&before.globalQuaternions, &during.globalQuaternions,
                        sizeof before.globalQuaternions),
            0);
  // Pushing frame 50 has closed frames 1 to 49, and 49 * 2 = 98 samples with one progress call
  // each. The first call reports 1 / 100.
  ASSERT_EQ(progress.size(), 98u);
  EXPECT_FLOAT_EQ(progress.front().fraction, 0.01f);
  EXPECT_EQ(progress.front().pose, 0);
  EXPECT_EQ(progress.front().avatar, 0);
  EXPECT_FALSE(Avatar0().Calibration().IsCalibrationStepDone(0));

  PushFrame(51, {1, 9});
  // Frame 51 closes frame 50, whose two samples complete the hundred. Frame 51 itself is then
  // solved normally as 102 and 103.
  ASSERT_EQ(progress.size(), 100u);
  EXPECT_FLOAT_EQ(progress.back().fraction, 1.0f);
  EXPECT_TRUE(Avatar0().Calibration().IsCalibrationStepDone(0));
  EXPECT_TRUE(announced_.empty());

  PushFrame(52, {1, 9});
  EXPECT_EQ(Ids(), (std::vector<int>{102, 103})) << "solving resumes after the pose completes";
  EXPECT_EQ(progress.size(), 100u);
}

TEST_F(FramePipeline, CalibrationNeedsTheBonesOfThePose) {
  EXPECT_EQ(CkCalibrateAvatar(0, 2), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 601);
  EXPECT_EQ(CkCalibrateAvatar(0, 4), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  EXPECT_EQ(CkCalibrateAvatar(3, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  // Pose -1 leaves 601 here, whereas CkCalibrateAvatar answers pose 4 with 22; the two codes
  // should not be confused.
  EXPECT_EQ(CkCanCalibratePose(0, -1), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 601);
  CkBindSensor(0, 1, 2);
  CkBindSensor(0, 2, 3);
  CkBindSensor(0, 4, 5);
  CkBindSensor(0, 5, 6);
  // Bones 1, 2, 4 and 5 are enough for pose 2, which was refused above while nothing was bound.
  EXPECT_EQ(CkCanCalibratePose(0, 2), 1);
}

TEST_F(FramePipeline, LastFrameOfAnUnsolvedModeOutlivesThePush) {
  CkBindSensor(0, 8, 9);
  ASSERT_EQ(CkSetSensorCombinationMode(0, 0), 1);
  PushFrame(1, {9});
  PushFrame(2, {9});
  ASSERT_EQ(Ids(), (std::vector<int>{2, 3}));
  // Read after the push returned: the record lives in the avatar, not on the pushing stack.
  CalculatedData data;
  ASSERT_EQ(CkGetCalculatedData(0, &data), 0);
  const tk::SensorFrameSamples sent = testsupport::sensorFrameSamples(9, 1);
  for (int i = 0; i < 4; ++i) {
    // The last half-frame is number 3, the second half of frame 1, so the second sample is the one
    // to compare with.
    EXPECT_NEAR(data.globalQuaternions[8][i],
                sent.second.quaternion[i] * testsupport::kDecodedQuaternionScale, 2e-5f);
  }
  EXPECT_EQ(Avatar0().Outputs().LastFrame()->frameIndex, 3);
}

TEST_F(FramePipeline, PushedSamplesAreSolvedOnRequest) {
  CkBindSensor(0, 0, 1);
  // Sensor 7 is bound to no bone; its sample is accepted without an error and does not disturb the
  // solving of sensor 1.
  const SensorData samples[] = {{1, {0.0f, 1.0f, 0.0f, 0.0f}, {0, 0, 256}, {0, 0, 0}},
                                {7, {1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}}};
  EXPECT_EQ(CkPushSensorData(0, 42, samples, 2), 0);
  EXPECT_TRUE(announced_.empty());
  EXPECT_EQ(CkCalcCurrentFrame(0), 0);
  // The frame number given by the caller is announced as it is, without the doubling applied to
  // device frames.
  ASSERT_EQ(Ids(), (std::vector<int>{42}));
  EXPECT_EQ(announced_[0].data->globalQuaternions[0][1], 1.0f);
  // 1 g along z, turned half a circle about x into the solver frame.
  EXPECT_FLOAT_EQ(announced_[0].data->globalAccelerations[0][2], -1.0f);
  EXPECT_TRUE(SameQuaternion(*announced_[0].data, 18, 0));

  // A count of zero is valid and leaves no error behind.
  EXPECT_EQ(CkPushSensorData(0, 1, samples, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(CkPushSensorData(2, 1, samples, 1), 500);
  EXPECT_EQ(CkCalcCurrentFrame(2), 500);
}

TEST_F(FramePipeline, GatesStopTheSequenceBeforeTheOutputs) {
  CkBindSensor(0, 0, 1);
  ck::ManagerSwitches& switches = ck::g_manager->Switches();
  // Each switch must be set before the push that closes a frame, since that push is when the frame
  // is solved. Pushing frame 2 tests frame 1 against preCalculating, frame 3 tests frame 2 against
  // silentReplay, and frame 4 tests frame 3 against suppressed outputs.
  switches.preCalculating = 1;
  PushFrame(1, {1});
  PushFrame(2, {1});
  switches.preCalculating = 0;
  switches.silentReplay = 1;
  PushFrame(3, {1});
  switches.silentReplay = 0;
  Avatar0().Outputs().SetOutputsSuppressed(true);
  PushFrame(4, {1});
  Avatar0().Outputs().SetOutputsSuppressed(false);
  EXPECT_TRUE(announced_.empty());
  switches.feeding = 1;
  PushFrame(5, {1});
  switches.feeding = 0;
  EXPECT_TRUE(announced_.empty()) << "frames fed by playback are completed but kept";
  // With all gates open again, frame 5 is closed and gives 10 and 11. Nothing from frames 1 to 4
  // is announced late.
  PushFrame(6, {1});
  EXPECT_EQ(Ids(), (std::vector<int>{10, 11}));
}

TEST_F(FramePipeline, MagneticImmunityLevels) {
  EXPECT_EQ(CkEnableMagneticImmune(0, 3), 22);
  EXPECT_EQ(CkEnableMagneticImmune(5, 3), 22) << "the level is checked first";
  EXPECT_EQ(CkEnableMagneticImmune(5, 1), 500);
  // The reference is taken once and read after each call, so the level has to change in the
  // avatar's existing solver.
  const ck::Kalmansteps& solver = Avatar0().Solving().Solver();
  EXPECT_EQ(CkEnableMagneticImmune(0, 1), 0);
  EXPECT_EQ(solver.MagneticImmuneLevel(), 1);
  EXPECT_EQ(CkEnableMagneticImmune(0, 2), 0);
  EXPECT_EQ(solver.MagneticImmuneLevel(), 2);
  EXPECT_EQ(CkEnableMagneticImmune(0, 0), 0);
  EXPECT_EQ(solver.MagneticImmuneLevel(), 0);
  EXPECT_EQ(CkEnableMagneticImmune(0, -1), 22);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
}

TEST_F(FramePipeline, LostDataFittingReachesExistingAvatarsOnly) {
  CkEnableLostDataFitting(1);
  EXPECT_TRUE(Avatar0().Input().Parser().LostDataFitting());
  CkCreateAvatar();
  // The call changes the avatars present at that moment and is not remembered for later ones,
  // unlike half-frequency mode, which new avatars take over.
  EXPECT_FALSE(ck::g_manager->AvatarAt(1)->Input().Parser().LostDataFitting());
}

TEST_F(FramePipeline, ExcessFrameDataListsTheSamplesOfBoundBones) {
  CkBindSensor(0, 3, 4);
  CkSetSensorAcceleratorType(0, 3, 1);
  auto state = std::make_unique<IntegralState>();
  std::memset(state.get(), 0, sizeof *state);
  const float q[4] = {0.5f, -0.5f, 0.5f, -0.5f};
  const float acc[3] = {1.0f, -2.0f, 0.5f};
  const float gyro[3] = {0.017453f * 100, 0.0f, -0.017453f * 3};
  // Values are placed for bone 3 by its index in three arrays: quaternions start at 1112 with 16
  // bytes a bone, accelerations at 3784 and gyro values at 5788 with 12 bytes a bone. Bone 3's
  // quaternion thus lies at 1160.
  std::memcpy(state->bytes + 1112 + 16 * 3, q, 16);
  std::memcpy(state->bytes + 3784 + 12 * 3, acc, 12);
  std::memcpy(state->bytes + 5788 + 12 * 3, gyro, 12);
  std::vector<SensorData> out(CK_BONE_COUNT);
  // The filler makes the zeros expected for unbound bone 2 meaningful: the export must write them,
  // because untouched memory would still hold 0xAB.
  std::memset(out.data(), 0xAB, out.size() * sizeof(SensorData));
  ASSERT_EQ(CkGetExcessFrameData(0, state.get(), out.data()), 0);
  EXPECT_EQ(out[3].sensorId, 4);
  EXPECT_EQ(std::memcmp(out[3].quaternion, q, 16), 0);
  // Acceleration is scaled by 128, so 1.0, -2.0 and 0.5 become 128, -256 and 64. Gyro values are
  // divided by 0.017453, which turns the inputs into 100 and -3.
  EXPECT_EQ(out[3].acceleration[0], 128);
  EXPECT_EQ(out[3].acceleration[1], -256);
  EXPECT_EQ(out[3].acceleration[2], 64);
  EXPECT_EQ(out[3].gyro[0], 100);
  EXPECT_EQ(out[3].gyro[2], -3);
  EXPECT_EQ(out[2].sensorId, 0);
  EXPECT_EQ(out[2].quaternion[0], 0.0f);
  EXPECT_EQ(CkGetExcessFrameData(1, state.get(), out.data()), 500);
}

TEST_F(FramePipeline, QueriesBeforeAnyFrameReadZeros) {
  CalculatedData data;
  // Filling with a nonzero byte separates fields that the export sets to zero from the reserved
  // range it must leave alone.
  std::memset(&data, 0x5A, sizeof data);
  ASSERT_EQ(CkGetCalculatedData(0, &data), 0);
  EXPECT_EQ(data.state[0], 0.0);
  EXPECT_EQ(data.globalQuaternions[166][3], 0.0f);
  EXPECT_EQ(data.reserved[0], 0x5A) << "bytes 1008..8015 are not written";
  FeetPoints feet;
  ASSERT_EQ(CkGetFeetPoints(0, &feet), 0);
  EXPECT_EQ(feet.rightFootContactPoint, 0);
  const CkVec3 mass = CkGetBoneMass(0);
  EXPECT_EQ(mass.x, 0.0f);
  EXPECT_EQ(CkGetCalculatedData(4, &data), 500);
  EXPECT_EQ(CkPostProcess(4, 0), 500);
}

}  // namespace
