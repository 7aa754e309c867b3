// The live road (framer -> avatar -> parser -> frame outputs) must not allocate per frame. Every
// allocation of this test program is counted while a test asks for it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "support/ck_fixture.h"
#include "support/sensor_samples.h"

namespace {

// Atomic because the operators below serve the whole program, including the library's own threads.
// Counting is switched on only around the pushes, so set-up and the test framework stay out of the
// tally.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* countedAllocation(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
  // malloc(0) may return null, which would look like a failure here, while operator new must give
  // a non-null pointer even for size 0.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
// The throwing version does the counting; its bad_alloc is turned into null, since an exception
// leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAllocation(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
// Memory from the operators above comes from malloc, so each delete form has to hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

void countFrames(void* user, int, int) { ++*static_cast<int*>(user); }
void ignoreSample(void*, int, const float*, const float*, const float*) {}

class LiveRoadAllocation : public CkLibTest {};

TEST_F(LiveRoadAllocation, PushingFramesAllocatesNothing) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  // Arm-only mode: every step of the road except the full-body solve.
  CkBindSensor(0, 8, 9);
  CkBindSensor(0, 9, 10);
  ASSERT_EQ(CkSetSensorCombinationMode(0, 0), 1);
  int frames = 0;
  RegisterCalculatedNotifyCallback(&frames, countFrames);
  CkRegisterRawSensorDataCallback(nullptr, ignoreSample);

  // The stream is built ahead because its vectors allocate. The first frame goes in uncounted,
  // which leaves one-time allocations outside the measurement.
  std::vector<testsupport::Bytes> stream;
  for (int id = 0; id < 40; ++id) stream.push_back(testsupport::deviceFrame(id & 0xFF, {9, 10}));
  CkPushData(stream[0].data(), static_cast<int>(stream[0].size()));

  g_counting = true;
  for (std::size_t i = 1; i < stream.size(); ++i) {
    CkPushData(stream[i].data(), static_cast<int>(stream[i].size()));
  }
  g_counting = false;
  // 40 device frames give 78 callbacks, two for each but one. The check also shows that the road
  // really ran: an idle one would allocate nothing too.
  EXPECT_EQ(frames, 2 * 39);
  EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace

namespace {

void countProgress(void* user, int, int, float) { ++*static_cast<int*>(user); }

TEST_F(LiveRoadAllocation, CollectingCalibrationSamplesAllocatesNothing) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  CkBindSensor(0, 8, 9);
  CkBindSensor(0, 9, 10);
  int reports = 0;
  CkRegisterCalibrationProgressHandle(&reports, countProgress);
  ASSERT_EQ(CkCalibrateAvatar(0, 0), 1);

  // 40 device frames: 80 of the T pose's 100 samples, so the pose does not complete.
  std::vector<testsupport::Bytes> stream;
  for (int id = 0; id < 41; ++id) stream.push_back(testsupport::deviceFrame(id & 0xFF, {9, 10}));
  CkPushData(stream[0].data(), static_cast<int>(stream[0].size()));

  // The tally is shared by the whole program, so what an earlier test may have left is cleared.
  g_allocations = 0;
  g_counting = true;
  for (std::size_t i = 1; i < stream.size(); ++i) {
    CkPushData(stream[i].data(), static_cast<int>(stream[i].size()));
  }
  g_counting = false;
  EXPECT_EQ(reports, 2 * 40);
  EXPECT_EQ(g_allocations.load(), 0);
}

TEST_F(LiveRoadAllocation, SolvingFullBodyFramesAllocatesNothing) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  std::vector<std::uint8_t> ids;
  for (int bone = 0; bone < 21; ++bone) {
    CkBindSensor(0, bone, bone + 1);
    ids.push_back(static_cast<std::uint8_t>(bone + 1));
  }
  // The mode is asserted, because another one would measure a different road than the full-body
  // solve.
  ASSERT_EQ(CkGetSensorCombinationMode(0), 2);
  int frames = 0;
  RegisterCalculatedNotifyCallback(&frames, countFrames);
  std::vector<testsupport::Bytes> stream;
  for (int id = 0; id < 30; ++id) stream.push_back(testsupport::deviceFrame(id & 0xFF, ids));
  // Five frames of warm-up before anything is counted.
  for (int i = 0; i < 5; ++i) CkPushData(stream[i].data(), static_cast<int>(stream[i].size()));

  g_allocations = 0;
  for (std::size_t i = 5; i < stream.size(); ++i) {
    // The second half with the smoothing filter (which switches the foot lock off).
    if (i == 18) ck::g_manager->AvatarAt(0)->EnableSmoothing(1);
    // Counting opens and closes around each push, so whatever EnableSmoothing allocates when
    // switched on stays out. Frames 5 to 17 run without smoothing, 18 to 29 with it.
    g_counting = true;
    CkPushData(stream[i].data(), static_cast<int>(stream[i].size()));
    g_counting = false;
  }
  EXPECT_EQ(frames, 2 * 29);
  EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
