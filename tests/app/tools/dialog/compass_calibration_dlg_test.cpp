// The compass calibration wizard walked offscreen with the answers a controller would give and the
// player's reports played by the test: its form, the connection page, Start and Back, the end of
// the video, a retry, and a video that cannot play ending on the stand-in timer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVideoWidget>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "tlbase/process_statics.h"
#include "tools/compass_calibration_dlg.h"
#include "tools/compass_calibration_page.h"
#include "tools/connection_page2.h"
#include "tools/sensor_map_widget.h"

namespace {

// Registers the compiled-in resources before the tests run; the connection page's picture would be
// null without them.
const bool kResourcesRegistered = (tlbase::registerCompiledResources(), true);

// A clock the test moves.
class TestClock : public PlaybackClock {
 public:
  // Only records the call. No time passes until a test calls Move, so a pass cannot end on its
  // own.
  void Start() override {
    ++starts;
    running = true;
  }
  void Stop() override { running = false; }
  // Takes the total time since the start, not a step: half the length and then the full length
  // brings a pass to its end. It emits even when the clock is stopped, which lets tests deliver a
  // late tick.
  void Move(qint64 milliseconds) { emit Elapsed(milliseconds); }
  int starts = 0;
  bool running = false;
};

class CompassCalibrationDlgTest : public ::testing::Test {
 protected:
  CompassCalibrationDlgTest()
      : connects(&dialog, &CompassCalibrationDlg::SigConnect),
        begins(&dialog, &CompassCalibrationDlg::SigBeginCalibrate),
        cancels(&dialog, &CompassCalibrationDlg::SigCancelCalibrate),
        videoDone(&dialog, &CompassCalibrationDlg::SigVideoPlayDone) {
    // With the player detached and the clock replaced before the dialog is shown, the page hears
    // only what a test reports through its On... methods.
    page()->DetachPlayer();
    clock = new TestClock;
    page()->SetPlaybackClock(clock);
    dialog.show();
  }

  CompassCalibrationPage* page() { return dialog.calibrationPage(); }
  ConnectionPage2* connection() { return dialog.connectionPage(); }
  void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  // Lit (ratio 100) markers' template ids, in id order; -1 when the markers are hidden.
  std::vector<int> lit() {
    std::vector<int> ids;
    for (int id = 1; id <= 17; ++id) {
      BoneNode* node = connection()->sensorMap()->modelView()->boneNode(id);
      // A single missing or hidden marker gives {-1}. An empty result therefore means something
      // else: all 17 markers are visible and none is lit.
      if (!node || !node->isVisible()) return {-1};
      if (node->ratio() == 100) ids.push_back(id);
    }
    return ids;
  }
  // Connected with joints 0, 4 and 9, then Start: the video plays, 24 s long.
  void StartVideo() {
    click(connection()->connectButton());
    // The report has to come before the click on Start, because that button is disabled until
    // sensors are connected and a disabled button ignores clicks.
    dialog.SetConnected({0, 4, 9});
    click(dialog.button2());
    // From here the test plays the media player, which was detached: it reports the length in
    // milliseconds and then the playing state.
    page()->OnDurationChanged(24000);
    page()->OnStateChanged(QMediaPlayer::PlayingState);
  }

  // Declared before the spies, since members are built in this order and each spy attaches to the
  // dialog in the initializer list.
  CompassCalibrationDlg dialog;
  TestClock* clock;
  QSignalSpy connects, begins, cancels, videoDone;
};

TEST_F(CompassCalibrationDlgTest, OpensOnItsConnectionPageWithStartDisabled) {
  EXPECT_EQ(dialog.windowTitle(), "Compass Calibration");
  EXPECT_EQ(dialog.size(), QSize(533, 390));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_TRUE(connection()->isVisible());
  EXPECT_FALSE(page()->isVisible());
  EXPECT_FALSE(dialog.button1()->isVisible());
  EXPECT_EQ(dialog.button2()->text(), "Start");
  EXPECT_FALSE(dialog.button2()->isEnabled());
  EXPECT_EQ(connection()->connectButton()->text(), "Connect");
  // No report has come yet, so the markers are hidden rather than merely unlit.
  EXPECT_EQ(lit(), std::vector<int>{-1});
  const QPixmap picture = connection()->findChild<QLabel*>("label_icon")->pixmap(Qt::ReturnByValue);
  EXPECT_FALSE(picture.isNull()) << "6.png is compiled in";
}

TEST_F(CompassCalibrationDlgTest, ConnectAsksAndAReportWithoutSensorsKeepsStartDisabled) {
  click(connection()->connectButton());
  EXPECT_EQ(connects.count(), 1);
  EXPECT_EQ(connection()->connectButton()->text(), "Connecting...");
  // While the request is pending the button is shown pressed but stays enabled; only its look and
  // text tell that an answer is awaited.
  EXPECT_TRUE(connection()->connectButton()->isDown());
  EXPECT_TRUE(connection()->connectButton()->isEnabled());
  // An empty report still ends the waiting: the text goes back to Connect, but Start stays
  // disabled because there is nothing to calibrate.
  dialog.SetConnected({});
  EXPECT_FALSE(dialog.button2()->isEnabled());
  EXPECT_EQ(connection()->connectButton()->text(), "Connect");
  dialog.SetConnected({0, 4, 9});
  EXPECT_TRUE(dialog.button2()->isEnabled());
  // Template ids are the joint numbers plus one, so joints 0, 4 and 9 light markers 1, 5 and 10.
  EXPECT_EQ(lit(), (std::vector<int>{1, 5, 10}));
  EXPECT_EQ(connection()->sensorMap()->sensorCountLabel()->text(), "Connections: 3");
}

TEST_F(CompassCalibrationDlgTest, StartPlaysTheVideoWithBackAndOkHidden) {
  StartVideo();
  EXPECT_EQ(begins.count(), 1);
  EXPECT_TRUE(page()->isVisible());
  EXPECT_FALSE(connection()->isVisible());
  EXPECT_TRUE(page()->videoWidget()->isVisible());
  EXPECT_FALSE(page()->preview()->isVisible());
  EXPECT_EQ(dialog.button1()->text(), "Back");
  EXPECT_TRUE(dialog.button1()->isVisible());
  EXPECT_FALSE(dialog.button2()->isVisible()) << "OK stays hidden";
  page()->OnPositionChanged(6000);
  EXPECT_EQ(page()->progressBar()->maximum(), 24000);
  // The bar counts in milliseconds, so 6000 of 24000 is a quarter of the video.
  EXPECT_EQ(page()->progressBar()->value(), 6000);
}

TEST_F(CompassCalibrationDlgTest, TheVideosEndOrAPauseShowsTheStillPictureWithAFullBarOnce) {
  for (QMediaPlayer::State end : {QMediaPlayer::StoppedState, QMediaPlayer::PausedState}) {
    SCOPED_TRACE(end);
    StartVideo();
    // Both rounds share one dialog and one spy, so each round compares with the count it started
    // from.
    const int before = videoDone.count();
    page()->OnPositionChanged(24000);
    EXPECT_TRUE(page()->preview()->isVisible()) << "at the end the still picture shows";
    // Reaching the last position changes the picture only. The done signal waits for the player's
    // stopped or paused state.
    EXPECT_EQ(videoDone.count(), before);
    page()->OnStateChanged(end);
    EXPECT_EQ(videoDone.count(), before + 1);
    EXPECT_EQ(page()->progressBar()->value(), page()->progressBar()->maximum());
    EXPECT_TRUE(page()->preview()->isVisible());
    EXPECT_FALSE(page()->videoWidget()->isVisible());
    page()->OnStateChanged(QMediaPlayer::StoppedState);
    EXPECT_EQ(videoDone.count(), before + 1) << "once";
    dialog.SetCalibrateDone();
    EXPECT_TRUE(dialog.button2()->isEnabled());
    click(dialog.button1());  // back for the next round
  }
}

TEST_F(CompassCalibrationDlgTest, BackStopsTheVideoSilentlyAndKeepsTheSensorsLit) {
  StartVideo();
  page()->OnPositionChanged(9000);
  click(dialog.button1());
  // Back gives up the pass: it emits the cancel signal once and never the done signal, so an
  // unfinished video is not taken for a completed one.
  EXPECT_EQ(videoDone.count(), 0);
  EXPECT_EQ(cancels.count(), 1);
  EXPECT_TRUE(connection()->isVisible());
  EXPECT_FALSE(page()->isVisible());
  EXPECT_EQ(dialog.button2()->text(), "Start");
  EXPECT_TRUE(dialog.button2()->isEnabled());
  EXPECT_EQ(lit(), (std::vector<int>{1, 5, 10}));
  EXPECT_EQ(page()->progressBar()->value(), 0);
  page()->OnStateChanged(QMediaPlayer::StoppedState);  // the player's own stop, late
  EXPECT_EQ(videoDone.count(), 0);
  // Start works again without a new connection report, as the sensors stayed known when the page
  // changed.
  click(dialog.button2());
  EXPECT_EQ(begins.count(), 2) << "Start collects again";
}

TEST_F(CompassCalibrationDlgTest, ARetryStartsTheVideoAgainFromZero) {
  StartVideo();
  page()->OnPositionChanged(24000);
  page()->OnStateChanged(QMediaPlayer::StoppedState);
  ASSERT_EQ(videoDone.count(), 1);
  // Showing the page again clears the full bar left by the first pass; the video itself starts
  // only with SetBeginCalibrate.
  dialog.ShowCalibrationPage();
  EXPECT_EQ(page()->progressBar()->value(), 0);
  dialog.SetBeginCalibrate();
  // True at once, although no new playing state was reported for the second pass.
  EXPECT_TRUE(page()->IsPlaying());
  EXPECT_EQ(page()->progressBar()->value(), 0);
  EXPECT_TRUE(page()->videoWidget()->isVisible());
  page()->OnStateChanged(QMediaPlayer::StoppedState);
  // The retry has its own end, so the once-only rule applies to each pass and not to the life of
  // the dialog.
  EXPECT_EQ(videoDone.count(), 2);
}

TEST_F(CompassCalibrationDlgTest, APlayerErrorEndsThePassOnTheStandInTimer) {
  const struct {
    const char* what;
    qint64 reportedDuration;  // 0: the player never told it
    qint64 length;
  } cases[] = {{"duration known", 20000, 20000},
               {"duration unknown", 0, kInstructionVideoMilliseconds}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own dialog, so a duration told in the first cannot be remembered in the
    // second.
    CompassCalibrationDlg fresh;
    auto* freshClock = new TestClock;
    fresh.calibrationPage()->DetachPlayer();
    fresh.calibrationPage()->SetPlaybackClock(freshClock);
    QSignalSpy done(&fresh, &CompassCalibrationDlg::SigVideoPlayDone);
    fresh.show();
    fresh.SetConnected({0});
    click(fresh.button2());
    CompassCalibrationPage* p = fresh.calibrationPage();
    // With 0 the page is told no duration at all and has to fall back on the constant for the
    // length of the pass.
    if (c.reportedDuration) p->OnDurationChanged(c.reportedDuration);
    p->OnPlayerError();
    EXPECT_TRUE(p->IsOnPlaybackClock());
    EXPECT_EQ(freshClock->starts, 1);
    EXPECT_TRUE(p->preview()->isVisible());
    EXPECT_FALSE(p->videoWidget()->isVisible());
    p->OnStateChanged(QMediaPlayer::StoppedState);  // the failed player's stop is no end
    EXPECT_EQ(done.count(), 0);
    // Half-way the bar takes its range from the length in use, for example 10000 of 20000, and the
    // pass is still running.
    freshClock->Move(c.length / 2);
    EXPECT_EQ(p->progressBar()->maximum(), c.length);
    EXPECT_EQ(p->progressBar()->value(), c.length / 2);
    EXPECT_EQ(done.count(), 0);
    freshClock->Move(c.length);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(p->progressBar()->value(), c.length);
    EXPECT_FALSE(freshClock->running);
    // A tick after the end must not finish the pass a second time, even though the clock has
    // already been stopped.
    freshClock->Move(c.length + 100);
    EXPECT_EQ(done.count(), 1) << "once";
  }
}

TEST_F(CompassCalibrationDlgTest, BackOnTheStandInTimerStopsItSilently) {
  StartVideo();
  page()->OnPlayerError();
  click(dialog.button1());
  EXPECT_FALSE(clock->running);
  // 30000 ms is past the 24000 ms length and would end a running pass. After Back it must have no
  // effect.
  clock->Move(30000);
  EXPECT_EQ(videoDone.count(), 0);
  EXPECT_EQ(cancels.count(), 1);
}

}  // namespace
