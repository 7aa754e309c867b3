// The play controller panel and the contact editor while playback threads report frames (and reach
// the end of the play range, where the controller pauses and loops from those threads): their
// callbacks only emit, the widgets change on the GUI thread, and panels and editors come and go,
// and the recording closes and opens again, while the reports arrive.
#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/scripted_player.h"
#include "fixtures/solver_layer.h"
#include "review/contact_edit.h"
#include "review/pixel_slider.h"
#include "review/vt_play_controller_panel.h"

namespace {

using appsolvertest::ScriptedPlayer;
using appsolvertest::SolverLayer;
using tlcore::solver::PlayController;

constexpr int kFrames = 200;

// Threads that report frames, each on its own walk through the recording, as many as they are
// allowed: the test hands out reports round by round, so that the queued signals cannot pile up
// faster than the GUI thread delivers them.
class PlaybackThreads {
 public:
  PlaybackThreads(ScriptedPlayer& player, int count) {
    for (int t = 0; t < count; ++t) {
      threads_.emplace_back([this, &player, t] {
        for (int frame = t; takeReport(); frame = (frame + 7) % kFrames) {
          player.Report(frame);
          std::lock_guard<std::mutex> lock(mutex_);
          ++reports_;
          changed_.notify_all();
        }
      });
    }
  }
  ~PlaybackThreads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  void allow(int reports) {
    std::lock_guard<std::mutex> lock(mutex_);
    allowed_ += reports;
    changed_.notify_all();
  }
  // Until every report allowed so far has been made.
  void waitForReports(int total) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return reports_ >= total; });
  }
  int reports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }

 private:
  // Waits for a report to be allowed; false when the threads are to stop.
  bool takeReport() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stop_ || allowed_ > 0; });
    if (stop_) return false;
    --allowed_;
    return true;
  }

  std::mutex mutex_;  // guards the counts and the stop flag; never held while reporting
  std::condition_variable changed_;
  bool stop_ = false;
  int allowed_ = 0;
  int reports_ = 0;
  std::vector<std::thread> threads_;
};

void reopen(PlayController& controller) {
  controller.Close(PlayController::kCloseForNextFile);
  ASSERT_TRUE(controller.Open("/data/take.raw", true));
  controller.SetPlayRange(0, kFrames - 1);
  controller.Play(true);
}

TEST(ReviewThreads, ReportsFromPlaybackThreadsChangeThePanelAndTheEditorOnTheGuiThreadOnly) {
  ckdouble::FreshDouble fresh;
  SolverLayer<ScriptedPlayer> layer;
  layer.player.total = kFrames;
  PlayController& controller = layer.controller;
  controller.SetRepeat(true);
  reopen(controller);

  PlaybackThreads playback(layer.player, 3);
  int shown = 0;
  for (int round = 0; round < 120; ++round) {
    // Half of the round's reports while the widgets are made and register, half after.
    playback.allow(75);
    auto panel = std::make_unique<VTPlayControllerPanel>(nullptr, &layer.core, &layer.controller);
    auto editor = std::make_unique<ContactEdit>(nullptr, &layer.controller, &layer.actors,
                                                &layer.actorSolver);
    // Opening again tells the new editor of the raw file, and the new panel of its frames.
    if (round % 2 == 0) reopen(controller);
    playback.allow(75);
    // The reports that were queued reach the widgets here, on this thread.
    playback.waitForReports(150 * (round + 1));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(panel->thread(), QThread::currentThread());
    const QString text = panel->findChild<QLineEdit*>("lineEdit_FrameTime")->text();
    bool number = false;
    const int frame = text.toInt(&number);
    ASSERT_TRUE(number) << text.toStdString();
    ASSERT_GE(frame, 0);
    ASSERT_LT(frame, kFrames);
    if (frame != 0) ++shown;
    const long value = editor->contactStrip(0)->value();
    ASSERT_GE(value, 0);
    ASSERT_LT(value, kFrames);
    // Half of the widgets go while reports are still queued for them.
    if (round % 2 == 1) controller.SetPlayingPosition(round % kFrames);
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(playback.reports(), 0);
  controller.Pause(true);
}

}  // namespace
