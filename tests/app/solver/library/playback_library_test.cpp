// A recording played back through the library's raw player.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "library/library_rig.h"
#include "tlcore/solver/raw_play_controller.h"
#include "tlcore/solver/stageplay_factor.h"

namespace {

using appsolvertest::LibraryRig;
using tlcore::solver::IPlayControllerBase;
using tlcore::solver::internal::RawPlayController;

// Positions the playback thread reports, with a wait for the next one beyond a frame.
class PlayedFrames : public IPlayControllerBase::IDelegate {
 public:
  void OnPlayingProgress(int position, int, IPlayControllerBase*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = position;
    changed_.notify_all();
  }
  bool WaitBeyond(int frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return last_ > frame; });
  }
  int Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int last_ = -1;
};

TEST(PlaybackThroughTheLibrary, AFrozenPositionHoldsWhileTheRecordingPlays) {
  LibraryRig rig(true);
  rig.AddSuitActor();
  const std::string recording = rig.RecordRawFile();
  RawPlayController player(rig.core.GetStageplayFactor());
  PlayedFrames played;
  player.SetDelegate(&played);
  rig.core.SetRunningMode(tlcore::solver::CoreSolver::kRecording, true);
  ASSERT_TRUE(player.Open(recording));
  EXPECT_EQ(player.GetOpenResult(), 1);
  const int total = rig.core.PreCalculateRawFile(false);
  ASSERT_GT(total, 40);
  EXPECT_EQ(player.GetTotalFrames(), total);

  player.Play();
  ASSERT_TRUE(played.WaitBeyond(2));
  player.FreezePosition();
  const int frozen = player.GetPlayingPosition();
  ASSERT_TRUE(played.WaitBeyond(frozen + 5));
  EXPECT_EQ(player.GetPlayingPosition(), frozen);
  player.Pause();
  player.UnfreezePosition();
  EXPECT_GT(player.GetPlayingPosition(), frozen);

  // Closing keeps the view's actors: the factor is suspended around it and resumed after.
  player.Close();
  EXPECT_FALSE(rig.core.GetStageplayFactor()->IsSuspended());
  player.SetDelegate(nullptr);
}

}  // namespace
