// A recording of two avatars is pre-calculated again and again, each avatar solved on a thread
// of its own and its frames stored on another, while its loading progress callback reads the
// avatars' stored frames and solvers and other threads read the avatars, ask for the playback's
// figures and push live packets: no race, no hang, every report finds the frames in their order
// up to the last one solved, and every pass stores the same frames.
#include <atomic>
#include <string>

#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "hammer.h"
#include "support/raw_recording.h"

namespace hammer {
namespace {

constexpr int kAvatars = 2;
// Enough packets per avatar for several batches on each thread.
constexpr int kDeviceFrames = 80;

struct Reports {
  std::atomic<int> count{0};
  std::atomic<int> wrong{0};
};

// Reads what the solving and storing threads write: the progress reports run while they stand
// still.
void readStoredFrames(void* user, int done, int total) {
  auto* reports = static_cast<Reports*>(user);
  if (done < 0 || done > total) return;
  ++reports->count;
  for (int i = 0; i < ck::g_manager->AvatarCount(); ++i) {
    ck::Avatar& avatar = *ck::g_manager->AvatarAt(i);
    const ck::AvatarStoredFrames& stored = avatar.StoredFrames();
    const int count = stored.StoredFrameCount();
    for (int f = 0; f < count; ++f) {
      if (stored.StoredFrameAt(f)->frameIndex != f) ++reports->wrong;
    }
    if (count == 0) continue;
    const ck::StoredFrame* last = stored.StoredFrameAt(count - 1);
    // The solver's frame, only read here.
    const double* solved = const_cast<ck::Kalmansteps&>(avatar.Solving().Solver()).Frame().state;
    if (last->state == nullptr || solved == nullptr || last->state[0] != solved[0]) {
      ++reports->wrong;
    }
  }
}

class PreCalculationLanes : public HammerTest {
 protected:
  void SetUp() override {
    HammerTest::SetUp();
    testsupport::RecordingOptions options;
    options.avatars = kAvatars;
    options.deviceFrames = kDeviceFrames;
    recording = testsupport::recordSwayingActors(options);
    ASSERT_FALSE(recording.empty()) << CkGetLastErrorMessage();
    CkSetRunningMode(1);
    ck::g_manager->Playback().SetStoringThreads(ck::DataPlayRaw::StoringThreads::kAlways);
    ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), kAvatars) << CkGetLastErrorMessage();
    CkRegisterRawFileLoadingProgressHandle(&reports, &readStoredFrames);
  }
  void TearDown() override {
    CkRegisterRawFileLoadingProgressHandle(nullptr, nullptr);
    ck::g_manager->Playback().SetStoringThreads(ck::DataPlayRaw::StoringThreads::kAutomatic);
    HammerTest::TearDown();
  }

  std::string recording;
  Reports reports;
};

TEST_F(PreCalculationLanes, PassesWhileOthersReadAndPush) {
  const int expected = CkPreCalculateRawFile(0);
  ASSERT_GT(expected, 2 * kDeviceFrames - 10) << CkGetLastErrorMessage();
  std::atomic<int> differing{0};
  const Part calculator{[&](int) {
    if (CkPreCalculateRawFile(0) != expected) ++differing;
  }};
  const Part reader{[](int round) {
    CalculatedData data;
    CkGetCalculatedData(round % kAvatars, &data);
    float rates[CK_BONE_COUNT];
    CkGetSensorReceivingStatus(round % kAvatars, rates);
    CkRawDataPlayGetTotalFrames();
    CkGetAvatarCount();
  }};
  ClipPusher live(kAvatars);
  const Part pusher{[&live](int) { live.PushNextFrame(); }};
  RunSideBySide({calculator, reader, pusher}, 2);
  EXPECT_EQ(differing.load(), 0);
  EXPECT_GT(reports.count.load(), 2 * kDeviceFrames);
  EXPECT_EQ(reports.wrong.load(), 0);
  EXPECT_EQ(CkRawDataPlayGetTotalFrames(), expected);
}

}  // namespace
}  // namespace hammer
