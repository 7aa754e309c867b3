// The two sensor-map windows on a display of their own (Xvfb), checked for what they show rather
// than pixel by pixel: green discs where the lit or carrying markers are and nowhere else, and
// the sensor ids on the candidate markers. And a drag started from a candidate marker, run by the
// display's own drag machinery.
#include <QAbstractEventDispatcher>
#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_rigs.h"
#include "view_events.h"

namespace {

using sensormaptest::CandidateDialogRig;
using sensormaptest::ModeHintRig;

bool isGreen(const QColor& c) { return c.green() > 200 && c.red() < 90 && c.blue() < 90; }
// The inverted green of a sensor id, blended into the disc at its edges.
bool isLabel(const QColor& c) { return c.red() > 140 && c.blue() > 140 && c.green() < 140; }

// What the display shows of the dialog, once it is on screen and painted.
QImage screenshot(QWidget& window) {
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.repaint();
  QCoreApplication::processEvents();
  return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
}

// Where a marker is drawn, in the window's pixels.
QRect markerRect(QWidget& window, ModelView& view, BoneNode* node) {
  const QRect inView = view.mapFromScene(node->sceneBoundingRect()).boundingRect();
  return QRect(view.mapTo(&window, inView.topLeft()), inView.size());
}

int countIn(const QImage& shot, const QRect& rect, const std::function<bool(const QColor&)>& is) {
  int count = 0;
  const QRect inside = rect.intersected(shot.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x)
      count += is(shot.pixelColor(x, y)) ? 1 : 0;
  }
  return count;
}

// The green pixels that lie outside every one of the rectangles.
int greenOutside(const QImage& shot, const std::vector<QRect>& rects) {
  int count = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (!isGreen(shot.pixelColor(x, y))) continue;
      bool inside = false;
      for (const QRect& rect : rects) inside = inside || rect.adjusted(-1, -1, 1, 1).contains(x, y);
      count += inside ? 0 : 1;
    }
  }
  return count;
}

TEST(SensorScreens, TheModeHintShowsGreenDiscsOnTheLitBonesOnly) {
  ModeHintRig rig;
  ModeMatchHintDlg dialog;
  QImage shot;
  rig.frame.drive([&shot](QDialog& shown) {
    shot = screenshot(shown);
    shown.close();
    return 1;
  });
  dialog.ExecForActor(rig.hub.actor);
  ASSERT_EQ(shot.size(), QSize(1043, 690));

  const std::vector<int> lit = sensormaptest::hipsSpineArmMarkers();
  std::vector<QRect> litRects;
  for (BoneNode* node : dialog.modelView()->boneNodes()) {
    const QRect rect = markerRect(dialog, *dialog.modelView(), node);
    const bool isLit = std::find(lit.begin(), lit.end(), node->id()) != lit.end();
    EXPECT_EQ(isGreen(shot.pixelColor(rect.center())), isLit) << "marker " << node->id();
    if (isLit) {
      litRects.push_back(rect);
      EXPECT_GT(countIn(shot, rect, isGreen), rect.width() * rect.height() / 3)
          << "marker " << node->id();
    }
  }
  EXPECT_EQ(greenOutside(shot, litRects), 0);
}

TEST(SensorScreens, TheCandidateDialogAtItsMinimumSizeShowsTwoLabelledGreenMarkers) {
  CandidateDialogRig rig;
  QImage shot;
  rig.run([&shot](QDialog& shown) {
    shown.resize(shown.minimumSize());
    shot = screenshot(shown);
    shown.close();
    return 0;
  });
  ASSERT_EQ(shot.size(), QSize(700, 500));
  std::vector<QRect> carrying;
  for (int id : sensormaptest::shownMarkers()) {
    BoneNode* node = rig.view().boneNode(id);
    const QRect rect = markerRect(*rig.dialog, rig.view(), node);
    const bool hasSensor = node->sensorId() != 0;
    if (hasSensor) {
      carrying.push_back(rect);
      EXPECT_GT(countIn(shot, rect, isGreen), rect.width() * rect.height() / 4) << "marker " << id;
      EXPECT_GT(countIn(shot, rect, isLabel), 0) << "marker " << id;
    } else {
      EXPECT_EQ(countIn(shot, rect, isGreen), 0) << "marker " << id;
      EXPECT_EQ(countIn(shot, rect, isLabel), 0) << "marker " << id;
    }
  }
  EXPECT_EQ(carrying.size(), 2u);
  EXPECT_EQ(greenOutside(shot, carrying), 0);
}

// A drag started from a marker that carries a sensor runs the display's drag loop with the
// marker's id; the test ends it from inside that loop.
TEST(SensorScreens, ADragFromACandidateMarkerRunsOnTheDisplay) {
  CandidateDialogRig rig;
  rig.dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.dialog.get()));
  QString carried;
  int loopLevel = -1;
  int probes = 0;
  std::function<void()> probe = [&] {
    const QList<QDrag*> drags = modelviewtest::startedDrags(rig.view());
    if (drags.isEmpty()) {
      if (++probes < 1000) QTimer::singleShot(0, probe);
      return;
    }
    carried = drags[0]->mimeData()->text();
    loopLevel = QThread::currentThread()->loopLevel();
    QDrag::cancel();
  };
  QTimer::singleShot(0, probe);
  modelviewtest::pressAndMove(rig.view(), 5);
  EXPECT_EQ(carried, "5");
  EXPECT_GE(loopLevel, 1);  // inside the drag's own event loop
  rig.dialog->close();
}

}  // namespace
