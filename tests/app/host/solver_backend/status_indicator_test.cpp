// The status indicator told the play controller's and the actor solver's events by the test, as
// those would tell it, over the application frame: what the status bar, the progress bar, the boxes
// and the window title show.
#include <QCoreApplication>
#include <QProgressBar>
#include <QSignalSpy>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_status_bar.h"
#include "host/vt_status_indicator.h"
#include "host_frame.h"

namespace {

using hosttest::HostFrame;

VTStatusBar* statusBarOf(HostFrame& frame) {
  return qobject_cast<VTStatusBar*>(frame.window()->statusBar());
}

// Follows one indicator through a whole load, a second load and a close; each step builds on the
// state the one before left.
TEST(StatusIndicator, LoadingARecording) {
  HostFrame frame;
  VTStatusIndicator indicator;
  VTStatusBar* bar = statusBarOf(frame);
  QProgressBar* progress = bar->progressBar();
  // valueChanged fires only when the bar's number really changes, so the spy counts visible moves
  // rather than calls.
  QSignalSpy updates(progress, &QProgressBar::valueChanged);

  indicator.OnRawFileOpened("/takes/walk.raw", 1, nullptr);
  EXPECT_EQ(bar->currentText(), "Loading...");
  EXPECT_EQ(bar->animationStep(), 0) << "shown at once";
  EXPECT_EQ(bar->resetTimerId(), 0) << "and kept until replaced";
  EXPECT_FALSE(progress->isHidden());
  EXPECT_EQ(progress->value(), 0);
  updates.clear();

  // The bar moves when the ratio has grown by 0.01 since it last moved.
  const struct {
    float ratio;
    int value;  // -1: no update
  } steps[] = {{0.004f, -1}, {0.009f, -1}, {0.012f, 1}, {0.02f, -1}, {0.5f, 50},
               {0.505f, -1}, {0.52f, 52},  {0.3f, -1},  {1.0f, 100}};
  // Growth is measured from the last ratio that moved the bar, not from the last one reported.
  // After 0.012 moved it to 1, 0.02 is only 0.008 more and is dropped; 0.5 moves it to 50, and
  // 0.505 adds too little. 0.3 lies below the 0.52 shown, so the bar never runs backwards.
  for (const auto& s : steps) {
    const int before = updates.size();
    indicator.OnFileLoadingProgress(s.ratio);
    if (s.value < 0) {
      EXPECT_EQ(updates.size(), before) << s.ratio;
    } else {
      // Stops the test when the move is missing, so the checks below never compare a value left
      // from an earlier step.
      ASSERT_EQ(updates.size(), before + 1) << s.ratio;
      EXPECT_EQ(progress->value(), s.value) << s.ratio;
      EXPECT_FLOAT_EQ(indicator.lastRatio(), s.ratio);
    }
  }

  indicator.OnRawFilePreCalculated("/takes/walk.raw", 1, nullptr);
  EXPECT_TRUE(progress->isHidden());
  EXPECT_EQ(bar->currentText(), "Done");
  EXPECT_EQ(bar->animationStep(), 20);
  EXPECT_NE(bar->resetTimerId(), 0) << "back to Ready after five seconds";

  indicator.OnFileOpened("/takes/walk.raw", 1, nullptr);
  EXPECT_EQ(frame.window()->windowTitle(), "walk.raw - Tellur Kinode Pro");

  // The next file starts from 0 again: a small ratio moves the bar.
  indicator.OnRawFileOpened("/takes/run.raw", 1, nullptr);
  // Without this reset the last ratio would still be 1.0 from the first file, and 0.02 would be
  // dropped as a step back. Measured from 0 it exceeds the 0.01 threshold and shows as 2.
  EXPECT_FLOAT_EQ(indicator.lastRatio(), 0.0f);
  updates.clear();
  indicator.OnFileLoadingProgress(0.02f);
  EXPECT_EQ(updates.size(), 1);
  EXPECT_EQ(progress->value(), 2);

  indicator.OnFileClosed(0, nullptr);
  EXPECT_EQ(frame.window()->windowTitle(), "Tellur Kinode Pro");
  // A load that succeeds reports through the status bar and title alone, with no box to dismiss.
  EXPECT_TRUE(frame.boxes().empty());
}

TEST(StatusIndicator, AFileThatCannotBeOpenedIsReported) {
  HostFrame frame;
  VTStatusIndicator indicator;
  indicator.OnFileOpenFailed("/takes/broken.raw", 1, nullptr);
  ASSERT_EQ(frame.boxes().size(), 1u);
  EXPECT_EQ(frame.boxes()[0].text, "Can not open this file.");
  EXPECT_EQ(frame.boxes()[0].title, "Warning");
}

// The range text has no reset timer, so it stays up however long the calculation takes; the
// finishing text replaces it and does start one.
TEST(StatusIndicator, RecalculatingFrames) {
  HostFrame frame;
  VTStatusIndicator indicator;
  VTStatusBar* bar = statusBarOf(frame);
  indicator.OnFramesRecalculating(10, 250, nullptr);
  EXPECT_EQ(bar->currentText(), "Calculating from 10 to 250 ...");
  EXPECT_EQ(bar->animationStep(), 0);
  EXPECT_EQ(bar->resetTimerId(), 0);
  indicator.OnFramesRecalculated(10, 250, nullptr);
  EXPECT_EQ(bar->currentText(), "Calculation finished");
  EXPECT_EQ(bar->animationStep(), 20);
  EXPECT_NE(bar->resetTimerId(), 0);
}

// Covers a bare name, an absolute path whose file name has a space and capitals, and a relative
// path. One indicator serves all three, so each opening must also replace the title set before it.
TEST(StatusIndicator, PathsInTheTitleKeepOnlyTheFileName) {
  HostFrame frame;
  VTStatusIndicator indicator;
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"take.raw", "take.raw - Tellur Kinode Pro"},
      {"/a/b/c/Take 01.RAW", "Take 01.RAW - Tellur Kinode Pro"},
      {"relative/dir/x.raw", "x.raw - Tellur Kinode Pro"},
  };
  for (const auto& c : cases) {
    indicator.OnFileOpened(c.path, 1, nullptr);
    EXPECT_EQ(frame.window()->windowTitle(), c.title) << c.path;
  }
}

}  // namespace
