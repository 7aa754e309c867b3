// The contact strip: which frame each pixel column shows, the window and value setters with their
// signals, the left button, the right-button selection with its tool tips and menu, the smoothing
// warning in the menu's place, an inert strip, and a window without frames.
#include <QAction>
#include <QMenu>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

#include "review/pixel_slider.h"
#include "widget_input.h"

namespace {

using reviewtest::drag;
using reviewtest::press;
using reviewtest::release;
using reviewtest::SignalLog;

// A shown strip in use over frames 0 .. frames - 1, the window over all of them, with its signals
// logged.
struct Strip {
  explicit Strip(int frames = 100, int width = 500) {
    strip.resize(width, 20);
    strip.show();
    strip.setUsed(true);
    // The value range goes first. A window beyond it is refused, and a window still inside the new
    // range stays as it was: with 1000 frames the strip would otherwise keep showing its first
    // hundred.
    strip.setMinMaxValuePrivate(0, frames - 1);
    strip.setMinMaxBoundPrivate(0, frames - 1);
    QVector<bool> contacts(frames);
    // One flag for each frame, every fourth one set, so the list is as long as the value range.
    for (int f = 0; f < frames; ++f) contacts[f] = f % 4 == 0;
    strip.setPixmap(contacts);
    using S = PixelSlider;
    // The connections come after the set-up, so its signals don't reach the log. They capture
    // this: a Strip has to stay where it was built.
    QObject::connect(&strip, &S::valueChanged, [this](long v) { log.add("value", v); });
    // Sent by a right-button drag, start frame first and unsorted. The marker moves with such a
    // drag without a valueChanged.
    QObject::connect(&strip, &S::valueChanged2, [this](long a, long b) { log.add("drag", a, b); });
    QObject::connect(&strip, &S::menuAboutToHide,
                     [this](long a, long b) { log.add("menuHides", a, b); });
    QObject::connect(&strip, &S::selectionRefused,
                     [this](long a, long b) { log.add("refused", a, b); });
    QObject::connect(&strip, &S::minMaxBoundChanged,
                     [this](long a, long b) { log.add("bounds", a, b); });
    QObject::connect(&strip, &S::minMaxValueChanged,
                     [this](long a, long b) { log.add("values", a, b); });
    QObject::connect(&strip, &S::contactActionClicked,
                     [this](long a, long b) { log.add("contact", a, b); });
    QObject::connect(&strip, &S::uncontactActionClicked,
                     [this](long a, long b) { log.add("uncontact", a, b); });
    QObject::connect(&strip, &S::defaultActionClicked,
                     [this](long a, long b) { log.add("default", a, b); });
    QObject::connect(&strip, &S::recalcSelectedActionClicked,
                     [this](long a, long b) { log.add("recalcSelected", a, b); });
    QObject::connect(&strip, &S::recalcCurrentToEndActionClicked,
                     [this](long a) { log.add("recalcToEnd", a); });
    QObject::connect(&strip, &S::recalcAllActionClicked, [this] { log.lines << "recalcAll"; });
    log.take();
  }
  // x of the middle of a frame's share.
  int xOf(int frame) const {
    // Counted from the window's start, not from frame 0. With 100 frames on 500 pixels frame 20
    // has the columns 100 to 104, and 20.5 x 5 gives 102, so one pixel further is still the same
    // frame.
    return static_cast<int>((frame - strip.minBound() + 0.5) * strip.pixelsPerFrame());
  }
  // A right-button selection from one frame to another, released.
  void select(int from, int to, const QString& menuEntry) {
    // The answer has to be arranged before the mouse events: the menu opens and closes within the
    // release.
    reviewtest::answerNextMenu(strip.contextMenu(), menuEntry, &menusShown);
    press(&strip, QPoint(xOf(from), 10), Qt::RightButton);
    // A selection of one frame has no move in it, so its log starts with menuHides and has no drag
    // line.
    if (to != from) drag(&strip, QPoint(xOf(to), 10), Qt::RightButton);
    release(&strip, QPoint(xOf(to), 10), Qt::RightButton);
  }

  PixelSlider strip;
  SignalLog log;
  // Counted up through the pointer given to answerNextMenu, once for each menu it answers.
  int menusShown = 0;
};

// The three cases are less than one pixel a frame, many pixels a frame and exactly one. At half a
// pixel a frame column 499 shows frame 998, and the odd frames have no column at all.
TEST(PixelSlider, EachPixelColumnShowsItsShareOfTheWindow) {
  const struct {
    int frames;
    int width;
    std::function<int(int)> frameOfColumn;
  } cases[] = {
      {1000, 500, [](int x) { return 2 * x; }},  // every second frame
      {10, 500, [](int x) { return x / 50; }},   // 50 columns a frame
      {500, 500, [](int x) { return x; }},
  };
  for (const auto& c : cases) {
    Strip s(c.frames, c.width);
    EXPECT_DOUBLE_EQ(s.strip.pixelsPerFrame(), double(c.width) / c.frames);
    for (int x = 0; x < c.width; ++x) {
      // An ASSERT here, so that a wrong mapping stops at its first column instead of reporting up
      // to 500 of them.
      ASSERT_EQ(s.strip.columnFrame(x), c.frameOfColumn(x)) << c.frames << " frames, x " << x;
    }
  }
  // A window further on starts there.
  Strip s(1000, 500);
  // Ten frames on 500 pixels are 50 columns each: x 499 is 100 + 9 and x 260 is 100 + 5.
  s.strip.setMinMaxBoundPrivate(100, 109);
  EXPECT_EQ(s.strip.columnFrame(0), 100);
  EXPECT_EQ(s.strip.columnFrame(499), 109);
  EXPECT_EQ(s.strip.frameAt(260), 105);
}

TEST(PixelSlider, TheMarkerAndItsRepaintAreaFollowTheValue) {
  Strip s(10, 500);
  s.strip.setValuePrivate(3);
  // The marker stands in the middle of its frame's share: 3.5 x 50 = 175. Its repaint area adds
  // one column on either side over the full height of 20, and both corners of the QRect count as
  // inside.
  EXPECT_EQ(s.strip.markerX(), 175);
  EXPECT_EQ(s.strip.markerArea(3), QRect(QPoint(174, 0), QPoint(176, 19)));
  EXPECT_EQ(s.strip.frameAt(0), 0);
  EXPECT_EQ(s.strip.frameAt(499), 9);
  // Positions outside the strip are clamped to the window's end frames, where x 900 would
  // otherwise come to frame 18.
  EXPECT_EQ(s.strip.frameAt(-10), 0);
  EXPECT_EQ(s.strip.frameAt(900), 9);
}

TEST(PixelSlider, SetValueSlidesTheWindowAndSignalsWhileThePrivateFormIsSilent) {
  Strip s(1000, 500);
  s.strip.setMinMaxBoundPrivate(0, 99);
  // Needed because setMinMaxBoundPrivate does announce the new window; what it keeps silent is a
  // change of the value.
  s.log.take();
  // The window slides just far enough and keeps its hundred frames: 150 becomes its last frame, so
  // it starts at 51. A value below the window, like 20 next, becomes its first frame. The bounds
  // are told before the value.
  s.strip.setValue(150);
  EXPECT_EQ(s.log.take(), (QStringList{"bounds 51,150", "value 150"}));
  s.strip.setValue(20);
  EXPECT_EQ(s.log.take(), (QStringList{"bounds 20,119", "value 20"}));
  s.strip.setValue(40);
  EXPECT_EQ(s.log.take(), (QStringList{"value 40"}));
  s.strip.setValue(40);
  EXPECT_TRUE(s.log.take().isEmpty());
  // Sliding leaves the window's length alone, so the scale is still 500 / 100.
  EXPECT_DOUBLE_EQ(s.strip.pixelsPerFrame(), 5.0);

  // The same slide as with setValue, 500 - 99 = 401, but here neither the bounds nor the value is
  // signalled.
  s.strip.setValuePrivate(500);
  EXPECT_EQ(s.strip.minBound(), 401);
  EXPECT_EQ(s.strip.maxBound(), 500);
  EXPECT_EQ(s.strip.value(), 500);
  s.strip.setValuePrivate(-5);  // no check against the value range
  EXPECT_EQ(s.strip.minBound(), -5);
  EXPECT_TRUE(s.log.take().isEmpty());
}

TEST(PixelSlider, TheWindowSettersCheckTheirRequestAndClampTheValue) {
  Strip s(1000, 500);
  // A value of 500 lies outside the window set below, which is what makes the clamping visible.
  s.strip.setValuePrivate(500);
  s.strip.setMinMaxBoundPrivate(10, 5);     // inverted
  s.strip.setMinMaxBoundPrivate(-1, 1000);  // beyond both ends of the value range
  s.strip.setMinMaxBoundPrivate(0, 999);    // the window it has
  EXPECT_TRUE(s.log.take().isEmpty());
  s.strip.setMinMaxBoundPrivate(0, 99);
  EXPECT_EQ(s.log.take(), (QStringList{"bounds 0,99"})) << "the value clamped silently";
  EXPECT_EQ(s.strip.value(), 99);
  // The public form also tells the value, which moves from 99 to the nearer bound, 200.
  s.strip.setMinMaxBound(200, 299);
  EXPECT_EQ(s.log.take(), (QStringList{"bounds 200,299", "value 200"}));

  // The value range: a window inside it stays, one outside becomes the whole range.
  s.strip.setMinMaxValue(0, 2000);
  EXPECT_EQ(s.log.take(), (QStringList{"values 0,2000"}));
  EXPECT_EQ(s.strip.minBound(), 200);
  // The window 200 to 299 no longer fits, so it becomes the whole range instead of being cut to
  // 200 to 250. The value 200 is still inside and sends nothing.
  s.strip.setMinMaxValue(0, 250);
  EXPECT_EQ(s.log.take(), (QStringList{"values 0,250", "bounds 0,250"}));
  EXPECT_EQ(s.strip.value(), 200);
  // Now all three change, and the order is range, window, value. The value falls from 200 to the
  // new upper bound.
  s.strip.setMinMaxValue(0, 100);
  EXPECT_EQ(s.log.take(), (QStringList{"values 0,100", "bounds 0,100", "value 100"}));
  // Unlike the private window setter this one doesn't even tell the bounds, though window and
  // value both follow to 50.
  s.strip.setMinMaxValuePrivate(0, 50);
  EXPECT_TRUE(s.log.take().isEmpty());
  EXPECT_EQ(s.strip.maxBound(), 50);
  EXPECT_EQ(s.strip.value(), 50);
}

TEST(PixelSlider, ClearingReturnsToTheConstructedStrip) {
  Strip s(1000, 500);
  // Each of these settings differs from what a new strip has, so the checks below can tell a reset
  // from a value never touched.
  s.strip.setSmoothFactorEnabled(true);
  s.strip.setEditable(false);
  s.strip.setValuePrivate(300);
  s.strip.clearPixmap();
  EXPECT_FALSE(s.strip.isUsed());
  EXPECT_TRUE(s.strip.isEditable());
  EXPECT_FALSE(s.strip.isSmoothFactorEnabled());
  EXPECT_TRUE(s.strip.frameInfo().isEmpty());
  EXPECT_EQ(s.strip.minValue(), 0);
  EXPECT_EQ(s.strip.maxValue(), 99);
  EXPECT_EQ(s.strip.value(), 0);
  // The scale has to follow the window back: from 500 / 1000 = 0.5 to 500 / 100 = 5. Asking again
  // for the window it now has must leave that as it is.
  EXPECT_DOUBLE_EQ(s.strip.pixelsPerFrame(), 5.0);
  s.strip.setMinMaxBoundPrivate(0, 99);
  EXPECT_DOUBLE_EQ(s.strip.pixelsPerFrame(), 5.0);
}

TEST(PixelSlider, TheLeftButtonMovesTheCurrentFrameAndTellsOnlyANewOne) {
  Strip s;
  press(&s.strip, QPoint(s.xOf(30), 10));
  EXPECT_EQ(s.log.take(), (QStringList{"value 30"}));
  // x 153 instead of 152: the mouse moved, but both columns belong to frame 30.
  drag(&s.strip, QPoint(s.xOf(30) + 1, 10));
  EXPECT_TRUE(s.log.take().isEmpty());
  drag(&s.strip, QPoint(s.xOf(33), 10));
  EXPECT_EQ(s.log.take(), (QStringList{"value 33"}));
  // x 500 is outside a strip with the columns 0 to 499. A clamped position would have sent frame
  // 99, so the silence shows that the move is ignored.
  drag(&s.strip, QPoint(500, 10));  // past the last column
  EXPECT_TRUE(s.log.take().isEmpty());
}

TEST(PixelSlider, ADragFromTwentyBackToFifteenSelectsBothAndSendsThemSorted) {
  Strip s;
  reviewtest::answerNextMenu(s.strip.contextMenu(), "Contact", &s.menusShown);
  // The right press starts the selection at frame 20 and shows it at once, but sends no signal:
  // the first line in the log comes from the drag.
  press(&s.strip, QPoint(s.xOf(20), 10), Qt::RightButton);
  EXPECT_TRUE(s.strip.isSelectionShown());
  EXPECT_EQ(QToolTip::text(), "[20]");
  drag(&s.strip, QPoint(s.xOf(15), 10), Qt::RightButton);
  // The tip shows the two frames sorted, while the drag signal below keeps start and current frame
  // in the order of the gesture.
  EXPECT_EQ(QToolTip::text(), "[15,20]");
  EXPECT_EQ(s.strip.value(), 15) << "the marker follows";
  EXPECT_EQ(s.log.take(), (QStringList{"drag 20,15"}));
  drag(&s.strip, QPoint(s.xOf(15) + 1, 10), Qt::RightButton);
  EXPECT_TRUE(s.log.take().isEmpty()) << "the same frame";
  release(&s.strip, QPoint(s.xOf(15), 10), Qt::RightButton);
  EXPECT_EQ(s.menusShown, 1);
  // The menu's hiding comes before the chosen action. It carries the frames as dragged, 20 then
  // 15; the action's own signal carries them sorted.
  EXPECT_EQ(s.log.take(), (QStringList{"menuHides 20,15", "contact 15,20"}));
  EXPECT_FALSE(s.strip.isSelectionShown());
}

TEST(PixelSlider, EveryMenuEntrySendsTheSelection) {
  const struct {
    int from;
    int to;
    QString entry;
    QStringList sent;
  } cases[] = {
      {40, 40, "Uncontact", {"menuHides 40,40", "uncontact 40,40"}},
      {12, 18, "Default", {"drag 12,18", "menuHides 12,18", "default 12,18"}},
      {18,
       12,
       "Recalculate the selected frames",
       {"drag 18,12", "menuHides 18,12", "recalcSelected 12,18"}},
      {18,
       12,
       "Recalculate from the current frame to the end",
       {"drag 18,12", "menuHides 18,12", "recalcToEnd 12"}},
      {7, 9, "Recalculate all frames", {"drag 7,9", "menuHides 7,9", "recalcAll"}},
      {5, 6, "", {"drag 5,6", "menuHides 5,6"}},  // closed without a choice
  };
  for (const auto& c : cases) {
    // A new strip for each case, so that neither the marker nor a selection is carried over from
    // the one before.
    Strip s;
    s.select(c.from, c.to, c.entry);
    EXPECT_EQ(s.log.take(), c.sent) << c.entry.toStdString();
    // The end of the selection outlives the menu and isn't sorted: for 18 to 12 it is still 12.
    EXPECT_EQ(s.strip.selectionEnd(), c.to);
  }
  Strip s;
  QStringList entries;
  for (QAction* action : s.strip.contextMenu()->actions()) {
    // Separators have no text of their own to compare, so a dash stands for them and their place
    // in the order is checked too.
    entries << (action->isSeparator() ? "-" : action->text());
  }
  EXPECT_EQ(
      entries,
      (QStringList{"Contact", "Uncontact", "Default", "-", "Recalculate the selected frames",
                   "Recalculate from the current frame to the end", "Recalculate all frames"}));
}

TEST(PixelSlider, WithSmoothingOnTheSelectionEndsInAWarningInsteadOfTheMenu) {
  Strip s;
  s.strip.setSmoothFactorEnabled(true);
  // No answer is arranged here, since no menu is expected. The flag catches one that opens all the
  // same.
  bool menuShown = false;
  QObject::connect(s.strip.contextMenu(), &QMenu::aboutToShow, [&] { menuShown = true; });
  press(&s.strip, QPoint(s.xOf(20), 10), Qt::RightButton);
  drag(&s.strip, QPoint(s.xOf(25), 10), Qt::RightButton);
  release(&s.strip, QPoint(s.xOf(25), 10), Qt::RightButton);
  EXPECT_FALSE(menuShown);
  // No menu closes: the strip says that the selection ended without one.
  EXPECT_EQ(s.log.take(), (QStringList{"drag 20,25", "refused 20,25"}));
  EXPECT_FALSE(s.strip.isSelectionShown());
}

TEST(PixelSlider, AStripNotInUseOrNotEditableIgnoresTheMouse) {
  for (const bool used : {false, true}) {
    Strip s;
    s.strip.setUsed(used);
    // The first round is unused but editable, the second used but not editable, so each condition
    // has to block the mouse by itself.
    s.strip.setEditable(!used);  // one of the two off
    bool menuShown = false;
    QObject::connect(s.strip.contextMenu(), &QMenu::aboutToShow, [&] { menuShown = true; });
    press(&s.strip, QPoint(s.xOf(30), 10));
    press(&s.strip, QPoint(s.xOf(40), 10), Qt::RightButton);
    drag(&s.strip, QPoint(s.xOf(45), 10), Qt::RightButton);
    release(&s.strip, QPoint(s.xOf(45), 10), Qt::RightButton);
    EXPECT_TRUE(s.log.take().isEmpty());
    EXPECT_FALSE(menuShown);
    EXPECT_FALSE(s.strip.isSelectionShown());
    // Neither the left press at 30 nor the right drag to 45 has moved the marker.
    EXPECT_EQ(s.strip.value(), 0);
  }
}

TEST(PixelSlider, AWindowWithoutFramesDividesByNothing) {
  Strip s(10, 500);
  // The range 0 to -1 has no frames, and the window follows it. The scale would be 500 / 0; it is
  // given as 0, and every position then maps to the lower bound.
  s.strip.setMinMaxValuePrivate(0, -1);
  EXPECT_EQ(s.strip.minBound(), 0);
  EXPECT_EQ(s.strip.maxBound(), -1);
  EXPECT_EQ(s.strip.pixelsPerFrame(), 0.0);
  EXPECT_EQ(s.strip.frameAt(250), 0);
  EXPECT_EQ(s.strip.columnFrame(250), 0);
  // Grabbing the widget makes it paint, which takes the drawing code through the empty window as
  // well.
  EXPECT_FALSE(s.strip.grab().isNull());
  press(&s.strip, QPoint(250, 10));
  EXPECT_TRUE(s.log.take().isEmpty());
}

}  // namespace
