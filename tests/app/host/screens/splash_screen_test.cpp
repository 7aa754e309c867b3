// The frame's windows on an X display of their own, photographed from the screen and checked for
// what they show. With TK_SCREENSHOT_DIR set, each photograph is also written there.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSplashScreen>
#include <QWindow>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "gl_driver_pin.h"
#include "host/tellur_application.h"
#include "host_frame.h"

namespace {

// The X platform loads the OpenGL driver with its first window: kept loaded, what it keeps at
// exit is reported with names (and suppressed as not ours).
class Screens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::pinGlDriver(); }
};

using hosttest::waitFor;

void keep(const QImage& shot, const QString& name) {
  const QByteArray folder = qgetenv("TK_SCREENSHOT_DIR");
  if (!folder.isEmpty()) shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(name));
}

// The share of pixels of the area whose colour lies within `tolerance` of the colour.
double shareOf(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 24) {
  int near = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) <= tolerance &&
          std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance) {
        ++near;
      }
    }
  }
  return static_cast<double>(near) / (area.width() * area.height());
}

TEST_F(Screens, TheSplashScreenShowsTheProgramsPictureInTheMiddleOfTheScreen) {
  TellurApplication* app = TellurApplication::instance();
  hosttest::resetSettingsStore();
  app->setBackend(std::make_unique<hosttest::RecordingBackend>());
  ASSERT_TRUE(app->Initialize());
  QSplashScreen* splash = app->splashScreen();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(waitFor([splash] { return splash->windowHandle()->isExposed(); }));

  const QImage picture =
      QImage(":/pic/resources/pic/SplashScreenPro.png").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(600, 340));
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect placed = splash->frameGeometry();
  EXPECT_EQ(placed.size(), picture.size()) << "no frame, the picture's own size";
  EXPECT_LE((placed.center() - screen->geometry().center()).manhattanLength(), 2)
      << "in the middle of the screen";

  // What the screen shows there is the picture, once painted.
  QImage shot;
  const bool shown = waitFor([&] {
    shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    return shot.copy(placed) == picture;
  });
  keep(shot, "splash.png");
  ASSERT_TRUE(shown) << "the splash area of the screen differs from the picture";
  const QImage area = shot.copy(placed);
  // The picture's parts: the accent bar along the top, the program's name in light letters on the
  // left, the figure's sensor points in the accent colour on the right, the dark ground below.
  EXPECT_GT(shareOf(area, QRect(0, 0, 600, 5), QColor(49, 120, 200)), 0.95);
  EXPECT_GT(shareOf(area, QRect(40, 120, 300, 40), QColor(235, 235, 235)), 0.15) << "the name";
  EXPECT_LT(shareOf(area, QRect(40, 250, 300, 60), QColor(235, 235, 235)), 0.01)
      << "nothing written below the caption";
  EXPECT_GT(shareOf(area, QRect(380, 60, 190, 270), QColor(49, 120, 200)), 0.02) << "the figure";
  EXPECT_GT(shareOf(area, QRect(0, 320, 40, 20), QColor(30, 33, 36), 12), 0.9) << "the ground";

  app->Release();
  app->setBackend(nullptr);
  EXPECT_EQ(app->splashScreen(), nullptr);
}

}  // namespace
