// The frame parser and the plot: which float of a frame lands under which curve key, in both BVH
// layouts, with and without reference values and displacement, and in calculation frames; the
// followed actor; the history's length; the vertical scale; a stopped plot; and redraws only when
// something changed.
#include <QString>

#include <gtest/gtest.h>

#include <qwt_scale_div.h>

#include "frames.h"
#include "review/vt_data_vl_canvas_widget.h"
#include "review/vt_data_vl_delegate.h"
#include "review/vt_data_vl_plot_item.h"

namespace {

using vizframes::Block;

struct Rig {
  // A plot that is not refreshing drops its values, so it must be started before the first frame
  // is fed.
  Rig() { plot.startRefresh(); }
  std::vector<double> feed(const Block& block, bool calculation, const QString& key) {
    // Adding a key that already has a curve returns the existing one, so feeding the same key
    // again keeps its history. The result is that whole history, not just what this frame added.
    plot.addCurve(key);
    if (calculation) {
      parser->plotCalculationFrame(block.as<_tagQVX_PIPE_DATA_FRAME>(), block.size());
    } else {
      parser->plotBvhFrame(block.as<_tagBVH_PIPE_DATA_FRAME>(), block.size());
    }
    return plot.history(key);
  }
  VTDataVlCanvasWidget plot;
  VTDataVlDelegate* parser = new VTDataVlDelegate(&plot);
};

struct KeyCase {
  const char* what;
  bool calculation;
  bool oldHeader;
  bool displacement;
  bool reference;
  // The cases use 0 for XZY, 1 for YXZ and 5 for ZYX; 6 is outside the range and yields no angle
  // at all.
  int rotationOrder;
  const char* key;
  // Counted from the end of the 64-byte header. In a BVH frame with displacement, each joint has 6
  // floats, three positions and then three angles: RightUpLeg is joint 1, so its first angle is 6
  // + 3 = 9, or 15 behind the 6 reference floats.
  int expectedFloat;  // -1: the key gets no value
};

// Without displacement only the root has 6 floats and the others have 3, so Spine (joint 7) starts
// at 6 + 6 * 3 = 24 and its third angle is 26. The root's positions are still in the frame but are
// not plotted. Calculation frames have 16 floats per joint and order the joints differently: Spine
// is joint 20 there, and its last gyro value is 20 * 16 + 15 = 335. The two contact values follow,
// so joint 21 starts at 338.
TEST(FrameParsing, EachKeyTakesItsFloat) {
  const KeyCase cases[] = {
      {"root position", false, false, true, false, 1, "Hips@DisplacementX", 0},
      {"root position z", false, false, true, false, 1, "Hips@DisplacementZ", 2},
      {"second joint, YXZ: Y first", false, false, true, false, 1, "RightUpLeg@AngleY", 9},
      {"last joint, YXZ: Z third", false, false, true, false, 1, "LeftHandPinky3@AngleZ", 353},
      {"reference values skipped", false, false, true, true, 1, "RightUpLeg@AngleY", 15},
      {"old header, same place", false, true, true, false, 1, "RightUpLeg@AngleY", 9},
      {"old header with reference", false, true, true, true, 1, "Hips@DisplacementY", 7},
      {"no displacement: root rotation", false, false, false, false, 1, "Hips@AngleX", 4},
      {"no displacement: no positions", false, false, false, false, 1, "Hips@DisplacementX", -1},
      {"no displacement: Spine (joint 7)", false, false, false, false, 1, "Spine@AngleZ", 26},
      {"no displacement, reference", false, false, false, true, 1, "Spine@AngleZ", 32},
      {"XZY: Z second", false, false, false, false, 0, "Hips@AngleZ", 4},
      {"ZYX: X third", false, false, true, false, 5, "Hips@AngleX", 5},
      {"rotation order out of range", false, false, true, false, 6, "Hips@AngleX", -1},
      {"BVH frame, calculation quantity", false, false, true, false, 1, "Hips@GyroX", -1},
      {"unknown joint", false, false, true, false, 1, "Props9@AngleX", -1},
      {"calculation root", true, false, false, false, 1, "Hips@DisplacementX", 0},
      {"calculation velocity", true, false, false, false, 1, "RightUpLeg@VelocityY", 20},
      {"joint 20 (Spine) gyro", true, false, false, false, 1, "Spine@GyroZ", 335},
      {"joint 21 two floats later", true, false, false, false, 1, "RightHandThumb1@DisplacementX",
       338},
      {"quaternion S first", true, false, false, false, 1, "RightHandThumb1@QuatS", 344},
      {"quaternion Z", true, false, false, false, 1, "Hips@QuatZ", 9},
      {"last calculation joint", true, false, false, false, 1, "LeftHandPinky3@AccelerationY", 941},
      {"calculation frame, angle", true, false, false, false, 1, "Hips@AngleX", -1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    // Set before the frame is fed, because the order decides which float an angle key takes.
    rig.parser->setRotationOrder(c.rotationOrder);
    const Block frame = c.calculation
                            ? vizframes::calculationFrame(0)
                            : vizframes::bvhFrame(c.oldHeader, c.displacement, c.reference, 0);
    const std::vector<double> values = rig.feed(frame, c.calculation, c.key);
    if (c.expectedFloat < 0) {
      EXPECT_TRUE(values.empty());
    } else {
      ASSERT_EQ(values.size(), 1u);
      // Exact comparison works because the numbers are small whole floats: float 9 carries 1009.
      EXPECT_EQ(values[0], vizframes::valueAt(static_cast<std::size_t>(c.expectedFloat)));
    }
  }
}

// Every check asks for the very first float, which is present in all these frames, so an empty
// history shows that the whole frame was refused and not just its missing end.
TEST(FrameParsing, FramesTooShortOrOfAnotherVersionAreIgnored) {
  struct Short {
    const char* what;
    Block frame;
    bool calculation;
  } cases[] = {
      {"BVH one float short", vizframes::bvhFrame(false, true, false, 0, 59 * 6 - 1), false},
      {"calculation one float short", vizframes::calculationFrame(0, 945), true},
  };
  // A header that announces more floats than the bytes hold.
  Block cut = vizframes::bvhFrame(false, true, false, 0);
  // Drops the last float only: the header still announces 354 floats while 353 are left.
  cut.bytes.resize(cut.bytes.size() - 4);
  Block version = vizframes::bvhFrame(false, true, false, 0);
  // Differs from both header versions that the parser accepts, 0x01010000 and the older
  // 0x01000003.
  vizframes::put<std::uint32_t>(version.bytes, 2, 0x01020000u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    EXPECT_TRUE(rig.feed(c.frame, c.calculation, "Hips@DisplacementX").empty());
  }
  Rig rig;
  EXPECT_TRUE(rig.feed(cut, false, "Hips@DisplacementX").empty());
  EXPECT_TRUE(rig.feed(version, false, "Hips@DisplacementX").empty());
}

TEST(FrameParsing, OnlyTheFollowedActorsFramesArePlotted) {
  Rig rig;
  // One setting filters both kinds of frame: actor 1 is refused and actor 0 plotted for BVH and
  // calculation frames alike.
  rig.parser->setAvatar(0);
  EXPECT_TRUE(
      rig.feed(vizframes::bvhFrame(false, true, false, 1), false, "Hips@DisplacementX").empty());
  EXPECT_TRUE(rig.feed(vizframes::calculationFrame(1), true, "Hips@VelocityX").empty());
  EXPECT_EQ(
      rig.feed(vizframes::bvhFrame(false, true, false, 0), false, "Hips@DisplacementX").size(), 1u);
  EXPECT_EQ(rig.feed(vizframes::calculationFrame(0), true, "Hips@VelocityX").size(), 1u);
}

TEST(Plot, AHistoryKeepsTheNewest600Values) {
  VTDataVlCanvasWidget plot;
  plot.startRefresh();
  plot.addCurve("Hips@AngleX");
  // The values run from 0 to 649, and the oldest 50 (0 to 49) fall out. Histories are newest
  // first, so 649 is at the front and 50 at the back.
  for (int i = 0; i < 650; ++i) plot.appendValue("Hips@AngleX", i);
  const std::vector<double> history = plot.history("Hips@AngleX");
  ASSERT_EQ(history.size(), 600u);
  EXPECT_EQ(history.front(), 649);
  EXPECT_EQ(history.back(), 50);
}

TEST(Plot, AStoppedPlotFreezesItsHistories) {
  VTDataVlCanvasWidget plot;
  plot.addCurve("Hips@AngleX");
  // The plot has not been started yet, so this value is lost even though the curve exists.
  plot.appendValue("Hips@AngleX", 1);
  EXPECT_TRUE(plot.history("Hips@AngleX").empty());
  plot.startRefresh();
  plot.appendValue("Hips@AngleX", 2);
  plot.stopRefresh();
  plot.appendValue("Hips@AngleX", 3);
  plot.startRefresh();
  plot.appendValue("Hips@AngleX", 4);
  // Stopping keeps the curve and its earlier value. The 3 that came while stopped leaves no gap: 4
  // directly follows 2.
  EXPECT_EQ(plot.history("Hips@AngleX"), (std::vector<double>{4, 2}));
}

TEST(Plot, TheAdaptiveScaleTakesInZero) {
  // Zero is always inside the range: 3, 5, 7 give 0 to 7, and -2, -4 give -4 to 0. Values that are
  // all zero would give a range without height, so it becomes -1 to 1.
  struct Case {
    std::vector<double> values;
    double lower;
    double upper;
  } cases[] = {{{0, 0, 0}, -1, 1}, {{3, 5, 7}, 0, 7}, {{-2, -4}, -4, 0}, {{-3, 2}, -3, 2}};
  for (const Case& c : cases) {
    VTDataVlCanvasWidget plot;
    plot.startRefresh();
    plot.addCurve("Hips@AngleX");
    for (double v : c.values) plot.appendValue("Hips@AngleX", v);
    plot.addToValue();
    const QwtScaleDiv& scale = plot.axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(scale.lowerBound(), c.lower);
    EXPECT_EQ(scale.upperBound(), c.upper);
  }
}

TEST(Plot, FixedModeKeepsTheVerticalRange) {
  VTDataVlCanvasWidget plot;
  plot.startRefresh();
  plot.addCurve("Hips@AngleX");
  plot.appendValue("Hips@AngleX", 5);
  plot.addToValue();
  // The mode changes after the scale has settled at 5, so the later 50 must leave that upper bound
  // alone.
  plot.setFixedScale(1);
  plot.appendValue("Hips@AngleX", 50);
  plot.addToValue();
  EXPECT_EQ(plot.axisScaleDiv(QwtPlot::yLeft).upperBound(), 5);
}

TEST(Plot, AnIdlePlotIsNotRedrawn) {
  VTDataVlCanvasWidget plot;
  plot.startRefresh();
  plot.addCurve("Hips@AngleX");
  // Takes in the newly added curve first, so that the count read next is that of a plot with
  // nothing left to draw.
  plot.addToValue();
  const int afterAdd = plot.redrawCount();
  plot.addToValue();
  plot.addToValue();
  EXPECT_EQ(plot.redrawCount(), afterAdd);
  plot.appendValue("Hips@AngleX", 1);
  plot.addToValue();
  // One new value costs exactly one redraw.
  EXPECT_EQ(plot.redrawCount(), afterAdd + 1);
}

TEST(Plot, CurvesCarryTheirJointsColourAndNewestValue) {
  // The expected colours follow the joint number: blue steps through 0, 127, 255 and 255 within
  // each group of four, green rises by 51 per group, and red rises every sixteen joints. Joint 58
  // is 3 * 16 + 2 * 4 + 2, hence 113, 102, 255. Joints 2 and 3 share a colour.
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(0), QColor(28, 0, 0));
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(1), QColor(28, 0, 127));
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(2), QColor(28, 0, 255));
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(3), QColor(28, 0, 255));
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(4), QColor(28, 51, 0));
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(16), QColor(56, 0, 0));
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(58), QColor(113, 102, 255));

  VTDataVlCanvasWidget plot;
  plot.startRefresh();
  dataviz::CurveRecord* x = plot.addCurve("RightUpLeg@AngleX");
  dataviz::CurveRecord* y = plot.addCurve("RightUpLeg@AngleY");
  EXPECT_EQ(plot.addCurve("RightUpLeg@AngleX"), x);
  EXPECT_EQ(x->curve->pen().color(), QColor(28, 0, 127));
  plot.appendValue("RightUpLeg@AngleX", 12.345678);
  plot.appendValue("RightUpLeg@AngleY", 12.345678);
  plot.addToValue();
  // The letter is the key's axis and the number is cut to six significant digits, while the sample
  // below keeps the full value.
  EXPECT_EQ(x->curve->valueLabel(), "( X:12.3457 )");
  EXPECT_EQ(y->curve->valueLabel(), "( Y:12.3457 )");
  EXPECT_EQ(x->curve->sample(0), QPointF(5990, 12.345678));
}

}  // namespace
