// The dock "Contact Editing" as the screen shows it, on an X display of its own in the dark style:
// with a recording open, five contact strips with dark runs of contact, the ruler's frame numbers
// and transport buttons with their pictures; with no file, everything disabled and the strips in
// their inert colour. The shots are read back from the screen and checked for content; with
// TK_REVIEW_SHOTS naming a folder they are kept there as PNG files.
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "gl_driver_pin.h"
#include "review/pixel_ruler.h"
#include "review/pixel_slider.h"
#include "review_frame.h"
#include "tlsdk/dock_panel.h"
#include "widgets/vt_dock_widget.h"

namespace {

namespace ts = tlcore::solver;

const char* const kTransport[] = {"Button_First", "Button_Previous", "Button_Playback",
                                  "Button_Play",  "Button_Next",     "Button_Last",
                                  "Button_Repeat"};

class DockScreenshot : public reviewtest::ReviewFrame {
 protected:
  // The X display's platform loads the GL driver: it stays loaded, so that what it keeps at exit
  // is not reported as a leak of no name.
  static void SetUpTestSuite() { testsupport::pinGlDriver(); }
  DockScreenshot() {
    frame->app()->SetStyleSheet(0);
    window()->resize(1200, 900);
    settle();
  }

  // The main window as the screen shows it.
  QImage shoot(const char* name) {
    settle();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window()));
    QCoreApplication::processEvents();
    QImage shot = window()
                      ->screen()
                      ->grabWindow(window()->winId())
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
    const QByteArray folder = qgetenv("TK_REVIEW_SHOTS");
    if (!folder.isEmpty()) {
      const QWidget* dock = playModule->dockPanel()->dockWidget();
      shot.copy(QRect(dock->mapTo(window(), QPoint(0, 0)), dock->size()))
          .save(QDir(QString::fromLocal8Bit(folder)).filePath(QString(name) + ".png"));
    }
    return shot;
  }
  // The pixels of a widget in the shot that satisfy the condition.
  int count(const QImage& shot, const QWidget* widget, const std::function<bool(QRgb)>& is) const {
    const QRect area(widget->mapTo(window(), QPoint(0, 0)), widget->size());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) n += is(shot.pixel(x, y)) ? 1 : 0;
    }
    return n;
  }
  static std::function<bool(QRgb)> colour(const QColor& c) {
    return [c](QRgb p) { return QColor(p).rgb() == c.rgb(); };
  }
};

TEST_F(DockScreenshot, WithARecordingFiveStripsShowContactRunsUnderNumberedFramesAndPictures) {
  ASSERT_TRUE(open());
  ts::Actor* a = actor();
  for (const auto point :
       {ts::ActorSolver::kFeet, ts::ActorSolver::kHands, ts::ActorSolver::kHip}) {
    rig.layer.actorSolver.SetKalmanFlag(point, true, a);
  }
  // A run of contact on every point, whatever the solver decided there.
  for (const auto joint : ContactEdit::kRowJoints) {
    ts::ContactEditor::GetInstance()->BatchEditContact(joint, 0, 40, 30, a);
  }
  controller().SetPlayRange(0, 200);
  editor()->setJointsPixmap();
  seek(100);
  const QImage shot = shoot("dock_with_recording");

  for (int row = 0; row < ContactEdit::kRows; ++row) {
    const PixelSlider* strip = editor()->contactStrip(row);
    ASSERT_TRUE(strip->isVisible()) << row;
    const int area = strip->width() * strip->height();
    EXPECT_GT(count(shot, strip, colour(PixelSlider::kContactColor)), area / 20) << "row " << row;
    EXPECT_GT(count(shot, strip, colour(PixelSlider::kNoContactColor)), area / 20) << "row " << row;
    // The marker line, drawn smooth: blue over the band's greys.
    const auto marker = [](QRgb p) { return qBlue(p) > qRed(p) + 40; };
    EXPECT_GE(count(shot, strip, marker), strip->height() - 1) << "row " << row;
  }
  // The ruler's frame numbers stand out light against its blue-grey ground.
  const PixelRuler* ruler = editor()->pixelRuler();
  ASSERT_TRUE(ruler->isVisible());
  const auto light = [](QRgb p) { return qRed(p) >= 180 && qGreen(p) >= 180 && qBlue(p) >= 180; };
  EXPECT_GT(count(shot, ruler, light), 40);
  // Every button shows its picture: light symbol pixels on the button's dark ground.
  const auto symbol = [](QRgb p) { return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) > 150; };
  const auto accent = [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 110; };
  for (const char* name : kTransport) {
    const QPushButton* button = find<QPushButton>(name);
    ASSERT_TRUE(button->isVisible()) << name;
    const int shown = count(shot, button, symbol) + count(shot, button, accent);
    EXPECT_GT(shown, 20) << name;
  }
}

TEST_F(DockScreenshot, WithoutAFileTheDockIsDisabledAndTheStripsInert) {
  const QImage shot = shoot("dock_without_file");
  EXPECT_FALSE(editor()->isEnabled());
  for (const char* name : {"Button_First", "Button_Play", "Button_Last"}) {
    EXPECT_FALSE(find<QPushButton>(name)->isEnabled()) << name;
  }
  for (int row = 0; row < ContactEdit::kRows; ++row) {
    const PixelSlider* strip = editor()->contactStrip(row);
    ASSERT_TRUE(strip->isVisible()) << row;
    const int area = strip->width() * strip->height();
    EXPECT_GT(count(shot, strip, colour(PixelSlider::kInertColor)), area * 9 / 10) << row;
    EXPECT_EQ(count(shot, strip, colour(PixelSlider::kContactColor)), 0) << row;
  }
}

}  // namespace
