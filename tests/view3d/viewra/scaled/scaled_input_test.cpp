// The window at a device pixel ratio of 2 (the test runs with QT_SCALE_FACTOR=2): the scene works
// in device pixels, the pane list in widget pixels.
#include <gtest/gtest.h>

#include <osg/Viewport>

#include <QMouseEvent>

#include "easy_spliter_helper.h"
#include "support/pixels.h"
#include "support/render_window_fixture.h"

namespace {

class Scaled : public RenderWindowTest {
 protected:
  void SetUp() override {
    RenderWindowTest::SetUp();
    resizeHost(400, 300);  // 800 x 600 device pixels
  }
  void press(int x, int y) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(gl, &event);
  }
};

TEST_F(Scaled, ThePixelRatioIsTakenAtTheStart) {
  EXPECT_EQ(gl->devicePixelRatioAtStart(), 2.0);
  EXPECT_EQ(window->devicePixelRatioAtStart(), 2.0);
}

TEST_F(Scaled, APressReachesTheSceneInDevicePixelsAndThePanesInWidgetPixels) {
  runInFrame([](Taskora::TaskCommand* command) {
    return views().ChangeViewLayout(Commora::ViewLayoutDouble, command);
  });
  clearSceneEvents();
  press(10, 20);
  auto events = takeSceneEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->getX(), 20);
  EXPECT_EQ(events[0]->getY(), 40);
  EXPECT_FALSE(gl->isDragging());

  // The separator lies at widget x 198 to 202: the pane list must see the press there, where the
  // scene sees x 400.
  press(200, 150);
  events = takeSceneEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->getX(), 400);
  EXPECT_EQ(events[0]->getY(), 300);
  EXPECT_TRUE(gl->isDragging());
}

TEST_F(Scaled, ViewportsAndTheFrameAreInDevicePixels) {
  const QImage image = runInFrame([](Taskora::TaskCommand* command) {
    return views().ChangeViewLayout(Commora::ViewLayoutDouble, command);
  });
  ASSERT_EQ(image.size(), QSize(800, 600));
  const osg::Viewport* right = window->getView(1)->getCamera()->getViewport();
  EXPECT_EQ(right->x(), 404);
  EXPECT_EQ(right->width(), 396);
  EXPECT_EQ(right->height(), 600);
  // The separator's 4 widget pixels are 8 device pixels wide.
  for (int x = 396; x < 404; ++x) EXPECT_TRUE(isSeparator(image.pixel(x, 300))) << x;
  EXPECT_FALSE(isSeparator(image.pixel(395, 300)));
  EXPECT_FALSE(isSeparator(image.pixel(404, 300)));
  EXPECT_TRUE(isMarkerRed(image.pixel(198, 300)));
  EXPECT_TRUE(isMarkerRed(image.pixel(602, 300)));
}

}  // namespace
