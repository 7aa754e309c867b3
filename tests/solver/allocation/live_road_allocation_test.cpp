// The live road (framer -> avatar -> parser -> solver) must not allocate per frame.
#include <gtest/gtest.h>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "counted_allocations.h"
#include "support/ck_fixture.h"
#include "support/sensor_samples.h"

namespace {

using allocation_test::CountedAllocations;

void countFrames(void* user, int, int) { ++*static_cast<int*>(user); }
void ignoreSample(void*, int, const float*, const float*, const float*) {}
void countProgress(void* user, int, int, float) { ++*static_cast<int*>(user); }

std::vector<testsupport::Bytes> deviceFrames(int count, const std::vector<std::uint8_t>& ids) {
  std::vector<testsupport::Bytes> stream;
  for (int id = 0; id < count; ++id) stream.push_back(testsupport::deviceFrame(id & 0xFF, ids));
  return stream;
}

void push(const testsupport::Bytes& bytes) {
  CkPushData(bytes.data(), static_cast<int>(bytes.size()));
}

class LiveRoadAllocation : public CkLibTest {};

TEST(CountedAllocationsTest, SeesTheAllocationsOfItsScopeOnly) {
  std::vector<int> before(8);
  CountedAllocations allocations;
  std::vector<int> inside(1000);
  inside.push_back(1);
  EXPECT_EQ(allocations.count(), 2);
  EXPECT_EQ(allocations.firstSize(), 1000 * sizeof(int));
}

TEST_F(LiveRoadAllocation, PushingFramesAllocatesNothing) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  // Arm-only mode: every step of the road except the full-body solve.
  CkBindSensor(0, 8, 9);
  CkBindSensor(0, 9, 10);
  ASSERT_EQ(CkSetSensorCombinationMode(0, 0), 1);
  int frames = 0;
  RegisterCalculatedNotifyCallback(&frames, countFrames);
  CkRegisterRawSensorDataCallback(nullptr, ignoreSample);
  const std::vector<testsupport::Bytes> stream = deviceFrames(40, {9, 10});
  push(stream[0]);

  CountedAllocations allocations;
  for (std::size_t i = 1; i < stream.size(); ++i) push(stream[i]);
  EXPECT_EQ(frames, 2 * 39);
  EXPECT_EQ(allocations.count(), 0) << "first of " << allocations.firstSize() << " bytes";
}

TEST_F(LiveRoadAllocation, CollectingCalibrationSamplesAllocatesNothing) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  CkBindSensor(0, 8, 9);
  CkBindSensor(0, 9, 10);
  int reports = 0;
  CkRegisterCalibrationProgressHandle(&reports, countProgress);
  ASSERT_EQ(CkCalibrateAvatar(0, 0), 1);
  // 40 device frames: 80 of the T pose's 100 samples, so the pose does not complete.
  const std::vector<testsupport::Bytes> stream = deviceFrames(41, {9, 10});
  push(stream[0]);

  CountedAllocations allocations;
  for (std::size_t i = 1; i < stream.size(); ++i) push(stream[i]);
  EXPECT_EQ(reports, 2 * 40);
  EXPECT_EQ(allocations.count(), 0) << "first of " << allocations.firstSize() << " bytes";
}

TEST_F(LiveRoadAllocation, SolvingFullBodyFramesAllocatesNothing) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  std::vector<std::uint8_t> ids;
  for (int bone = 0; bone < 21; ++bone) {
    CkBindSensor(0, bone, bone + 1);
    ids.push_back(static_cast<std::uint8_t>(bone + 1));
  }
  ASSERT_EQ(CkGetSensorCombinationMode(0), 2);
  int frames = 0;
  RegisterCalculatedNotifyCallback(&frames, countFrames);
  const std::vector<testsupport::Bytes> stream = deviceFrames(30, ids);
  for (int i = 0; i < 5; ++i) push(stream[i]);

  long allocated = 0;
  for (std::size_t i = 5; i < stream.size(); ++i) {
    // The second half with the smoothing filter (which switches the foot lock off).
    if (i == 18) ck::g_manager->AvatarAt(0)->EnableSmoothing(1);
    CountedAllocations allocations;
    push(stream[i]);
    allocated += allocations.count();
  }
  EXPECT_EQ(frames, 2 * 29);
  EXPECT_EQ(allocated, 0);
}

}  // namespace
