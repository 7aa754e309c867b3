// The compass calibration wizard on a display of its own (Xvfb): the shipped instruction video
// plays (the player learns its length and its position advances), and what the screen shows of
// the connection page with sensors connected and of the still picture with a full progress bar.
// With TK_TOOLS_SHOTS naming a folder, the two screens are saved there as PNG files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVideoWidget>
#include <QWindow>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "tlbase/process_statics.h"
#include "tools/compass_calibration_dlg.h"
#include "tools/compass_calibration_page.h"
#include "tools/connection_page2.h"
#include "tools/sensor_map_widget.h"

namespace {

// Shows real dialogs, drives them with sensor reports and button clicks, and then reads the player
// or the pixels. The pixel tests derive points from the live widgets' geometry, poll the screen
// until those points have the expected colours, save the last grab and assert on that same grab. A
// timeout therefore still leaves a picture and ends in a failed colour check. The comma expression
// here runs the resource registration during static initialisation, so it is done before a test
// body builds a dialog.
const bool kResourcesRegistered = (tlbase::registerCompiledResources(), true);

// A widget has no window handle until its native window exists; the null image returned then tells
// the caller to try again. The fixed RGB32 format keeps colour tests independent of the screen's
// own pixel format.
QImage screenOf(QWidget& window) {
  QScreen* screen = window.windowHandle() ? window.windowHandle()->screen() : nullptr;
  if (!screen) return QImage();
  return screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The wait's result is dropped on purpose, because the caller asserts on the returned grab. The
// null check comes first, so the predicate does not read pixels from an empty image.
QImage screenShowing(QWidget& window, const std::function<bool(const QImage&)>& shows) {
  QImage shot;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        shot = screenOf(window);
        return !shot.isNull() && shows(shot);
      },
      30000));
  return shot;
}

void keep(const QImage& shot, const char* name) {
  const QByteArray folder = qgetenv("TK_TOOLS_SHOTS");
  if (!folder.isEmpty()) shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(name));
}

// Goes from the marker's own coordinates to the scene, then to the viewport, then to the window.
// The result holds for the current layout only, so it is taken after the dialog is exposed.
QPoint markerCentre(QWidget& window, SensorMapWidget* map, int id) {
  ModelView* view = map->modelView();
  BoneNode* node = view->boneNode(id);
  const QPointF scene = node->mapToScene(node->boundingRect().center());
  return view->viewport()->mapTo(&window, view->mapFromScene(scene));
}

bool greenish(QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; }

TEST(CompassWizardScreens, TheShippedVideoPlaysItsLengthAndAdvances) {
  ASSERT_TRUE(QFileInfo::exists(CompassCalibrationPage::VideoPath()))
      << CompassCalibrationPage::VideoPath().toStdString() << " is made by the build";
  CompassCalibrationDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.SetConnected({0, 1});
  QTest::mouseClick(dialog.button2(), Qt::LeftButton);
  CompassCalibrationPage* page = dialog.calibrationPage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->player()->duration() > 0; }, 60000));
  EXPECT_GT(page->player()->duration(), 20000);
  EXPECT_LT(page->player()->duration(), 31000);
  // The bar counts in the player's milliseconds, so the value above 500 awaited next means half a
  // second of real playback.
  EXPECT_EQ(page->progressBar()->maximum(), page->player()->duration());
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->progressBar()->value() > 500; }, 60000));
  EXPECT_FALSE(page->IsOnPlaybackClock());
  EXPECT_TRUE(page->videoWidget()->isVisible());
  QTest::mouseClick(dialog.button1(), Qt::LeftButton);  // Back
}

TEST(CompassWizardScreens, TheConnectionPageLightsTheConnectedSensorsGreen) {
  CompassCalibrationDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QVector<int> joints;
  // A joint is the marker id minus one: leaving out joint 4 leaves marker 5 unlit, while joint 0
  // lights marker 1. Of 17 joints 16 remain, the number the label must show.
  for (int joint = 0; joint < 17; ++joint)
    if (joint != 4) joints << joint;
  dialog.SetConnected(joints);
  SensorMapWidget* map = dialog.connectionPage()->sensorMap();
  const QPoint lit = markerCentre(dialog, map, 1);
  const QPoint unlit = markerCentre(dialog, map, 5);
  const QImage shot = screenShowing(
      dialog, [&](const QImage& s) { return greenish(s.pixel(lit)) && !greenish(s.pixel(unlit)); });
  keep(shot, "compass-cal-connection.png");
  EXPECT_TRUE(greenish(shot.pixel(lit)));
  EXPECT_FALSE(greenish(shot.pixel(unlit)));
  EXPECT_EQ(map->sensorCountLabel()->text(), "Connections: 16");
  EXPECT_TRUE(dialog.button2()->isEnabled());
}

TEST(CompassWizardScreens, TheStillPictureShowsWithAFullProgressBarOnceTheVideoEnded) {
  CompassCalibrationDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  CompassCalibrationPage* page = dialog.calibrationPage();
  page->DetachPlayer();
  dialog.SetConnected({0});
  QTest::mouseClick(dialog.button2(), Qt::LeftButton);
  // The position equals the duration, which puts the bar at its maximum, and the stop comes last,
  // as at the end of a real playback.
  page->OnDurationChanged(24000);
  page->OnPositionChanged(24000);
  page->OnStateChanged(QMediaPlayer::StoppedState);
  QProgressBar* bar = page->progressBar();
  // Three pixels inside the right edge at half height: this point turns blue only when the chunk
  // fills the bar's whole length.
  const QPoint barEnd = bar->mapTo(&dialog, QPoint(bar->width() - 3, bar->height() / 2));
  const QPoint stillCentre =
      page->preview()->mapTo(&dialog, page->preview()->rect().center() + QPoint(0, -14));
  const auto blue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 120; };
  const QImage shot = screenShowing(
      dialog, [&](const QImage& s) { return blue(s.pixel(barEnd)) && blue(s.pixel(stillCentre)); });
  keep(shot, "compass-cal-still.png");

  EXPECT_TRUE(blue(shot.pixel(barEnd))) << "the bar's chunk reaches its end";
  EXPECT_EQ(bar->value(), bar->maximum());
  // The still picture's sensor: the module's blue body above its arrow, at the centre.
  EXPECT_TRUE(blue(shot.pixel(stillCentre)));
  EXPECT_FALSE(page->videoWidget()->isVisible());
}

}  // namespace
