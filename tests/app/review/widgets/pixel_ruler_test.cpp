// The frame ruler's arithmetic: where frames stand, the tick step and the ticks, the window that
// slides with the value, the signals of the public setters and the silence of the Private ones,
// the mouse, and a window without frames.
#include <QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

#include "review/pixel_ruler.h"
#include "widget_input.h"

namespace {

using reviewtest::SignalLog;

// A shown ruler of the given width (the render runs at the resize) with its signals logged.
struct Ruler {
  explicit Ruler(int width) {
    ruler.resize(width, 28);
    ruler.show();
    QObject::connect(&ruler, &PixelRuler::valueChanged,
                     [this](long value) { log.add("value", value); });
    QObject::connect(&ruler, &PixelRuler::minMaxBoundChanged,
                     [this](long min, long max) { log.add("bounds", min, max); });
  }
  PixelRuler ruler;
  SignalLog log;
};

TEST(PixelRuler, SixHundredPixelsOverAHundredFramesPlaceEveryFrame) {
  Ruler r(600);
  EXPECT_EQ(r.ruler.height(), 28);
  EXPECT_DOUBLE_EQ(r.ruler.pixelsPerFrame(), 5.88);
  EXPECT_DOUBLE_EQ(r.ruler.framePosition(0), 8.94);
  EXPECT_DOUBLE_EQ(r.ruler.framePosition(99), 99.5 * 5.88 + 6);
  EXPECT_EQ(r.ruler.handleRect(0), QRect(2, 2, 13, 20));
  EXPECT_EQ(r.ruler.handleRect(10), QRect(int(10.5 * 5.88 + 6) - 6, 2, 13, 20));
  const struct {
    int x;
    int frame;
  } cases[] = {{0, 0},  {6, 0},    {11, 0},   {12, 1},  {17, 1},
               {18, 2}, {594, 99}, {599, 99}, {-40, 0}, {2000, 99}};
  for (const auto& c : cases) EXPECT_EQ(r.ruler.frameAt(c.x), c.frame) << "x " << c.x;
}

TEST(PixelRuler, TheTickStepIsOneBelowALabelPerFrameElseAMultipleOfFive) {
  const struct {
    double labelWidth;
    double pixelsPerFrame;
    int step;
  } cases[] = {{3.5, 5.88, 1},  {5.87, 5.88, 1}, {5.88, 5.88, 5}, {4.0, 1.0, 5},
               {5.0, 1.0, 5},   {6.0, 1.0, 10},  {7.5, 1.0, 10},  {10.99, 1.0, 10},
               {11.0, 1.0, 15}, {15.0, 0.5, 30}, {15.0, 0.0, 0},  {15.0, -2.0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(PixelRuler::tickStepFor(c.labelWidth, c.pixelsPerFrame), c.step)
        << c.labelWidth << " / " << c.pixelsPerFrame;
  }
  // A scale far too fine for its labels still gets a step, not an overflow.
  EXPECT_GT(PixelRuler::tickStepFor(15.0, 1e-300), 0);
}

TEST(PixelRuler, TicksStartAtAMultipleOfFiveAndEveryFifthCarriesItsNumber) {
  using Ticks = std::vector<std::pair<int, bool>>;
  const auto ticks = [](int min, int max, int step) {
    Ticks out;
    for (const PixelRuler::Tick& t : PixelRuler::ticksFor(min, max, step)) {
      out.emplace_back(t.frame, t.major);
    }
    return out;
  };
  // Step 1: minor ticks up to the first multiple of five, then every frame.
  EXPECT_EQ(ticks(3, 11, 1), (Ticks{{3, false},
                                    {4, false},
                                    {5, true},
                                    {6, false},
                                    {7, false},
                                    {8, false},
                                    {9, false},
                                    {10, true},
                                    {11, false}}));
  // Step 10: every tenth frame from the first multiple of five, numbered every fifty.
  const Ticks tens = ticks(2, 120, 10);
  ASSERT_EQ(tens.size(), 12u);
  for (std::size_t i = 0; i < tens.size(); ++i) {
    EXPECT_EQ(tens[i].first, 5 + 10 * static_cast<int>(i));
    EXPECT_EQ(tens[i].second, i % 5 == 0) << tens[i].first;
  }
  // The first labelled frame never lies past the window's end.
  EXPECT_EQ(ticks(1, 3, 1), (Ticks{{1, false}, {2, false}, {3, true}}));
  EXPECT_TRUE(ticks(0, -1, 1).empty());
  EXPECT_TRUE(ticks(0, 99, 0).empty());
}

TEST(PixelRuler, ARulerDrawsATickOnEveryFrameWhileItsLabelsAreNarrowerThanAFrame) {
  Ruler r(600);
  ASSERT_LT(r.ruler.labelWidth() / r.ruler.pixelsPerFrame(), 1.0);
  EXPECT_EQ(r.ruler.tickStep(), 1);
  const std::vector<PixelRuler::Tick> ticks = r.ruler.ticks();
  ASSERT_EQ(ticks.size(), 100u);
  for (int frame = 0; frame < 100; ++frame) {
    EXPECT_EQ(ticks[frame].frame, frame);
    EXPECT_EQ(ticks[frame].major, frame % 5 == 0);
  }
}

TEST(PixelRuler, SevenLabelWidthsPerFrameGiveAStepOfTenNumberedEveryFifty) {
  Ruler r(600);
  r.ruler.setMinMaxBoundPrivate(0, 999);
  const double label = r.ruler.labelWidth();
  ASSERT_GT(label, 0.0);
  // Pixels per frame of label / 7.5: q = 7.
  r.ruler.resize(12 + static_cast<int>(std::round(1000 * label / 7.5)), 28);
  ASSERT_EQ(static_cast<int>(std::trunc(label / r.ruler.pixelsPerFrame())), 7);
  EXPECT_EQ(r.ruler.tickStep(), 10);
  const std::vector<PixelRuler::Tick> ticks = r.ruler.ticks();
  ASSERT_EQ(ticks.size(), 100u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i].frame, 10 * static_cast<int>(i));
    EXPECT_EQ(ticks[i].major, ticks[i].frame % 50 == 0);
  }
}

TEST(PixelRuler, AValueBeyondTheWindowSlidesItAndTheSettersSignalInOrder) {
  Ruler r(600);
  r.ruler.setValue(150);
  EXPECT_EQ(r.log.take(), (QStringList{"bounds 51,150", "value 150"}));
  EXPECT_EQ(r.ruler.minBound(), 51);
  EXPECT_EQ(r.ruler.maxBound(), 150);
  r.ruler.setValue(20);
  EXPECT_EQ(r.log.take(), (QStringList{"bounds 20,119", "value 20"}));
  r.ruler.setValue(30);
  EXPECT_EQ(r.log.take(), (QStringList{"value 30"}));
  r.ruler.setValue(30);
  EXPECT_TRUE(r.log.take().isEmpty()) << "the same value";

  // The bounds with signals: the value follows to the nearer bound.
  r.ruler.setMinMaxBound(40, 60);
  EXPECT_EQ(r.log.take(), (QStringList{"bounds 40,60", "value 40"}));
  r.ruler.setMinMaxBound(40, 60);
  EXPECT_TRUE(r.log.take().isEmpty()) << "the same bounds";
  EXPECT_DOUBLE_EQ(r.ruler.pixelsPerFrame(), 588.0 / 21);
}

TEST(PixelRuler, ThePrivateFormsMoveTheSameWayWithoutASignal) {
  Ruler r(600);
  r.ruler.setValuePrivate(150);
  EXPECT_EQ(r.ruler.minBound(), 51);
  EXPECT_EQ(r.ruler.maxBound(), 150);
  EXPECT_EQ(r.ruler.value(), 150);
  r.ruler.setValuePrivate(-20);
  EXPECT_EQ(r.ruler.minBound(), -20);
  EXPECT_EQ(r.ruler.maxBound(), 79);
  r.ruler.setMinMaxBoundPrivate(0, 10);
  EXPECT_EQ(r.ruler.value(), 0) << "the nearer bound";
  r.ruler.setValuePrivate(8);
  r.ruler.setMinMaxBoundPrivate(-5, 3);
  EXPECT_EQ(r.ruler.value(), 3);
  EXPECT_DOUBLE_EQ(r.ruler.pixelsPerFrame(), 588.0 / 9);
  r.ruler.reset();
  EXPECT_EQ(r.ruler.minBound(), 0);
  EXPECT_EQ(r.ruler.maxBound(), 99);
  EXPECT_EQ(r.ruler.value(), 0);
  EXPECT_TRUE(r.log.take().isEmpty());
}

TEST(PixelRuler, TheLeftButtonMovesTheHandleAndTellsOnlyANewFrame) {
  Ruler r(600);
  const int x10 = static_cast<int>(r.ruler.framePosition(10));
  reviewtest::press(&r.ruler, QPoint(x10, 10));
  EXPECT_EQ(r.log.take(), (QStringList{"value 10"}));
  reviewtest::drag(&r.ruler, QPoint(x10 + 1, 10));
  EXPECT_TRUE(r.log.take().isEmpty()) << "the frame it shows already";
  reviewtest::drag(&r.ruler, QPoint(static_cast<int>(r.ruler.framePosition(12)), 10));
  EXPECT_EQ(r.log.take(), (QStringList{"value 12"}));
  // Outside the widget, or without the left button, the handle stays.
  reviewtest::drag(&r.ruler, QPoint(600, 10));
  reviewtest::drag(&r.ruler, QPoint(300, 10), Qt::NoButton);
  reviewtest::press(&r.ruler, QPoint(300, 10), Qt::RightButton);
  EXPECT_TRUE(r.log.take().isEmpty());
  EXPECT_EQ(r.ruler.value(), 12);
}

TEST(PixelRuler, AWindowWithoutFramesDividesByNothingAndDrawsNoTick) {
  Ruler r(600);
  r.ruler.setValuePrivate(5);
  r.ruler.setMinMaxBoundPrivate(0, -1);
  EXPECT_EQ(r.ruler.value(), 0) << "the lower bound";
  EXPECT_EQ(r.ruler.pixelsPerFrame(), 0.0);
  EXPECT_EQ(r.ruler.tickStep(), 0);
  EXPECT_TRUE(r.ruler.ticks().empty());
  EXPECT_EQ(r.ruler.frameAt(300), 0);
  EXPECT_FALSE(r.ruler.grab().isNull());
  // So does a ruler narrower than its handle.
  r.ruler.setMinMaxBoundPrivate(0, 99);
  r.ruler.resize(10, 28);
  EXPECT_LE(r.ruler.pixelsPerFrame(), 0.0);
  EXPECT_TRUE(r.ruler.ticks().empty());
  EXPECT_EQ(r.ruler.frameAt(5), 0);
  EXPECT_FALSE(r.ruler.grab().isNull());
}

}  // namespace
