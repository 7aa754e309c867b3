/*
 * Tests the prop functions of the C interface on avatar 0. A test sets a prop's sensor, parent,
 * installation or BVH flag, then reads the effect back through the interface, the avatar's
 * skeleton or the hierarchy text, where prop slot n is bone 160 + n. The frame tests register a
 * PropLog as callback before any frame runs, then feed it by pushed device frames or by playing a
 * recording. The last error code is shared by the calls, so each check of it directly follows the
 * call it is about.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "support/ck_fixture.h"
#include "support/recording_fixture.h"

namespace {

constexpr int kRightHand = 10;
constexpr int kRightFoot = 3;

// Every prop record the callback received.
struct PropLog {
  // Receives the log as the user pointer given at registration. The record is copied, so the log
  // does not depend on the data pointer once the callback has returned.
  static void Record(void* user, int avatar, const PropData* data) {
    auto* log = static_cast<PropLog*>(user);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->avatars.push_back(avatar);
    log->records.push_back(*data);
  }
  // Takes the lock, so it may run while records still arrive. The tests then read the vectors
  // directly, without the lock, which is right only after the pushes have returned or the playback
  // has paused.
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return records.size();
  }
  std::mutex mutex;
  std::vector<int> avatars;
  std::vector<PropData> records;
};

class PropsApi : public CkLibTest {
 protected:
  // The base setup must run first; the avatar created after it gets index 0, the one Avatar0 and
  // Hierarchy use.
  void SetUp() override {
    CkLibTest::SetUp();
    CkCreateAvatar();
  }
  ck::Avatar& Avatar0() { return *ck::g_manager->AvatarAt(0); }
  std::string Hierarchy() { return CkGetBvhInheritanceTxt(0); }
  // The hierarchy text from the joint's line on, up to the first closing brace.
  std::string JointBlock(const std::string& name) {
    const std::string text = Hierarchy();
    const std::size_t at = text.find("JOINT " + name);
    if (at == std::string::npos) return {};
    // In a BVH file a joint's OFFSET precedes its nested blocks, so the text up to the first brace
    // still holds this joint's own offset.
    return text.substr(at, text.find('}', at) - at);
  }
  // The bone of the prop joint's parent joint, -1 when the prop has no joint.
  int PropJointParent(int bone) {
    const ck::BvhJointNode* joint = ck::FindBvhJoint(Avatar0().Outputs().Skeleton(), bone);
    // A joint that has no parent gives -1 too.
    return joint != nullptr && joint->Parent() != nullptr ? joint->Parent()->bone : -1;
  }
  void Push(int frameId) {
    const testsupport::Bytes frame =
        testsupport::swayingDeviceFrame(static_cast<std::uint8_t>(frameId), frameId, 1);
    CkPushData(frame.data(), static_cast<int>(frame.size()));
  }
};

TEST_F(PropsApi, PropSlotsOutsideTheSevenAreRefused) {
  PropInfo info{};
  PropPosition position{};
  // The slots run from 0 to 6: -1 and 7 lie just outside either end, 1000 far beyond.
  for (const int prop : {-1, 7, 1000}) {
    EXPECT_EQ(CkPropBindSensor(0, prop, 5), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 20) << prop;
    EXPECT_EQ(CkPropRemoveSensor(0, prop), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 20);
    EXPECT_EQ(CkPropGetInfo(0, prop, &info), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 20);
    EXPECT_EQ(CkPropSetInfo(0, prop, &info), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 20);
    EXPECT_EQ(CkPropSetParent(0, prop, 3), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 20);
    // This getter returns the error code itself, where the calls around it return 0 and leave the
    // code to be fetched.
    EXPECT_EQ(CkPropGetInstallationPosition(0, prop, &position), 20);
    EXPECT_EQ(CkPropSetInstallationPosition(0, prop, &position), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 20);
    EXPECT_EQ(CkPropHandleNodeAsBVHPart(0, prop, 1), 0);
    EXPECT_EQ(CkGetLastErrorCode(), 20);
  }
}

TEST_F(PropsApi, ArgumentChecks) {
  EXPECT_EQ(CkPropBindSensor(0, 0, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 304);
  EXPECT_EQ(CkPropBindSensor(1, 0, 5), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  // -1 is an accepted parent. 167 is not: it is one past the bone of the last prop, 160 + 6 = 166.
  EXPECT_EQ(CkPropSetParent(0, 2, -1), 1);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(CkPropSetParent(0, 2, 167), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 400);
  // The missing avatar is reported ahead of the null output pointer.
  EXPECT_EQ(CkPropGetInstallationPosition(2, 0, nullptr), 500);
}

TEST_F(PropsApi, SensorAndInfoReachTheBindingAndComeBack) {
  EXPECT_EQ(CkPropBindSensor(0, 3, 42), 1);
  // Slot 3 is read as bone 160 + 3, so the prop shares the sensor binding of the ordinary bones.
  EXPECT_EQ(CkGetSensorId(0, 163), 42);
  PropInfo info;
  info.sensorId = 43;
  info.parentBone = kRightHand;
  std::memset(info.name, 'n', sizeof info.name);  // all 32 bytes, no terminating zero
  EXPECT_EQ(CkPropSetInfo(0, 3, &info), 1);
  PropInfo back;
  // Cleared first, so that a match can only come from what the getter wrote.
  std::memset(&back, 0, sizeof back);
  EXPECT_EQ(CkPropGetInfo(0, 3, &back), 1);
  EXPECT_EQ(back.sensorId, 43);
  EXPECT_EQ(back.parentBone, kRightHand);
  EXPECT_EQ(std::memcmp(back.name, info.name, sizeof info.name), 0);
  EXPECT_EQ(CkGetSensorId(0, 163), 43);
  EXPECT_EQ(CkPropRemoveSensor(0, 3), 1);
  EXPECT_EQ(CkGetSensorId(0, 163), 0);
}

TEST_F(PropsApi, JointWaitsForAParentThenHangsBelowIt) {
  CkPropBindSensor(0, 0, 30);
  // The call returns 1 although it sets 403: the request is accepted, but without a parent no
  // joint is added and the count stays at 59.
  EXPECT_EQ(CkPropHandleNodeAsBVHPart(0, 0, 1), 1);
  EXPECT_EQ(CkGetLastErrorCode(), 403);
  EXPECT_EQ(Avatar0().Outputs().BvhNodeCount(), 59);
  EXPECT_EQ(Hierarchy().find("Props0"), std::string::npos);
  // The wish is kept: choosing a parent adds the joint below RightHand.
  EXPECT_EQ(CkPropSetParent(0, 0, kRightHand), 1);
  EXPECT_EQ(Avatar0().Outputs().BvhNodeCount(), 60);
  EXPECT_EQ(PropJointParent(160), kRightHand);
  EXPECT_NE(Hierarchy().find("JOINT Props0"), std::string::npos);
  // Moved to another parent, it follows; taken out of the BVH, the count drops again.
  EXPECT_EQ(CkPropSetParent(0, 0, kRightFoot), 1);
  // Still 60: the joint is moved, not added a second time.
  EXPECT_EQ(Avatar0().Outputs().BvhNodeCount(), 60);
  EXPECT_EQ(PropJointParent(160), kRightFoot);
  EXPECT_EQ(CkPropHandleNodeAsBVHPart(0, 0, 0), 1);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(Avatar0().Outputs().BvhNodeCount(), 59);
  EXPECT_EQ(Hierarchy().find("Props0"), std::string::npos);
  EXPECT_EQ(PropJointParent(160), -1);
}

TEST_F(PropsApi, SameParentLeavesTheSkeletonAlone) {
  CkPropSetParent(0, 1, kRightHand);
  CkPropHandleNodeAsBVHPart(0, 1, 1);
  // Taken with the prop's joint already in place, so the new sensor ID below is the only
  // difference SetInfo brings.
  const std::string before = Hierarchy();
  PropInfo info{};
  info.sensorId = 31;
  info.parentBone = kRightHand;
  EXPECT_EQ(CkPropSetInfo(0, 1, &info), 1);
  EXPECT_EQ(Hierarchy(), before);
}

TEST_F(PropsApi, InstallationSetsTheJointOffsetAndLength) {
  CkPropBindSensor(0, 0, 30);
  CkPropSetParent(0, 0, kRightHand);
  CkPropHandleNodeAsBVHPart(0, 0, 1);
  PropPosition position{};
  // The hierarchy text shows a scaled by 100, so 0.1, 0.2, 0.3 become 10, 20, 30. The length comes
  // out as the distance from b to c: the root of 0.36 + 0.64 is 1.
  position.a = {0.1f, 0.2f, 0.3f};
  position.b = {0, 0, 0};
  position.c = {0, 0.6f, 0.8f};
  EXPECT_EQ(CkPropSetInstallationPosition(0, 0, &position), 1);
  PropPosition back{};
  // Success is 0 here, whereas the matching setter returns 1.
  EXPECT_EQ(CkPropGetInstallationPosition(0, 0, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &position, sizeof back), 0);
  const int order = ck::FindBvhJointOrder(Avatar0().Outputs().Skeleton(), 160);
  // Must hold before the cast below, which would turn a negative order into a huge unsigned index.
  // The bone info is looked up by this order, the bone offsets by bone number.
  ASSERT_GT(order, 0);
  BvhBoneInfo info{};
  ASSERT_EQ(CkGetBVHBoneInfo(0, static_cast<unsigned>(order), &info), 0);
  EXPECT_EQ(info.bone, 160);
  EXPECT_NEAR(info.length, 1.0f, 1e-6f);
  EXPECT_NEAR(Avatar0().Outputs().BoneOffsets()[160].z(), 30.0f, 1e-4f);
  EXPECT_NE(JointBlock("Props0").find("OFFSET 10.000 20.000 30.000"), std::string::npos)
      << JointBlock("Props0");
}

TEST_F(PropsApi, EverySolvedFrameReportsEachPropWithASensor) {
  testsupport::bindBodySensors(0, 1);
  CkPropBindSensor(0, 2, 60);  // the sensor sends nothing: the parser fills the bone
  CkPropSetParent(0, 2, kRightFoot);
  PropLog log;
  CkRegisterPropDataCallbackHandle(&log, &PropLog::Record);
  for (int f = 0; f < 6; ++f) Push(f);
  ASSERT_EQ(log.Count(), 10u);  // two half-frames per device frame, the last still pending
  for (std::size_t i = 0; i < log.records.size(); ++i) {
    EXPECT_EQ(log.records[i].bone, 162);
    EXPECT_EQ(log.records[i].sensorId, 60);
    // The index counts half-frames from 0, so a lost or doubled record would shift it.
    EXPECT_EQ(log.records[i].frameIndex, static_cast<int>(i));
  }
  // Full body: the trackers stand still.
  EXPECT_EQ(log.records.back().trackedPosition[0], 0.0f);
  EXPECT_EQ(log.records.back().trackedPosition[2], 0.0f);
  // Lower body: the tracker follows its parent.
  CkSetSensorCombinationMode(0, 3);
  // The numbers go on from 6, so the second run continues the same stream.
  for (int f = 6; f < 12; ++f) Push(f);
  const PropData last = log.records.back();
  EXPECT_NE(last.trackedPosition[0] + last.trackedPosition[1] + last.trackedPosition[2], 0.0f);
}

class PropsPlaybackApi : public testsupport::RecordingTest {};

TEST_F(PropsPlaybackApi, RecordingRestoresItsPropAndReportsItWhilePlaying) {
  testsupport::RecordingOptions options;
  options.deviceFrames = 6;
  options.propSensorId = 50;
  // Six device frames hold twelve half-frames, and all twelve count here; the live test above gets
  // only ten from six pushes.
  ASSERT_EQ(RecordAndPreCalculate(options), 12);
  ck::Avatar& avatar = *ck::g_manager->AvatarAt(0);
  PropInfo info{};
  // The test itself makes no prop call before this one, so the sensor and the parent must come
  // from the recording.
  ASSERT_EQ(CkPropGetInfo(0, 0, &info), 1);
  EXPECT_EQ(info.sensorId, 50);
  EXPECT_EQ(info.parentBone, kRightHand);
  EXPECT_EQ(avatar.Outputs().BvhNodeCount(), 60);
  PropLog log;
  CkRegisterPropDataCallbackHandle(&log, &PropLog::Record);
  CkRawDataPlaySetSpeed(1000.0f);
  CkRawDataPlayStart();
  // Playback goes on after the start call returns, so the records may be counted and read only
  // once it has paused.
  ASSERT_TRUE(WaitUntilPaused());
  ASSERT_EQ(log.Count(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(log.records[static_cast<std::size_t>(i)].frameIndex, i);
    EXPECT_EQ(log.records[static_cast<std::size_t>(i)].bone, 160);
  }
}

}  // namespace
