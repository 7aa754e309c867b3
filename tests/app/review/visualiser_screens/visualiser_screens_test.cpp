// The data visualiser's panel with two curves as an X display shows it: both curve colours are on
// the screen, and the value labels at the curves' newest points. With TK_REVIEW_SHOTS naming a
// folder the picture is kept there as a PNG file.
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "review/vt_data_vl_canvas_widget.h"
#include "review/vt_data_vl_config_widget.h"
#include "review/vt_data_vl_plot_item.h"
#include "tlbase/joint_tables.h"
#include "tlcore/solver/output_pipe.h"

namespace {

// Pixels within a small distance of the colour.
int near(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c(image.pixel(x, y));
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
              std::abs(c.blue() - colour.blue()) <
          40) {
        ++count;
      }
    }
  }
  return count;
}

TEST(VisualiserScreen, TwoCurvesInTheirJointsColours) {
  QWidget window;
  window.resize(1000, 640);
  auto* plot = new VTDataVlCanvasWidget(&window);
  tlcore::solver::OutputPipe pipe;
  auto* column = new VTDataVlConfigWidget(plot, nullptr, &pipe, nullptr, &window);
  column->setGeometry(0, 0, 270, 640);
  plot->setGeometry(280, 0, 720, 640);
  plot->setCanvasBackground(QColor(40, 44, 52));
  QStringList names;
  for (const char* name : tlbase::kBvhJointNamesStandardOrder) names << name;
  plot->setJointNames(names);
  column->refreshJointTable();
  plot->startRefresh();
  // The two last joints of the left hand: blue-violet and violet.
  dataviz::CurveRecord* a = plot->addCurve("LeftHandPinky3@AngleX");
  dataviz::CurveRecord* b = plot->addCurve("LeftHandRing3@AngleY");
  for (int i = 0; i < 600; ++i) {
    plot->appendValue("LeftHandPinky3@AngleX", 40 * std::sin(i / 40.0) + 50);
    plot->appendValue("LeftHandRing3@AngleY", 30 * std::cos(i / 25.0) - 20);
  }
  plot->addToValue();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const QImage shot =
      window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QByteArray folder = qgetenv("TK_REVIEW_SHOTS");
  if (!folder.isEmpty())
    shot.save(QDir(QString::fromLocal8Bit(folder)).filePath("review-tools-visualiser.png"));
  const QImage canvas =
      shot.copy(QRect(plot->canvas()->mapTo(&window, QPoint(0, 0)), plot->canvas()->size()));
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(58), QColor(113, 102, 255));
  EXPECT_EQ(VTDataVlCanvasWidget::jointColour(54), QColor(113, 51, 255));
  EXPECT_GT(near(canvas, QColor(113, 102, 255)), 50);
  EXPECT_GT(near(canvas, QColor(113, 51, 255)), 50);
  EXPECT_TRUE(a->curve->valueLabel().startsWith("( X:"));
  EXPECT_TRUE(b->curve->valueLabel().startsWith("( Y:"));
  // The labels are white text at the newest points, on the right of the canvas.
  EXPECT_GT(near(canvas.copy(canvas.width() * 3 / 4, 0, canvas.width() / 4, canvas.height()),
                 QColor(255, 255, 255)),
            10);
}

}  // namespace
