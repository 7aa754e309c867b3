// The play-range slider: QwtSlider's properties and sizes, the bar and the frames it stands for,
// dragging at a grip or as a whole, the double click between the whole scale and the last
// selection, the labels beside or inside the bar, and a slider too narrow for its bar.
#include <QFontMetrics>

#include <cmath>

#include <gtest/gtest.h>

#include "review/qwt_range_slider.h"
#include "widget_input.h"

namespace {

using reviewtest::doubleClick;
using reviewtest::drag;
using reviewtest::press;
using reviewtest::release;
using reviewtest::SignalLog;

// The panel's slider, 600 pixels wide, over frames 0 .. last.
struct Slider {
  // Without scale and border the bar has all 600 pixels. It is never narrower than 56, so the
  // ratios 0 to 1 run over the remaining 544; most numbers in these tests come from that.
  explicit Slider(double last = 1000, int width = 600) {
    slider.setOrientation(Qt::Horizontal);
    slider.setScalePosition(QwtRangeSlider::NoScale);
    slider.setBorderWidth(0);
    slider.setHandleSize(QSize(30, 40));
    slider.setScale(0, last);
    slider.resize(width, 40);
    slider.show();
    // Connected last, so the log starts with the first gesture.
    QObject::connect(&slider, &QwtRangeSlider::rangechanged,
                     [this](int low, int high) { log.add("range", low, high); });
  }
  // A press at x, a drag to x + dx, a release.
  void dragFrom(int x, int dx) {
    // The drag is relative: a grip moves by dx from where it stood and doesn't jump to the mouse.
    press(&slider, QPoint(x, 10));
    drag(&slider, QPoint(x + dx, 10));
    release(&slider, QPoint(x + dx, 10));
  }
  QwtRangeSlider slider;
  SignalLog log;
};

TEST(QwtRangeSlider, StartsAsQwtSliderDoesAndTurnsItsSizePolicyWithTheOrientation) {
  // A bare slider, because the Slider helper above changes several of the defaults checked here.
  QwtRangeSlider slider;
  EXPECT_EQ(slider.orientation(), Qt::Vertical);
  EXPECT_EQ(slider.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(slider.sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
  EXPECT_EQ(slider.scalePosition(), QwtRangeSlider::TrailingScale);
  EXPECT_TRUE(slider.hasTrough());
  EXPECT_FALSE(slider.hasGroove());
  EXPECT_EQ(slider.handleSize(), QSize(-1, -1));
  EXPECT_EQ(slider.borderWidth(), 2);
  EXPECT_EQ(slider.spacing(), 4);
  EXPECT_EQ(slider.lowerBound(), 0.0);
  EXPECT_EQ(slider.upperBound(), 100.0);
  EXPECT_EQ(slider.lowerRatio(), 0.0);
  EXPECT_EQ(slider.upperRatio(), 1.0);
  // State 0 stands for the whole scale, 1 for a selection. A double click switches between them
  // and a drag sets 1.
  EXPECT_EQ(slider.selectionState(), 0);
  EXPECT_EQ(slider.minimumBarWidth(), 56);

  slider.setOrientation(Qt::Horizontal);
  EXPECT_EQ(slider.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
  EXPECT_EQ(slider.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  // A policy set by the owner stays.
  slider.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Turning to vertical would make the horizontal policy Fixed, so Expanding shows that the
  // owner's choice was kept.
  slider.setOrientation(Qt::Vertical);
  EXPECT_EQ(slider.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  // Negative widths and spacings are raised to 0, not refused: the earlier 2 and 4 don't stay.
  slider.setBorderWidth(-3);
  EXPECT_EQ(slider.borderWidth(), 0);
  slider.setSpacing(-1);
  EXPECT_EQ(slider.spacing(), 0);
  slider.setSpacing(6);
  EXPECT_EQ(slider.spacing(), 6);
}

TEST(QwtRangeSlider, ItsSmallestSizeIsQSlidersLengthByTheHandleAndTheTroughBorder) {
  const struct {
    Qt::Orientation orientation;
    QSize handle;
    bool trough;
    int border;
    QSize hint;
  } cases[] = {
      {Qt::Horizontal, QSize(30, 40), true, 0, QSize(84, 40)},
      {Qt::Horizontal, QSize(30, 40), true, 2, QSize(84, 44)},
      {Qt::Horizontal, QSize(30, 40), false, 2, QSize(84, 40)},  // a border only with a trough
      {Qt::Horizontal, QSize(), true, 2, QSize(84, 20)},         // automatic: 32 x 16
      {Qt::Horizontal, QSize(), false, 0, QSize(84, 32)},        // turned without a trough
      {Qt::Vertical, QSize(), true, 2, QSize(20, 84)},           // and again for vertical
  };
  for (const auto& c : cases) {
    QwtRangeSlider slider;
    // With no scale the hint is handle and trough alone: 84 along the slider, and across it the
    // handle plus the border on both sides, as in 40 + 2 x 2 = 44.
    slider.setScalePosition(QwtRangeSlider::NoScale);
    slider.setOrientation(c.orientation);
    slider.setHandleSize(c.handle);
    slider.setTrough(c.trough);
    slider.setBorderWidth(c.border);
    EXPECT_EQ(slider.minimumSizeHint(), c.hint) << c.handle.width() << " " << c.border;
    EXPECT_EQ(slider.sizeHint(), c.hint);
  }
}

TEST(QwtRangeSlider, TheTroughTakesTheContentsTopForHandleAndBorder) {
  Slider s;
  EXPECT_EQ(s.slider.sliderRect(), QRect(0, 0, 600, 40));
  s.slider.setBorderWidth(2);
  // The height comes from the handle and the border, 40 + 2 x 2, though the widget was made only
  // 40 high.
  EXPECT_EQ(s.slider.sliderRect(), QRect(0, 0, 600, 44));
}

TEST(QwtRangeSlider, TheWholeSelectionSpansTheWidgetAndTheBarNeverNarrowsBelowItsMinimum) {
  Slider s;
  // The left edge is lower x 544 and the right edge upper x 544 + 56, here 0 and 600. Both count
  // as inside the QRect, so its width is one more than their distance.
  EXPECT_EQ(s.slider.rangeBarRect(), QRect(QPoint(0, 0), QPoint(600, 39)));
  s.slider.setSelection(0.5, 0.5);
  // Equal ratios leave the minimum bar: 0.5 x 544 = 272, and 272 + 56 = 328.
  EXPECT_EQ(s.slider.rangeBarRect(), QRect(QPoint(272, 0), QPoint(328, 39)));
  s.slider.setValid(false);
  EXPECT_TRUE(s.slider.rangeBarRect().isEmpty());
}

TEST(QwtRangeSlider, DragsStretchAtTheGripsOrMoveTheBarAndTellTheFrames) {
  const struct {
    const char* what;
    int pressX;
    int dx;
    // The second case puts the right edge at 600 - 272 = 328, a ratio of (328 - 56) / 544 = 0.5.
    // The third is stopped at the edge and signals although the range is the same as before; a bar
    // that fills the slider can't move and sends nothing.
    QString signal;  // empty: none
  } cases[] = {
      // The left grip dragged so that the bar starts at x 109: 1000 x 109 / 544 + 0.5 = 200.87.
      {"left grip to 109", 5, 109, "range 200,1000"},
      {"right grip in by 272", 595, -272, "range 0,500"},
      {"left grip beyond the left edge", 5, -50, "range 0,1000"},
      {"the whole bar, which has nowhere to go", 300, 40, ""},
  };
  for (const auto& c : cases) {
    Slider s;
    s.dragFrom(c.pressX, c.dx);
    // A list holding one empty string isn't an empty list, so the case without a signal needs its
    // own branch.
    const QStringList expected = c.signal.isEmpty() ? QStringList() : QStringList{c.signal};
    EXPECT_EQ(s.log.take(), expected) << c.what;
  }
  Slider s;
  s.dragFrom(5, 109);
  EXPECT_DOUBLE_EQ(s.slider.lowerRatio(), 109.0 / 544);
  EXPECT_DOUBLE_EQ(s.slider.upperRatio(), 1.0);
  EXPECT_EQ(s.slider.selectionState(), 1);
  s.log.take();
  // The bar (about 109 .. 600) moved left by 50 keeps its width.
  const QRect bar = s.slider.rangeBarRect();
  // The left edge went through a ratio and back to whole pixels, which may cost one pixel. The
  // expected values below therefore start from the bar as it is, not from 109.
  ASSERT_NEAR(bar.left(), 109, 1);
  ASSERT_EQ(bar.right(), 600);
  s.dragFrom(300, -50);
  const double lower = (bar.left() - 50) / 544.0;
  // The right edge includes the minimum bar, so 56 comes off before the division: (600 - 50 - 56)
  // / 544 is about 0.908, frame 908.
  const double upper = (bar.right() - 50 - 56) / 544.0;
  EXPECT_EQ(s.log.take(), (QStringList{QString("range %1,%2")
                                           .arg(int(std::trunc(1000 * lower + 0.5)))
                                           .arg(int(std::trunc(1000 * upper + 0.5)))}));
  EXPECT_DOUBLE_EQ(s.slider.lowerRatio(), lower);
  EXPECT_DOUBLE_EQ(s.slider.upperRatio(), upper);
  EXPECT_EQ(s.slider.rangeBarRect().width(), bar.width());
}

TEST(QwtRangeSlider, ASelectionNarrowerThanAFrameStillCoversOne) {
  // A scale of only 0 to 10, so that one frame is a large part of it.
  Slider s(10);
  // The right grip pulled over to the left end: the bar keeps its minimum width.
  s.dragFrom(595, -590);
  // The grip asks for x 10 but the bar stops at 56, which makes both ratios 0. Frames 0 to 0 would
  // be an empty range, so the upper one is raised to 1.
  EXPECT_EQ(s.log.take(), (QStringList{"range 0,1"}));
  EXPECT_EQ(s.slider.lowerRatio(), 0.0);
  EXPECT_EQ(s.slider.upperRatio(), 0.0);
  // 0 to 56 with both edges counted.
  EXPECT_EQ(s.slider.rangeBarRect().width(), 57);
}

TEST(QwtRangeSlider, ADoubleClickSwitchesBetweenTheWholeScaleAndTheLastSelection) {
  Slider s;
  doubleClick(&s.slider, QPoint(300, 10));
  EXPECT_EQ(s.log.take(), (QStringList{"range 0,1000"})) << "before any drag: the whole range";
  // The state changes although the range doesn't: the selection returned to is still the whole
  // scale.
  EXPECT_EQ(s.slider.selectionState(), 1);
  doubleClick(&s.slider, QPoint(300, 10));
  EXPECT_EQ(s.slider.selectionState(), 0);
  s.log.take();

  // The drag leaves state 1 with 200 to 1000 selected, so the next double click goes to the whole
  // scale and the one after it comes back.
  s.dragFrom(5, 109);
  s.log.take();
  doubleClick(&s.slider, QPoint(300, 10));
  EXPECT_EQ(s.log.take(), (QStringList{"range 0,1000"}));
  EXPECT_EQ(s.slider.selectionState(), 0);
  doubleClick(&s.slider, QPoint(300, 10));
  EXPECT_EQ(s.log.take(), (QStringList{"range 200,1000"}));
  EXPECT_EQ(s.slider.selectionState(), 1);
  // The owner's selection changes neither the state nor what a double click returns to.
  s.slider.setSelection(0.0, 1.0);
  EXPECT_EQ(s.slider.selectionState(), 1);
  doubleClick(&s.slider, QPoint(300, 10));
  doubleClick(&s.slider, QPoint(300, 10));
  // Both clicks signal, the first for the whole scale and the second for the selection. The second
  // also gives 0,1000 and not the 200,1000 of the earlier drag.
  EXPECT_EQ(s.log.take(), (QStringList{"range 0,1000", "range 0,1000"}));
}

TEST(QwtRangeSlider, TheLabelsStandBesideTheBarAndMoveInsideItAtTheEdges) {
  Slider s;
  // The text widths are taken from the slider's own font, so the expected places hold for whatever
  // font the machine has.
  const QFontMetrics metrics(s.slider.font());
  QwtRangeSlider::Labels labels = s.slider.labels();
  EXPECT_EQ(labels.lowText, "0");
  EXPECT_EQ(labels.highText, "1000");
  EXPECT_EQ(labels.lowX, 0 + 22) << "the bar touches the left edge";
  // The right label ends 22 pixels inside the bar's right edge, the mirror image of the left one.
  EXPECT_EQ(labels.highX, 600 - metrics.horizontalAdvance("1000") - 22);
  // Centres the text in the height of 40: half of what ascent and descent leave free, then down by
  // the ascent to the baseline.
  EXPECT_EQ(labels.baseline, metrics.ascent() + (40 - metrics.ascent() - metrics.descent()) / 2);

  s.slider.setSelection(0.25, 0.5);  // bar 136 .. 328
  labels = s.slider.labels();
  EXPECT_EQ(labels.lowText, "250");
  EXPECT_EQ(labels.highText, "500");
  // There is room outside the bar now, so each label stands 4 pixels from its edge; the left one
  // also has to step back by its own width.
  EXPECT_EQ(labels.lowX, 136 - metrics.horizontalAdvance("250") - 4);
  EXPECT_EQ(labels.highX, 328 + 4);

  s.slider.setSelection(0.3, 0.3);
  labels = s.slider.labels();
  EXPECT_EQ(labels.lowText, "300");
  EXPECT_EQ(labels.highText, "301") << "one frame at least";
}

TEST(QwtRangeSlider, AReadOnlySliderIgnoresThePressAndMovesNothing) {
  Slider s;
  s.slider.setReadOnly(true);
  // Sent directly for the result: false means that the slider did not accept the press.
  EXPECT_FALSE(reviewtest::sendMouse(&s.slider, QEvent::MouseButtonPress, QPoint(5, 10),
                                     Qt::LeftButton, Qt::LeftButton));
  // The same way as the 109-pixel drag of the left grip, which gives 200,1000 on a slider that
  // takes the mouse.
  drag(&s.slider, QPoint(114, 10));
  EXPECT_TRUE(s.log.take().isEmpty());
  EXPECT_EQ(s.slider.lowerRatio(), 0.0);
}

TEST(QwtRangeSlider, ASliderNarrowerThanItsBarDividesByNothingAndKeepsTheBarInside) {
  // 40 pixels are less than the bar's 56, so the way left for the ratios would be -16. Both grips
  // are tried, and neither may change a ratio or send a range.
  Slider s(1000, 40);
  s.dragFrom(5, 20);
  s.dragFrom(35, -20);
  EXPECT_TRUE(s.log.take().isEmpty());
  EXPECT_EQ(s.slider.lowerRatio(), 0.0);
  EXPECT_EQ(s.slider.upperRatio(), 1.0);
  const QRect bar = s.slider.rangeBarRect();
  EXPECT_GE(bar.left(), 0);
  // The right edge may equal the width, as it does with 600 on the wide slider.
  EXPECT_LE(bar.right(), 40);
  EXPECT_FALSE(s.slider.grab().isNull());
}

}  // namespace
