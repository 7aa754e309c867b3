// Panes in the drawn window: layouts, separators in the image, and separator drags by the mouse.
#include <gtest/gtest.h>

#include <osg/Viewport>

#include <QMouseEvent>
#include <ostream>
#include <vector>

#include "easy_spliter.h"
#include "easy_spliter_helper.h"
#include "support/pixels.h"
#include "support/rects.h"
#include "support/render_window_fixture.h"

namespace {

using Viewra::SpliterRect;

// Reads the same panes in two ways, as rectangles of the widget's pane list and as viewports of
// the views, and moves separators with plain mouse events sent to the GL widget.
class Layouts : public RenderWindowTest {
 protected:
  // Returns the image of the frame that ran the command, so the pixels checked by the tests
  // already show the new layout.
  QImage changeLayout(int layout) {
    return runInFrame([layout](Taskora::TaskCommand* command) {
      return views().ChangeViewLayout(static_cast<Commora::ViewLayout>(layout), command);
    });
  }
  std::vector<SpliterRect> panes() const {
    std::vector<SpliterRect> rects;
    for (const Viewra::EasySpliterItem* pane : gl->paneList()->panes()) {
      rects.push_back(pane->getRect());
    }
    return rects;
  }
  std::vector<SpliterRect> viewports() const { return viewportsOf(*window); }
  void mouse(QEvent::Type type, Qt::MouseButton button, int x, int y) {
    // Follows Qt's rules for mouse events: a move names no button but reports the held one, and a
    // release names its button but holds none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(x, y), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(gl, &event);
  }
  // Drags the separator under (fromX, y) to toX with the left button.
  void dragSeparator(int fromX, int toX, int y) {
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, fromX, y);
    mouse(QEvent::MouseMove, Qt::LeftButton, toX, y);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, toX, y);
  }
};

TEST_F(Layouts, TwoPanesShowTheSeparatorAndACrossInEachPane) {
  const QImage image = changeLayout(Commora::ViewLayoutDouble);
  // The separator is 4 pixels wide and centred on the split: 800 / 2 = 400 gives columns 398 to
  // 401, leaving 398 pixels on each side.
  EXPECT_EQ(panes(), (std::vector<SpliterRect>{{0, 0, 398, 600}, {402, 0, 398, 600}}));
  EXPECT_EQ(viewports(), (std::vector<SpliterRect>{{0, 0, 398, 600}, {402, 0, 398, 600}}));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 398; x < 402; ++x) ASSERT_TRUE(isSeparator(image.pixel(x, y))) << x << ", " << y;
  }
  EXPECT_FALSE(isSeparator(image.pixel(397, 300)));
  EXPECT_FALSE(isSeparator(image.pixel(402, 300)));
  // The centres follow from the rectangles: 398 / 2 = 199 and 402 + 199 = 601.
  for (const int paneCentre : {199, 601}) {
    EXPECT_TRUE(isMarkerRed(image.pixel(paneCentre, 300))) << paneCentre;
    const Span row = redSpan(image, 300, paneCentre - 150, paneCentre + 150);
    // Both sides are doubled to avoid half pixels, so a tolerance of 3 means one and a half
    // pixels.
    EXPECT_NEAR(row.centreTimesTwo(), 2 * paneCentre, 3);
  }
}

TEST_F(Layouts, ThreePanesOnAWiderWindow) {
  resizeHost(900, 600);
  const QImage image = changeLayout(Commora::ViewLayoutTriple);
  // The left pane takes two thirds: the split is at 600 of 900, so the panes end at 598 and begin
  // again at 602.
  EXPECT_EQ(panes(),
            (std::vector<SpliterRect>{{0, 0, 598, 600}, {602, 0, 298, 298}, {602, 302, 298, 298}}));
  // Viewports count y from the bottom, so the two right panes swap their values: the pane at y 0
  // with height 298 becomes 600 - 0 - 298 = 302.
  EXPECT_EQ(viewports(),
            (std::vector<SpliterRect>{{0, 0, 598, 600}, {602, 302, 298, 298}, {602, 0, 298, 298}}));
  EXPECT_TRUE(isSeparator(image.pixel(599, 100)));
  EXPECT_TRUE(isSeparator(image.pixel(750, 299)));
  EXPECT_TRUE(isMarkerRed(image.pixel(299, 300)));
  EXPECT_TRUE(isMarkerRed(image.pixel(751, 149)));
  EXPECT_TRUE(isMarkerRed(image.pixel(751, 451)));
}

TEST_F(Layouts, FourPanesAndBackToOne) {
  changeLayout(Commora::ViewLayoutQuadruple);
  EXPECT_EQ(window->getNumViews(), 4u);
  EXPECT_EQ(gl->paneList()->separators().size(), 3u);
  const QImage single = changeLayout(Commora::ViewLayoutSingle);
  EXPECT_EQ(window->getNumViews(), 1u);
  EXPECT_EQ(viewports(), (std::vector<SpliterRect>{{0, 0, 800, 600}}));
  // Column 400 belonged to the separator while the window was split in the middle, so this shows
  // that the separator is gone from the image.
  EXPECT_FALSE(isSeparator(single.pixel(400, 100)));
  EXPECT_TRUE(isMarkerRed(single.pixel(400, 300)));
}

TEST_F(Layouts, AnyOtherValueFailsAndKeepsTheViews) {
  changeLayout(Commora::ViewLayoutTriple);
  const std::vector<SpliterRect> before = viewports();
  for (int value : {4, -1, 7}) {
    osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
    // A bad value is still accepted when the command is set up; the failure shows when the command
    // runs, so the test runs it directly instead of through a frame.
    ASSERT_TRUE(views().ChangeViewLayout(static_cast<Commora::ViewLayout>(value), command.get()));
    EXPECT_FALSE(command->ProcessExec());
    EXPECT_EQ(viewports(), before);
  }
}

TEST_F(Layouts, ASeparatorDragStopsElevenPixelsFromTheEdge) {
  changeLayout(Commora::ViewLayoutDouble);
  dragSeparator(400, 400 - 388, 300);  // would leave the left pane 10 pixels wide
  // A move that would go too far is refused as a whole, not cut short at the limit: 398 - 388 = 10
  // is too narrow, so the width stays 398.
  EXPECT_EQ(panes()[0].width, 398);
  dragSeparator(400, 400 - 387, 300);
  // 398 - 387 = 11 is the narrowest width allowed. The right pane then starts at 11 + 4 = 15 and
  // keeps 800 - 15 = 785.
  EXPECT_EQ(panes()[0], (SpliterRect{0, 0, 11, 600}));
  EXPECT_EQ(panes()[1], (SpliterRect{15, 0, 785, 600}));
  const QImage image = drawFrame();
  EXPECT_EQ(viewports()[0], (SpliterRect{0, 0, 11, 600}));
  // Highlighted: the pointer rests on it.
  EXPECT_TRUE(near(image.pixel(12, 300), 64, 70, 82, 0));
  EXPECT_TRUE(isMarkerRed(image.pixel(5, 300))) << "the narrow pane still shows its view";

  // A wider window keeps the proportion the drag left.
  resizeHost(1000, 600);
  drawFrame();
  const double ratio = 11.0 / 785.0;
  // The ratio of the two widths is kept, and half the separator is taken off: 11 / 796 * 1000 is
  // about 13.8, less 2 is 11.8, which truncates to 11.
  EXPECT_EQ(panes()[0].width, static_cast<int>(ratio / (ratio + 1) * 1000 - 2));
  // The right pane takes up the rounding, so no gap is left at the window's edge.
  EXPECT_EQ(viewports()[1].x + viewports()[1].width, 1000);
}

TEST_F(Layouts, DuringADragOnlyTheReleaseReachesTheViews) {
  changeLayout(Commora::ViewLayoutDouble);
  // Drops events left from the layout change, which would upset the count below.
  clearSceneEvents();
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, 400, 300);  // grabs the separator
  EXPECT_TRUE(gl->isDragging());
  mouse(QEvent::MouseMove, Qt::LeftButton, 350, 300);
  mouse(QEvent::MouseButtonPress, Qt::RightButton, 350, 300);
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 350, 300);
  EXPECT_FALSE(gl->isDragging());
  const auto events = takeSceneEvents();
  // Of the four mouse events two arrive: the move and the right button's press are held back while
  // the separator is dragged.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->getEventType(), osgGA::GUIEventAdapter::PUSH) << "the press that began it";
  EXPECT_EQ(events[1]->getEventType(), osgGA::GUIEventAdapter::RELEASE);
  EXPECT_EQ(panes()[0].width, 348);

  // Away from the separators, the views see everything.
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, 100, 300);
  mouse(QEvent::MouseMove, Qt::LeftButton, 120, 300);
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 120, 300);
  EXPECT_EQ(takeSceneEvents().size(), 3u);
}

}  // namespace
