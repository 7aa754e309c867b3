// The live road (framer -> avatar -> parser -> solver) must not allocate per frame.
#include <gtest/gtest.h>

#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "counted_allocations.h"
#include "support/ck_fixture.h"

namespace {

using allocation_test::allocationsOfLaterFrames;
using allocation_test::CountedAllocations;

void countFrames(void* user, int, int) { ++*static_cast<int*>(user); }
void ignoreSample(void*, int, const float*, const float*, const float*) {}
void countProgress(void* user, int, int, float) { ++*static_cast<int*>(user); }

TEST(CountedAllocationsTest, SeesTheAllocationsOfItsScopeOnly) {
  std::vector<int> before(8);
  CountedAllocations allocations;
  std::vector<int> inside(1000);
  inside.push_back(1);
  EXPECT_EQ(allocations.count(), 2);
  EXPECT_EQ(allocations.firstSize(), 1000 * sizeof(int));
}

class LiveRoadAllocation : public CkLibTest {
 protected:
  // One avatar with sensors 9 and 10 on the right upper arm and forearm.
  void BindArmSensors() {
    ASSERT_EQ(CkCreateAvatar(), 0);
    CkBindSensor(0, 8, 9);
    CkBindSensor(0, 9, 10);
  }
};

TEST_F(LiveRoadAllocation, PushingFramesAllocatesNothing) {
  BindArmSensors();
  // Arm-only mode: every step of the road except the full-body solve.
  ASSERT_EQ(CkSetSensorCombinationMode(0, 0), 1);
  int frames = 0;
  RegisterCalculatedNotifyCallback(&frames, countFrames);
  CkRegisterRawSensorDataCallback(nullptr, ignoreSample);
  EXPECT_EQ(allocationsOfLaterFrames({9, 10}, 1, 39), 0);
  EXPECT_EQ(frames, 2 * 39);
}

TEST_F(LiveRoadAllocation, CollectingCalibrationSamplesAllocatesNothing) {
  BindArmSensors();
  int reports = 0;
  CkRegisterCalibrationProgressHandle(&reports, countProgress);
  ASSERT_EQ(CkCalibrateAvatar(0, 0), 1);
  // 40 counted device frames: 80 of the T pose's 100 samples, so the pose does not complete.
  EXPECT_EQ(allocationsOfLaterFrames({9, 10}, 1, 40), 0);
  EXPECT_EQ(reports, 2 * 40);
}

TEST_F(LiveRoadAllocation, SolvingFullBodyFramesAllocatesNothing) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  const std::vector<std::uint8_t> ids = allocation_test::bindFullBody();
  ASSERT_EQ(CkGetSensorCombinationMode(0), 2);
  int frames = 0;
  RegisterCalculatedNotifyCallback(&frames, countFrames);
  // The second half with the smoothing filter (which switches the foot lock off).
  const auto smoothFromFrame18 = [](int frame) {
    if (frame == 18) ck::g_manager->AvatarAt(0)->Solving().EnableSmoothing(1);
  };
  EXPECT_EQ(allocationsOfLaterFrames(ids, 5, 25, smoothFromFrame18), 0);
  EXPECT_EQ(frames, 2 * 29);
}

}  // namespace
