// The raw player and the play controller while a playback thread reports frames: delegates come
// and go, and a replaced delegate may be destroyed as soon as SetDelegate returns.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/event_log.h"
#include "fixtures/scripted_player.h"
#include "fixtures/solver_layer.h"

namespace {

using appsolvertest::EventLog;
using appsolvertest::ScriptedPlayer;
using appsolvertest::SolverLayer;
using tlcore::solver::IPlayControllerBase;
using tlcore::solver::PlayController;

// Writes its own memory on every call, so that a call after its destruction is seen.
class HeapDelegate : public IPlayControllerBase::IDelegate {
 public:
  void OnPlayingProgress(int position, int, IPlayControllerBase*) override {
    for (int& value : values_) value += position;
  }

 private:
  std::vector<int> values_ = std::vector<int>(32);
};

// Reports frames from a thread of its own until it goes.
class PlaybackThread {
 public:
  explicit PlaybackThread(ScriptedPlayer& player)
      : thread_([this, &player] {
          for (int frame = 0; !stop_.load(); frame = (frame + 1) % 60) player.Report(frame);
        }) {}
  ~PlaybackThread() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(PlayerThreads, AReplacedDelegateMayGoAsSoonAsSetDelegateReturns) {
  ckdouble::FreshDouble fresh;
  tlcore::solver::internal::StageplayFactor factor;
  ScriptedPlayer player(&factor);
  PlaybackThread playback(player);
  for (int round = 0; round < 3000; ++round) {
    auto* delegate = new HeapDelegate;
    player.SetDelegate(delegate);
    player.SetDelegate(round % 2 == 0 ? nullptr : new HeapDelegate);
    delete delegate;
    if (round % 2 != 0) {
      IPlayControllerBase::IDelegate* last = player.GetDelegate();
      player.SetDelegate(nullptr);
      delete last;
    }
  }
}

// Replaces the player's delegate from inside its own progress call.
class SelfReplacing : public IPlayControllerBase::IDelegate {
 public:
  explicit SelfReplacing(ScriptedPlayer& player) : player_(player) {}
  void OnPlayingProgress(int, int, IPlayControllerBase*) override {
    ++calls;
    player_.SetDelegate(nullptr);
  }
  int calls = 0;

 private:
  ScriptedPlayer& player_;
};

TEST(PlayerThreads, ADelegateMayReplaceItselfFromItsOwnCall) {
  ckdouble::FreshDouble fresh;
  tlcore::solver::internal::StageplayFactor factor;
  ScriptedPlayer player(&factor);
  SelfReplacing delegate(player);
  player.SetDelegate(&delegate);
  player.Report(3);
  player.Report(4);
  EXPECT_EQ(delegate.calls, 1);
  EXPECT_EQ(player.GetDelegate(), nullptr);
}

TEST(PlayerThreads, TheControllerLoopsOnThePlaybackThreadWhileTheGuiThreadChangesIt) {
  ckdouble::FreshDouble fresh;
  SolverLayer<ScriptedPlayer> layer;
  PlayController& controller = layer.controller;
  ASSERT_TRUE(controller.Open("/data/take.raw", true));
  controller.SetRepeat(true);
  controller.SetPlayRange(0, 30);
  controller.Play(true);
  {
    PlaybackThread playback(layer.player);
    for (int round = 0; round < 2000; ++round) {
      EventLog log;
      controller.AddDelegate(&log);
      controller.AddPlayingDelegate(&log);
      controller.SetPlayRange(round % 10, 30 + round % 20);
      controller.SetSpeed(1.0f + static_cast<float>(round % 4));
      controller.SetRepeat(round % 3 != 0);
      if (round % 50 == 0) controller.Play(true);
      controller.RemovePlayingDelegate(&log);
      controller.RemoveDelegate(&log);
    }
  }
  controller.Pause(true);
  EXPECT_EQ(controller.GetPlayState(), PlayController::kPaused);
}

}  // namespace
