// The main window's services on an X display of their own, photographed from the screen and checked
// for what they show: the status bar with a warning, the log window, the searching hint over the
// window, and full screen with its hint. With TK_SCREENSHOT_DIR set, each photograph is also
// written there.
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QWindow>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "gl_driver_pin.h"
#include "host/float_label.h"
#include "host/hint_searching_sensors.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host/vt_status_bar.h"
#include "host_frame.h"

namespace {

using hosttest::HostFrame;
using hosttest::waitFor;

class WindowScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::pinGlDriver(); }
};

QImage screenShot() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
      QImage::Format_RGB32);
}

void keep(const QImage& shot, const QString& name) {
  const QByteArray folder = qgetenv("TK_SCREENSHOT_DIR");
  if (!folder.isEmpty()) shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(name));
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The columns of the area that hold a pixel of the colour: the first and the last, -1 when none.
std::pair<int, int> columnsOf(const QImage& image, const QRect& area, const QColor& colour,
                              int tolerance = 40) {
  int first = -1, last = -1;
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (near(image.pixelColor(x, y), colour, tolerance)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

// The share of the area's pixels that match the picture drawn over the background at its place.
double matchesPicture(const QImage& shot, const QRect& area, const QImage& picture,
                      const QColor& background) {
  int same = 0;
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      const QColor p = picture.pixelColor(x, y);
      const double a = p.alphaF();
      const QColor expected(qRound(p.red() * a + background.red() * (1 - a)),
                            qRound(p.green() * a + background.green() * (1 - a)),
                            qRound(p.blue() * a + background.blue() * (1 - a)));
      if (near(shot.pixelColor(area.left() + x, area.top() + y), expected, 12)) ++same;
    }
  }
  return static_cast<double>(same) / (area.width() * area.height());
}

QRect onScreen(const QWidget* widget) {
  return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

TEST_F(WindowScreens, TheStatusBarWithAWarning) {
  HostFrame frame;
  auto* bar = qobject_cast<VTStatusBar*>(frame.window()->statusBar());
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(waitFor([&frame] { return frame.window()->windowHandle()->isExposed(); }));
  frame.app()->guiManager()->showStatusMessage("Hub on /dev/ttyUSB0 stopped answering", 1);
  ASSERT_TRUE(waitFor([bar] { return bar->animationStep() == 0; })) << "rolled in";
  QImage shot;
  const QRect area = onScreen(bar);
  const QImage icon =
      QImage(":/pic/resources/pic/warning.png").convertToFormat(QImage::Format_ARGB32);
  const QColor ground = bar->palette().color(QPalette::Window);
  // Painted once the screen shows the icon in its place: 4 pixels in, at the top.
  const bool shown = waitFor([&] {
    shot = screenShot();
    return matchesPicture(shot, QRect(area.topLeft() + QPoint(4, 1), QSize(16, 15)),
                          icon.copy(0, 1, 16, 15), ground) > 0.9;
  });
  keep(shot, "status_bar_warning.png");
  ASSERT_TRUE(shown) << "the warning icon is not where the bar draws it";

  // The text: yellow, from 2 pixels right of the icon, as wide as the text is.
  const QString text = "Warning: Hub on /dev/ttyUSB0 stopped answering";
  EXPECT_EQ(bar->currentText(), text);
  const auto yellow = columnsOf(shot, area.adjusted(22, 1, -300, 0), QColor(255, 255, 0));
  ASSERT_GE(yellow.first, 0) << "no yellow text";
  const int width = QFontMetrics(bar->font()).horizontalAdvance(text);
  EXPECT_LE(std::abs(yellow.first - (area.left() + 22)), 3);
  EXPECT_LE(std::abs((yellow.second - yellow.first) - width), 6) << "the whole text, no more";
  // The line along the top edge.
  EXPECT_TRUE(near(shot.pixelColor(area.left() + 100, area.top()), QColor(34, 37, 40), 10));
}

TEST_F(WindowScreens, TheLogWindow) {
  HostFrame frame;
  auto* bar = qobject_cast<VTStatusBar*>(frame.window()->statusBar());
  bar->message("Connecting the hub on /dev/ttyUSB0", false);
  bar->warning("Sensor 7 is not found", false);
  bar->error("Recording <take 1> could not be saved", false);
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(20, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(bar, &click);
  LogDlg* log = bar->logWindow();
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(waitFor([log] { return log->windowHandle() && log->windowHandle()->isExposed(); }));
  EXPECT_EQ(log->windowTitle(), "Details");
  EXPECT_EQ(log->size(), QSize(750, 327));

  // Each line in its level's colour, in order, where the view lays it out.
  QTextEdit* view = log->logView();
  struct Line {
    QString text;
    QColor colour;
  };
  const QColor plain = bar->levelColour(0);
  const Line lines[] = {{"Connecting the hub on /dev/ttyUSB0", plain},
                        {"Warning: Sensor 7 is not found", QColor(255, 255, 0)},
                        {"Error: Recording <take 1> could not be saved", QColor(255, 0, 0)}};
  QImage shot;
  int found = 0;
  const bool shown = waitFor([&] {
    shot = screenShot();
    found = 0;
    for (const Line& line : lines) {
      const QTextBlock block = view->document()->find(line.text).block();
      if (!block.isValid()) return false;
      QTextCursor cursor(block);
      QRect row = view->cursorRect(cursor);
      row.setWidth(view->viewport()->width() - row.left());
      const QRect global(view->viewport()->mapToGlobal(row.topLeft()), row.size());
      const auto columns = columnsOf(shot, global, line.colour, 30);
      const int width = QFontMetrics(view->font()).horizontalAdvance(line.text);
      if (columns.first >= 0 && std::abs((columns.second - columns.first) - width) <= 8) ++found;
    }
    return found == 3;
  });
  keep(shot, "log_window.png");
  EXPECT_TRUE(shown) << found << " of the three lines shown in their colours";
  log->close();
}

TEST_F(WindowScreens, TheSearchingHintOverTheWindow) {
  HostFrame frame;
  MainWindow* window = frame.window();
  ASSERT_TRUE(waitFor([window] { return window->windowHandle()->isExposed(); }));
  VTGuiManager* gui = frame.app()->guiManager();
  gui->showSearchingHint("Searching for devices", nullptr, true, 1);
  HintSearchingSensors* hint = gui->searchingHint();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(
      waitFor([hint] { return hint->windowHandle() && hint->windowHandle()->isExposed(); }));
  const QRect area = hint->frameGeometry();
  EXPECT_EQ(area.size(), QSize(250, 250));
  EXPECT_LE((area.center() - window->frameGeometry().center()).manhattanLength(), 2)
      << "over the middle of the window";
  EXPECT_FALSE(window->isEnabled());

  QImage shot;
  const QColor caption(196, 218, 237);
  const bool shown = waitFor([&] {
    shot = screenShot();
    // The caption in its colour, centred in the middle square, as wide as its text.
    const auto columns =
        columnsOf(shot, QRect(area.topLeft() + QPoint(51, 51), QSize(148, 148)), caption, 20);
    QFont font = hint->font();
    font.setPointSize(10);
    const int width = QFontMetrics(font).horizontalAdvance("Searching for devices");
    return columns.first >= 0 && std::abs((columns.second - columns.first) - width) <= 6 &&
           std::abs((columns.first + columns.second) / 2 - area.center().x()) <= 3;
  });
  keep(shot, "searching_hint.png");
  EXPECT_TRUE(shown) << "the caption is not centred in the hint";
  // The window's shape is the picture's disc: the window shows through at the corners, the disc
  // (dark, as its picture) inside, and the wheel's accent dots on its rim.
  const QImage background = QImage(":/pic/resources/pic/Searching.png");
  EXPECT_TRUE(near(shot.pixelColor(area.center() + QPoint(0, 40)), QColor(34, 37, 40), 14));
  const QColor corner = shot.pixelColor(area.topLeft() + QPoint(3, 3));
  EXPECT_FALSE(near(corner, QColor(34, 37, 40), 6)) << "no disc at the corner";
  int accent = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (near(shot.pixelColor(x, y), QColor(49, 120, 200), 30)) ++accent;
    }
  }
  EXPECT_GT(accent, 200) << "the wheel's dots";
  EXPECT_EQ(background.size(), QSize(250, 250));
  gui->hideSearchingHint();
  EXPECT_TRUE(window->isEnabled());
}

TEST_F(WindowScreens, FullScreenWithItsHint) {
  HostFrame frame;
  MainWindow* window = frame.window();
  ASSERT_TRUE(waitFor([window] { return window->windowHandle()->isExposed(); }));
  window->setFullScreen(true);
  FloatLabel* hint = window->fullScreenHint();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(waitFor([&] { return hint->windowHandle() && hint->windowHandle()->isExposed(); }));
  // The window asks for full screen; a display without a window manager (this one) leaves it its
  // size, so the hint is checked against the window.
  EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
  EXPECT_TRUE(window->menuBar()->isHidden());
  EXPECT_TRUE(window->statusBar()->isHidden());

  // The hint: centred across the window, 150 pixels down, its words in large light letters.
  const QRect area = hint->frameGeometry();
  EXPECT_EQ(area.top(), window->frameGeometry().top() + 150);
  EXPECT_LE(std::abs(area.center().x() - window->frameGeometry().center().x()), 2);
  QFont heading = hint->font();
  heading.setPointSizeF(heading.pointSizeF() * 2);
  heading.setBold(true);
  const int width = QFontMetrics(heading).horizontalAdvance("Press \"ESC\" to exit full screen.");
  QImage shot;
  const QColor letters(235, 235, 235);
  const bool shown = waitFor([&] {
    shot = screenShot();
    const auto columns = columnsOf(shot, area, letters, 30);
    return columns.first > area.left() && columns.second < area.right() &&
           std::abs((columns.second - columns.first) - width) <= 12;
  });
  keep(shot, "full_screen.png");
  EXPECT_TRUE(shown) << "the hint's words are not shown at their width";
  EXPECT_GT(width, 300) << "a heading, larger than the window's text";
  // Around the words a dark plate, darker than the letters by far.
  const QColor plate = shot.pixelColor(area.left() + 4, area.center().y());
  EXPECT_LT(plate.lightness(), 80);
  window->setFullScreen(false);
  EXPECT_FALSE(hint->isVisible());
}

}  // namespace
