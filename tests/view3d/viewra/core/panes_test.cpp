// The pane layouts: split arithmetic, separator drags and hover, painting, and how a pane becomes a
// viewport.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "easy_spliter.h"
#include "easy_spliter_helper.h"
#include "redraw_provider.h"
#include "support/rects.h"
#include "view_setup.h"

namespace {

using Viewra::EasySpliter;
using Viewra::EasySpliterHelper;
using Viewra::EasySpliterItem;
using Viewra::SpliterRect;

// One drawn line as plain values, so a whole paint can be compared with a list of expected lines.
// A field added here also has to join operator==, or a difference in it goes unnoticed.
struct Line {
  bool highlighted;
  int width, x1, y1, x2, y2;
  bool operator==(const Line& o) const {
    return highlighted == o.highlighted && width == o.width && x1 == o.x1 && y1 == o.y1 &&
           x2 == o.x2 && y2 == o.y2;
  }
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the same
// namespace as Line.
std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << (l.highlighted ? "highlighted " : "") << l.width << " (" << l.x1 << ", " << l.y1
             << ")-(" << l.x2 << ", " << l.y2 << ")";
}

// Records what the pane list asks of its widget.
class RecordingProvider : public Viewra::IRedrawProvider {
 public:
  void drawSeparatorLine(bool highlighted, int penWidth, int x1, int y1, int x2, int y2) override {
    lines.push_back({highlighted, penWidth, x1, y1, x2, y2});
  }
  // Only calls with true are counted; clearing the mark leaves the number alone, so a test can
  // tell one redraw request from two.
  void setViewSizeDirty(bool dirty) override {
    if (dirty) ++dirtyMarks;
  }
  void setDragging(bool on) override { dragging = on; }

  std::vector<Line> lines;
  int dirtyMarks = 0;
  bool dragging = false;
};

// A widget-sized root item and its pane list.
class Panes : public ::testing::Test {
 protected:
  // Gives the root its size before arranging, because the list divides the root's rectangle. The
  // panes are moved into the list, and top is null unless the layout has at least one split.
  void layOut(int paneCount, int width, int height) {
    root.setRect({0, 0, width, height});
    std::vector<std::unique_ptr<EasySpliterItem>> panes;
    for (int i = 0; i < paneCount; ++i) panes.push_back(std::make_unique<EasySpliter>());
    top = list.arrange(std::move(panes));
  }
  std::vector<SpliterRect> paneRects() const {
    std::vector<SpliterRect> rects;
    for (const EasySpliterItem* pane : list.panes()) rects.push_back(pane->getRect());
    return rects;
  }
  // Sets the rectangle of the existing top split instead of calling layOut again, which would
  // arrange new panes and lose a dragged ratio.
  void resizeTo(int width, int height) {
    root.setRect({0, 0, width, height});
    if (top != nullptr) top->setRect({0, 0, width, height});
  }

  EasySpliter root;
  RecordingProvider provider;
  // Declared after root and provider because it is built with their addresses; members are
  // destroyed in reverse order, so both outlive the list.
  EasySpliterHelper list{&root, &provider};
  EasySpliter* top = nullptr;
};

struct LayoutCase {
  int panes, width, height;
  std::vector<SpliterRect> expectedPanes;
  std::vector<SpliterRect> expectedSeparators;  // in the list's order
};

// A side-by-side split puts the middle of its 4-pixel separator at ratio / (ratio + 1) of the
// width, and each pane stops 2 pixels from it, cut to whole pixels. At ratio 1 on 801 pixels the
// middle is 400.5, so both panes get 398.5, cut to 398, and the last pixel column stays uncovered.
TEST_F(Panes, LayoutsSplitByTheirRatiosWithTruncation) {
  const std::vector<LayoutCase> cases = {
      {1, 800, 600, {{0, 0, 800, 600}}, {}},
      {2, 800, 600, {{0, 0, 398, 600}, {402, 0, 398, 600}}, {{398, 0, 4, 600}}},
      {2, 801, 600, {{0, 0, 398, 600}, {402, 0, 398, 600}}, {{398, 0, 4, 600}}},
      {3,
       900,
       600,
       {{0, 0, 598, 600}, {602, 0, 298, 298}, {602, 302, 298, 298}},
       {{602, 298, 298, 4}, {598, 0, 4, 600}}},
      // The right column of four panes: 0.5 over the rest, then the rest halved.
      {4,
       800,
       600,
       {{0, 0, 531, 600}, {535, 0, 264, 198}, {535, 202, 264, 197}, {535, 403, 264, 197}},
       {{531, 0, 4, 600}, {535, 399, 264, 4}, {535, 198, 264, 4}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.panes << " panes on " << c.width << " x " << c.height);
    layOut(c.panes, c.width, c.height);
    EXPECT_EQ(paneRects(), c.expectedPanes);
    std::vector<SpliterRect> separators;
    // The order is part of the expectation: with three panes the nested separator comes before the
    // outer one, with four the outer one comes first.
    for (const EasySpliter* split : list.separators()) separators.push_back(split->separatorRect());
    EXPECT_EQ(separators, c.expectedSeparators);
    EXPECT_EQ(top == nullptr, c.panes < 2);
  }
}

TEST_F(Panes, CountsOutsideOneToFourLayOutNothing) {
  for (int count : {0, 5}) {
    // Starts from a valid layout, so the checks also show that its separators are gone after the
    // refused count. The panes of the refused count are still listed.
    layOut(2, 800, 600);
    layOut(count, 800, 600);
    EXPECT_EQ(top, nullptr);
    EXPECT_TRUE(list.separators().empty());
    EXPECT_EQ(list.panes().size(), static_cast<size_t>(count));
  }
}

TEST_F(Panes, ASplitWithoutAreaLeavesItsChildrenAlone) {
  EasySpliter split(EasySpliter::SideBySide, 1.0);
  auto first = std::make_unique<EasySpliter>();
  first->setRect({1, 2, 3, 4});
  // The raw pointer is taken before the move, as first is empty once setChildren has its pane.
  EasySpliter* firstPane = first.get();
  split.setChildren(std::move(first), std::make_unique<EasySpliter>());
  // With width 0 the usual arithmetic would give each child 0 - 2 pixels, a negative width; the
  // odd rectangle set above shows that the children were not touched at all.
  split.setRect({0, 0, 0, 600});
  EXPECT_EQ(firstPane->getRect(), (SpliterRect{1, 2, 3, 4}));
}

// Drags the separator of a two-pane layout on 800 x 600 from its middle by dx.
struct DragCase {
  int dx;
  bool moves;
  // Also the x of the separator after the drag. A refused drag leaves it at 398.
  int firstWidth;
};

// Both panes start at 398 pixels, so 387 is the longest drag either way: it leaves 11 on the
// shrinking side and 398 + 387 = 785 on the other. One pixel more would leave 10, and the layout
// stays as it was.
TEST_F(Panes, DraggingASeparatorKeepsEveryPaneAtLeastElevenPixels) {
  const std::vector<DragCase> cases = {
      {-388, false, 398}, {-387, true, 11}, {388, false, 398}, {387, true, 785}, {-98, true, 300}};
  for (const DragCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dx " << c.dx);
    // Laid out afresh for each case, so that every drag starts from the middle and not from where
    // the last one ended.
    layOut(2, 800, 600);
    ASSERT_TRUE(list.press(400, 300));
    EXPECT_TRUE(provider.dragging);
    list.move(400 + c.dx, 300);
    EXPECT_TRUE(list.release(400 + c.dx, 300));
    EXPECT_FALSE(provider.dragging);
    const std::vector<SpliterRect> panes = paneRects();
    EXPECT_EQ(panes[0].width, c.firstWidth);
    EXPECT_EQ(panes[0].width + 4 + panes[1].width, 800);
    EXPECT_EQ(panes[1].x, panes[0].width + 4);
    EXPECT_EQ(list.separators()[0]->separatorRect().x, c.firstWidth);
  }
}

// The drag of -298 takes the first pane from 398 to 100 and leaves 800 - 4 - 100 = 696 for the
// second. The split stores the quotient of the two widths, which a later resize applies to the new
// width.
TEST_F(Panes, ADraggedRatioSurvivesAResize) {
  layOut(2, 800, 600);
  ASSERT_TRUE(list.press(400, 300));
  list.move(102, 300);  // the first pane 100 pixels wide, the second 696
  list.release(102, 300);
  ASSERT_EQ(paneRects()[0].width, 100);
  EXPECT_DOUBLE_EQ(top->ratio(), 100.0 / 696.0);

  resizeTo(1600, 600);
  const std::vector<SpliterRect> panes = paneRects();
  // 100 / 796 of 1600 is about 201.0; less half the separator and cut to whole pixels, that is
  // 199.
  const int expectedFirst = static_cast<int>(100.0 / 696.0 / (100.0 / 696.0 + 1) * 1600 - 2);
  EXPECT_EQ(panes[0], (SpliterRect{0, 0, expectedFirst, 600}));
  // Only near, because the separator keeps its 4 pixels at any size and the widths are truncated:
  // 199 / 1396 against 100 / 696.
  EXPECT_NEAR(static_cast<double>(panes[0].width) / panes[1].width, 100.0 / 696.0, 0.01);
}

// At x = 700 the press meets only the right column's separator. Moving up by 50 takes its top from
// 298 to 248, and the lower pane grows from 298 to 348 while the left pane keeps its rectangle.
TEST_F(Panes, StackedSeparatorsMoveVertically) {
  layOut(3, 900, 600);  // the right column is split at y = 298
  ASSERT_TRUE(list.press(700, 300));
  list.move(700, 250);
  list.release(700, 250);
  const std::vector<SpliterRect> panes = paneRects();
  EXPECT_EQ(panes[1], (SpliterRect{602, 0, 298, 248}));
  EXPECT_EQ(panes[2], (SpliterRect{602, 252, 298, 348}));
  EXPECT_EQ(panes[0], (SpliterRect{0, 0, 598, 600}));
}

// A press that hits nothing must leave no drag behind, so the release after it reports false as
// well.
TEST_F(Panes, PressesAwayFromSeparatorsDoNotDrag) {
  layOut(2, 800, 600);
  EXPECT_FALSE(list.press(100, 100));
  EXPECT_FALSE(provider.dragging);
  EXPECT_FALSE(list.dragging());
  EXPECT_FALSE(list.release(100, 100));
  EXPECT_EQ(paneRects()[0].width, 398);
}

// The separator covers x from 398 to 402, so 399 is on it. Moving on from 300 to 200 leaves
// nothing, hence no second mark.
TEST_F(Panes, ThePointerHighlightsTheSeparatorUnderIt) {
  layOut(2, 800, 600);
  EasySpliter* separator = list.separators()[0];
  list.move(399, 10);
  EXPECT_TRUE(separator->highlighted());
  EXPECT_EQ(provider.dirtyMarks, 0);
  list.move(300, 10);
  EXPECT_FALSE(separator->highlighted());
  EXPECT_EQ(provider.dirtyMarks, 1);  // leaving a separator asks for a redraw
  list.move(200, 10);
  EXPECT_EQ(provider.dirtyMarks, 1);
}

// A line is drawn with a 4-pixel pen, so it runs 2 pixels into the separator's rectangle: at y =
// 298 + 2 = 300, from x = 602 to 602 + 298 = 900.
TEST_F(Panes, SeparatorsArePaintedAlongTheirMiddles) {
  layOut(3, 900, 600);
  list.move(700, 299);  // over the stacked separator of the right column
  list.paintSeparators();
  const std::vector<Line> expected = {{true, 4, 602, 300, 900, 300}, {false, 4, 600, 0, 600, 600}};
  EXPECT_EQ(provider.lines, expected);
}

struct ViewportCase {
  SpliterRect pane;
  double ratio;
  Viewra::PaneViewport expected;
};

// Pane rectangles count y downward from the top, viewports upward from the bottom. A gap of up to
// 2 pixels at the right or bottom edge is closed, which covers pixels lost to truncation in the
// layouts, such as 531 + 4 + 264 = 799 of 800.
TEST(PaneViewport, PanesNearTheBottomOrRightEdgeReachIt) {
  const SpliterRect root{0, 0, 800, 600};
  // In the last row the pane's bottom is 600 - 51 = 549 above the root's; times 1.5 that is 823.5,
  // cut to 823. Width 151.5 and height 76.5 are cut likewise, while the aspect comes from the
  // uncut 101 and 51.
  const std::vector<ViewportCase> cases = {
      {{0, 0, 398, 600}, 1.0, {0, 0, 398, 600, 398.0 / 600}},
      {{402, 0, 398, 600}, 1.0, {402, 0, 398, 600, 398.0 / 600}},
      // Bottom 2 pixels short: starts at 0 and grows; 3 pixels short: stays.
      {{0, 300, 398, 298}, 1.0, {0, 0, 398, 300, 398.0 / 300}},
      {{0, 300, 398, 297}, 1.0, {0, 3, 398, 297, 398.0 / 297}},
      // Right edge 2 pixels short: reaches it; 3 pixels short: stays.
      {{402, 0, 396, 600}, 1.0, {402, 0, 398, 600, 398.0 / 600}},
      {{402, 0, 395, 600}, 1.0, {402, 0, 395, 600, 395.0 / 600}},
      // A top pane counts from the bottom.
      {{602, 0, 198, 298}, 1.0, {602, 302, 198, 298, 198.0 / 298}},
      // Device pixels scale the viewport, not the aspect.
      {{402, 0, 398, 600}, 2.0, {804, 0, 796, 1200, 398.0 / 600}},
      {{0, 0, 101, 51}, 1.5, {0, 823, 151, 76, 101.0 / 51}},
  };
  for (const ViewportCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pane << " at " << c.ratio);
    const Viewra::PaneViewport v = Viewra::paneViewport(c.pane, root, c.ratio);
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
    EXPECT_DOUBLE_EQ(v.aspect, c.expected.aspect);
  }
}

}  // namespace
