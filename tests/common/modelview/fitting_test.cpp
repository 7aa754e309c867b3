// Fitting the picture into the widget: as high as a wide widget or as wide as a tall one, centred,
// with the nodes scaled and placed on it; no picture, no fitting.
#include <QGraphicsScene>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "template_files.h"

namespace {

using modelviewtest::boneXml;
using modelviewtest::TemplateFolder;

// A 200 x 100 red picture with a marker on its top-left corner and one near its bottom-right.
struct FittedView {
  FittedView() {
    view.loadModelTemplate(folder.model("model.xml", folder.picture("body.png", 200, 100),
                                        boneXml(1, 0, 0, 10) + boneXml(2, 190, 90, 10)));
    view.show();
  }
  // Where a marker's top-left corner is drawn, in widget pixels.
  QPointF corner(int id) {
    return view.mapFromScene(view.boneNode(id)->sceneBoundingRect().topLeft());
  }

  TemplateFolder folder;
  ModelView view;
};

TEST(Fitting, PicturesAreCentredAndMarkersRideOnThem) {
  const struct {
    const char* name;
    QSize widget;
    QRectF picture;
    double scale;
  } cases[] = {
      {"wide: as high as the widget", {600, 200}, {100, 0, 400, 200}, 2.0},
      {"tall: as wide as the widget", {300, 600}, {0, 225, 300, 150}, 1.5},
      {"same shape", {400, 200}, {0, 0, 400, 200}, 2.0},
  };
  FittedView fitted;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fitted.view.resize(c.widget);
    EXPECT_EQ(fitted.view.backgroundRect(), c.picture);
    EXPECT_DOUBLE_EQ(fitted.view.viewScale(), c.scale);
    EXPECT_EQ(fitted.view.sceneRect(),
              QRectF(-c.picture.left(), -c.picture.top(), c.widget.width(), c.widget.height()));
    // The marker at x = 0 sits on the picture's left edge, not the widget's.
    EXPECT_EQ(fitted.corner(1), c.picture.topLeft());
    EXPECT_EQ(fitted.corner(2), c.picture.topLeft() + QPointF(190, 90) * c.scale);
    EXPECT_DOUBLE_EQ(fitted.view.boneNode(2)->sceneBoundingRect().width(), 10 * c.scale);

    // Drawn: the picture inside its rectangle, the view's own background beside it.
    const QImage shot = fitted.view.grab().toImage();
    const QPointF middle = c.picture.center();
    EXPECT_EQ(shot.pixelColor(middle.toPoint()), QColor(200, 0, 0));
    if (c.picture.left() > 0) {
      EXPECT_NE(shot.pixelColor(QPoint(static_cast<int>(c.picture.left()) / 2, 10)),
                QColor(200, 0, 0));
    }
  }
}

TEST(Fitting, AFileWithoutAPictureLeavesTheWidgetsRectangle) {
  TemplateFolder folder;
  ModelView view;
  view.resize(300, 150);
  view.show();
  view.loadModelTemplate(
      folder.model("model.xml", folder.emptyFile("body.png"), boneXml(1, 20, 30, 10)));
  EXPECT_EQ(view.sceneRect(), QRectF(0, 0, 300, 150));
  EXPECT_TRUE(view.backgroundRect().isEmpty());
  EXPECT_DOUBLE_EQ(view.viewScale(), 1.0);
  ASSERT_NE(view.boneNode(1), nullptr);
  EXPECT_EQ(view.boneNode(1)->pos(), QPointF(20, 30));
  view.resize(500, 100);
  EXPECT_EQ(view.sceneRect(), QRectF(0, 0, 500, 100));
  EXPECT_FALSE(view.grab().isNull());

  // A picture that replaces it is fitted again.
  view.setBackground(folder.picture("good.png", 100, 100));
  EXPECT_EQ(view.backgroundRect(), QRectF(200, 0, 100, 100));
}

TEST(Fitting, TheViewIsSetUpForItsPicture) {
  ModelView view;
  EXPECT_EQ(view.cacheMode(), QGraphicsView::CacheBackground);
  EXPECT_TRUE(view.renderHints() & QPainter::Antialiasing);
  EXPECT_TRUE(view.renderHints() & QPainter::SmoothPixmapTransform);
  EXPECT_EQ(view.frameShape(), QFrame::NoFrame);
  EXPECT_EQ(view.alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_DOUBLE_EQ(view.viewScale(), 1.0);
  EXPECT_TRUE(view.nodes().isEmpty());
  EXPECT_NE(view.scene(), nullptr);
}

}  // namespace
