// The panes' cameras driven through the window: the follow key, drags and the actor trace.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

#include "camera_manipulator.h"
#include "support/render_window_fixture.h"
#include "support/trace_writer.h"

namespace {

// Drives each pane's orbit camera by sending Qt key and mouse events to the GL widget, or by
// writing trace values into the shared state, and then reads the camera back after a frame. The
// order matters: the tests send input first and draw next, and they check the follow flag and the
// camera centres only after that frame. The follow flag and the actor position live in the shared
// state, while the centres come from the manipulators of the window's views.
class Cameras : public RenderWindowTest {
 protected:
  void key(QEvent::Type type, bool autoRepeat = false) {
    QKeyEvent event(type, Qt::Key_F, Qt::NoModifier, "f", autoRepeat);
    QApplication::sendEvent(gl, &event);
  }
  void leftDrag(int fromX, int toX, int y) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(fromX, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(toX, y), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(toX, y), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(gl, &press);
    QApplication::sendEvent(gl, &move);
    QApplication::sendEvent(gl, &release);
  }
  // Needs a view whose manipulator derives from OrbitManipulator, because the result of the cast
  // is dereferenced directly.
  osgGA::OrbitManipulator& camera(unsigned int view) {
    return *dynamic_cast<osgGA::OrbitManipulator*>(window->getView(view)->getCameraManipulator());
  }
  std::vector<osg::Vec3d> centres() {
    std::vector<osg::Vec3d> result;
    for (unsigned int i = 0; i < window->getNumViews(); ++i)
      result.push_back(camera(i).getCenter());
    return result;
  }
};

TEST_F(Cameras, EveryViewStartsAtHome) {
  runInFrame([](Taskora::TaskCommand* command) {
    return views().ChangeViewLayout(Commora::ViewLayoutQuadruple, command);
  });
  for (unsigned int i = 0; i < window->getNumViews(); ++i) {
    osg::Vec3d eye, centre, up;
    camera(i).getTransformation(eye, centre, up);
    EXPECT_NEAR((eye - osg::Vec3d(0, -1000, 300)).length(), 0, 1e-6) << i;
    EXPECT_NEAR(centre.length(), 0, 1e-9) << i;
  }
}

TEST_F(Cameras, HoldingFFollowsTheActorUntilItsRelease) {
  leftDrag(100, 200, 300);  // pan away from the actor first
  drawFrame();
  // Without this offset the centre might already equal the actor's position, and the check after
  // the key press could pass even if F did nothing.
  ASSERT_GT(camera(0).getCenter().length(), 1.0);

  key(QEvent::KeyPress);
  drawFrame();
  EXPECT_TRUE(state().getCameraFollowActorRotate());
  EXPECT_EQ(camera(0).getCenter(), state().getCurActorPosition());
  // Qt reports a held key as pairs of release and press marked as auto-repeat, so those releases
  // must not end the following.
  for (int repeat = 0; repeat < 3; ++repeat) {
    key(QEvent::KeyRelease, true);
    key(QEvent::KeyPress, true);
    drawFrame();
    EXPECT_TRUE(state().getCameraFollowActorRotate());
  }
  key(QEvent::KeyRelease);
  drawFrame();
  EXPECT_FALSE(state().getCameraFollowActorRotate());
}

TEST_F(Cameras, ALeftDragEndsFollowing) {
  key(QEvent::KeyPress);
  drawFrame();
  ASSERT_TRUE(state().getCameraFollowActorRotate());
  // F is still down here, so a cleared flag after the next frame comes from the drag and not from
  // a key release.
  leftDrag(100, 200, 300);
  drawFrame();
  EXPECT_FALSE(state().getCameraFollowActorRotate());
}

TEST_F(Cameras, TheTraceMovesEveryViewOncePerFrame) {
  for (const Commora::ViewLayout layout :
       {Commora::ViewLayoutSingle, Commora::ViewLayoutQuadruple}) {
    SCOPED_TRACE(::testing::Message() << "layout " << layout);
    runInFrame([layout](Taskora::TaskCommand* command) {
      return views().ChangeViewLayout(layout, command);
    });
    Figura::SharedStateAccess::setCameraTraceMatrix(osg::Matrixd::translate(10, 20, 0));
    Figura::SharedStateAccess::setCameraTraceState(true);
    for (int frame = 0; frame < 3; ++frame) {
      // Measuring afresh around each frame shows one step per frame: a trace applied twice would
      // give a difference of (20, 40, 0) instead of (10, 20, 0).
      const std::vector<osg::Vec3d> before = centres();
      drawFrame();
      const std::vector<osg::Vec3d> after = centres();
      ASSERT_EQ(after.size(), layout == Commora::ViewLayoutSingle ? 1u : 4u);
      for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i] - before[i], osg::Vec3d(10, 20, 0)) << "view " << i;
      }
    }
    // Tracing stops here so that the frame that changes the layout in the next pass is drawn
    // without it.
    Figura::SharedStateAccess::setCameraTraceState(false);
  }
}

}  // namespace
