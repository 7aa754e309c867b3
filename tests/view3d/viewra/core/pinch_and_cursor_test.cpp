// The pinch's two touch points, and the cursor shapes the scene graph may ask for.
#include <gtest/gtest.h>

#include <vector>

#include "graphics_window_qt.h"
#include "pinch_touch.h"

namespace {

// The first point lies at the given angle from the centre, the second directly opposite.
struct PinchCase {
  QPointF centre;
  double degrees, scale;
  int width, height;
  QPointF first, second;
};

// The radius is multiplied by the scale after the whole-pixel division. For 3 x 3, 6 / 4 gives 1,
// and scale 2 makes it 2, so 180 degrees puts the first point at x = 8; an uncut 1.5 would put it
// at 7.
TEST(Pinch, TwoPointsOnACircleAroundTheCentre) {
  // Radius (width + height) / 4 in whole pixels: 350 for 800 x 600, 1 for 3 x 3.
  const std::vector<PinchCase> cases = {
      {{400, 300}, 0, 1, 800, 600, {750, 300}, {50, 300}},
      {{400, 300}, 90, 0.5, 800, 600, {400, 475}, {400, 125}},
      {{10, 10}, 180, 2, 3, 3, {8, 10}, {12, 10}},
  };
  for (const PinchCase& c : cases) {
    const Viewra::PinchTouchPoints points =
        Viewra::pinchTouchPoints(c.centre, c.degrees, c.scale, c.width, c.height);
    // A tolerance is needed because the sine and cosine of 90 or 180 degrees in radians do not
    // come out as exact zeros.
    EXPECT_NEAR(points.first.x(), c.first.x(), 1e-9);
    EXPECT_NEAR(points.first.y(), c.first.y(), 1e-9);
    EXPECT_NEAR(points.second.x(), c.second.x(), 1e-9);
    EXPECT_NEAR(points.second.y(), c.second.y(), 1e-9);
  }
}

TEST(Cursor, EverySceneCursorHasAQtShape) {
  using W = Viewra::GraphicsWindowQt;
  // Several scene cursors share one Qt shape, so the mapping cannot be read backwards. The rows
  // are written out by hand: a cursor added to the enum is tested only once it has a row here.
  const std::vector<std::pair<W::MouseCursor, Qt::CursorShape>> table = {
      {W::InheritCursor, Qt::ArrowCursor},
      {W::NoCursor, Qt::BlankCursor},
      {W::RightArrowCursor, Qt::ArrowCursor},
      {W::LeftArrowCursor, Qt::ArrowCursor},
      {W::InfoCursor, Qt::SizeAllCursor},
      {W::SprayCursor, Qt::SizeAllCursor},
      {W::DestroyCursor, Qt::ForbiddenCursor},
      {W::CycleCursor, Qt::ForbiddenCursor},
      {W::HelpCursor, Qt::WhatsThisCursor},
      {W::WaitCursor, Qt::WaitCursor},
      {W::TextCursor, Qt::IBeamCursor},
      {W::CrosshairCursor, Qt::CrossCursor},
      {W::HandCursor, Qt::OpenHandCursor},
      {W::UpDownCursor, Qt::SizeVerCursor},
      {W::LeftRightCursor, Qt::SizeHorCursor},
      {W::LeftSideCursor, Qt::SizeHorCursor},
      {W::RightSideCursor, Qt::SizeHorCursor},
      {W::TopSideCursor, Qt::UpArrowCursor},
      {W::BottomSideCursor, Qt::UpArrowCursor},
      {W::TopLeftCorner, Qt::SizeBDiagCursor},
      {W::BottomRightCorner, Qt::SizeBDiagCursor},
      {W::TopRightCorner, Qt::SizeFDiagCursor},
      {W::BottomLeftCorner, Qt::SizeFDiagCursor},
  };
  for (const auto& [scene, qt] : table) {
    // The scene value is streamed because two equal Qt shapes in a failure would not tell which
    // row went wrong.
    EXPECT_EQ(W::cursorShapeFor(scene), qt) << scene;
  }
}

}  // namespace
