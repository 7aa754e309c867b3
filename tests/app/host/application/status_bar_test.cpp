// The status bar on its own: its texts, levels and log, and its timers played by the test (the bar
// gets a timer source that only counts, and the test sends the timer events itself).
#include <QApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimerEvent>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/vt_status_bar.h"

namespace {

// A status bar whose timers are the test's: ids from 1 up, each remembered with its interval
// while it runs.
class PlayedBar {
 public:
  PlayedBar() {
    bar.setTimerSource({[this](int interval) {
                          running[++lastId] = interval;
                          return lastId;
                        },
                        [this](int id) { running.erase(id); }});
  }
  // Fires a timer as Qt would.
  void fire(int id) {
    QTimerEvent event(id);
    QApplication::sendEvent(&bar, &event);
  }
  void fireAnimation() { fire(bar.animationTimerId()); }
  // Runs the animation to its end: the number of ticks it took.
  int finishAnimation() {
    int ticks = 0;
    while (bar.animationTimerId() != 0 && ticks < 100) {
      fireAnimation();
      ++ticks;
    }
    return ticks;
  }
  int interval(int id) const { return running.count(id) ? running.at(id) : -1; }

  VTStatusBar bar;
  std::map<int, int> running;
  int lastId = 0;
};

QString line(const QString& text, int r, int g, int b) {
  return QString("<div style=\"color:rgb(%1,%2,%3)\">%4</div><br>").arg(r).arg(g).arg(b).arg(text);
}

TEST(StatusBar, TheLevelsShowAndLogTheirTexts) {
  PlayedBar played;
  VTStatusBar& bar = played.bar;
  EXPECT_EQ(bar.currentText(), "Ready");
  EXPECT_EQ(bar.currentLevel(), 0);
  EXPECT_TRUE(bar.htmlLog().isEmpty()) << "the first Ready is not logged";

  std::vector<QString> added;
  QObject::connect(&bar, &VTStatusBar::htmlLogAdded,
                   [&added](QString log) { added.push_back(log); });
  const QColor text = bar.palette().color(QPalette::WindowText);
  const struct {
    int level;
    const char* message;
    QString shown;
    QString logged;
  } cases[] = {
      {1, "T", "Warning: T", line("Warning: T", 255, 255, 0)},
      {2, "No hub", "Error: No hub", line("Error: No hub", 255, 0, 0)},
      {0, "Saved", "Saved", line("Saved", text.red(), text.green(), text.blue())},
      // Device names and paths are text, not markup.
      {0, "<b>/take & \"1\"</b>", "<b>/take & \"1\"</b>",
       line("&lt;b&gt;/take &amp; &quot;1&quot;&lt;/b&gt;", text.red(), text.green(), text.blue())},
  };
  QString log;
  for (const auto& c : cases) {
    switch (c.level) {
      case 0:
        bar.message(c.message, true);
        break;
      case 1:
        bar.warning(c.message, true);
        break;
      default:
        bar.error(c.message, true);
        break;
    }
    EXPECT_EQ(bar.currentText(), c.shown);
    EXPECT_EQ(bar.currentLevel(), c.level);
    EXPECT_EQ(added.back(), c.logged);
    log += c.logged;
  }
  EXPECT_EQ(bar.htmlLog(), log) << "lines follow each other without separator";
  EXPECT_EQ(added.size(), 4u);
}

TEST(StatusBar, AMessageRollsInOverTwentyTicksOfEightMilliseconds) {
  PlayedBar played;
  VTStatusBar& bar = played.bar;
  bar.warning("T", true);
  EXPECT_EQ(bar.animationStep(), 20);
  EXPECT_EQ(played.interval(bar.animationTimerId()), 8);
  EXPECT_EQ(bar.previousText(), "Ready");
  played.fireAnimation();
  EXPECT_EQ(bar.animationStep(), 19);

  // A message during the animation starts it again; the text current then becomes the previous.
  bar.error("U", true);
  EXPECT_EQ(bar.animationStep(), 20);
  EXPECT_EQ(bar.previousText(), "Warning: T");
  EXPECT_EQ(played.running.size(), 2u) << "one animation timer and one reset timer";
  EXPECT_EQ(played.finishAnimation(), 20);
  EXPECT_EQ(bar.animationStep(), 0);
  EXPECT_EQ(bar.animationTimerId(), 0);

  // Without animation the text is there at once.
  bar.message("At once", false);
  EXPECT_EQ(bar.animationStep(), 0);
  EXPECT_EQ(bar.animationTimerId(), 0);
}

// The reset to "Ready": 5000 ms after the last animated message that asks for it, rolled back in
// at 20 ms a tick and logged. Each row: what is shown in turn, and the text when the reset fires.
TEST(StatusBar, TheReturnToReady) {
  const struct {
    const char* name;
    bool secondAnimated;
    bool secondResets;
    bool resetPending;  // after both messages
  } cases[] = {
      {"an animated message re-arms the reset", true, true, true},
      {"a message without animation leaves the reset running", false, true, true},
      {"a message without reset leaves the earlier reset running", true, false, true},
      {"neither", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayedBar played;
    VTStatusBar& bar = played.bar;
    bar.message("Done", true, true);
    const int firstReset = bar.resetTimerId();
    ASSERT_NE(firstReset, 0);
    EXPECT_EQ(played.interval(firstReset), 5000);
    bar.message("Loading...", c.secondAnimated, c.secondResets);
    const int reset = bar.resetTimerId();
    EXPECT_EQ(reset != 0, c.resetPending);
    EXPECT_EQ(reset != firstReset, c.secondAnimated && c.secondResets) << "re-armed only then";
    played.finishAnimation();

    const QString logBefore = bar.htmlLog();
    played.fire(reset);
    EXPECT_EQ(bar.currentText(), "Ready");
    EXPECT_EQ(bar.currentLevel(), 0);
    EXPECT_EQ(bar.previousText(), "Loading...");
    EXPECT_EQ(bar.resetTimerId(), 0);
    EXPECT_EQ(played.running.count(reset), 0u) << "stopped once fired";
    EXPECT_EQ(bar.animationStep(), 20);
    EXPECT_EQ(played.interval(bar.animationTimerId()), 20) << "Ready rolls back in slower";
    EXPECT_TRUE(bar.htmlLog().endsWith("Ready</div><br>")) << "the return is logged";
    EXPECT_EQ(played.finishAnimation(), 20);
  }

  // A timer that is not the bar's changes nothing.
  PlayedBar played;
  played.bar.message("Kept", false, false);
  played.fire(99);
  EXPECT_EQ(played.bar.currentText(), "Kept");
}

TEST(StatusBar, QtsOwnMessagesShowUnlessEmpty) {
  PlayedBar played;
  VTStatusBar& bar = played.bar;
  bar.message("Mine", false, false);
  const QString log = bar.htmlLog();
  bar.QStatusBar::showMessage("Opens a recording");
  EXPECT_EQ(bar.currentText(), "Opens a recording");
  EXPECT_EQ(bar.animationStep(), 20);
  EXPECT_NE(bar.resetTimerId(), 0) << "and returns to Ready";
  const QString shown = bar.htmlLog();
  bar.clearMessage();
  EXPECT_EQ(bar.currentText(), "Opens a recording") << "clearing changes nothing";
  EXPECT_EQ(bar.htmlLog(), shown);
  EXPECT_NE(log, shown);
}

TEST(StatusBar, Progress) {
  PlayedBar played;
  QProgressBar* progress = played.bar.progressBar();
  EXPECT_TRUE(progress->isHidden());
  EXPECT_EQ(progress->maximumWidth(), 256);
  EXPECT_EQ(progress->maximumHeight(), 16);
  played.bar.beginProgress();
  EXPECT_FALSE(progress->isHidden());
  EXPECT_EQ(progress->value(), 0);
  played.bar.setProgressValue(42);
  EXPECT_EQ(progress->value(), 42);
  played.bar.endProgress();
  EXPECT_TRUE(progress->isHidden());
}

// The log window's lines, blank ones left out.
QStringList shownLines(LogDlg* window) {
  return window->logView()->toPlainText().split('\n', Qt::SkipEmptyParts);
}

void doubleClick(QWidget& widget) {
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&widget, &click);
}

TEST(StatusBar, OneLogWindowAtATimeShowsTheWholeLogAndFollowsIt) {
  PlayedBar played;
  VTStatusBar& bar = played.bar;
  bar.show();
  bar.warning("T", false);
  bar.message("Second", false);
  doubleClick(bar);
  QPointer<LogDlg> first = bar.logWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->objectName(), "LogDlg");
  EXPECT_EQ(first->windowTitle(), "Details");
  EXPECT_EQ(first->size(), QSize(750, 327));
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(first->logView()->isReadOnly());
  EXPECT_EQ(shownLines(first), (QStringList{"Warning: T", "Second"}));

  doubleClick(bar);
  EXPECT_EQ(bar.logWindow(), first) << "a second double click opens no second window";
  bar.error("Third & last", false);
  EXPECT_EQ(shownLines(first), (QStringList{"Warning: T", "Second", "Error: Third & last"}))
      << "it follows the log";

  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the window deletes itself";
  EXPECT_EQ(bar.logWindow(), nullptr);
  doubleClick(bar);
  ASSERT_NE(bar.logWindow(), nullptr);
  EXPECT_EQ(shownLines(bar.logWindow()),
            (QStringList{"Warning: T", "Second", "Error: Third & last"}))
      << "a window opened later shows the whole log";
  bar.message("Fourth", false);
  EXPECT_EQ(shownLines(bar.logWindow()).value(3), "Fourth");
  bar.logWindow()->close();
}

}  // namespace
