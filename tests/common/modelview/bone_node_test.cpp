// A bone node's colour, tooltip and template properties, and the family of node classes.
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QImage>
#include <QPainter>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

#include "modelview/bone_node.h"
#include "modelview/command_node.h"
#include "modelview/single_legacy_bone_node.h"
#include "modelview/text_node.h"

namespace {

// The default colours of levels 0 to 3, in that order. The comparisons with currentColor() are
// exact, so a changed default has to be changed here too.
const QColor kGrey(70, 77, 85), kRed(255, 0, 0), kYellow(230, 230, 0), kGreen(0, 255, 0);

TEST(BoneNodeColour, TheRatioPicksTheLevel) {
  const struct {
    float ratio;
    QColor colour;
  } cases[] = {{0.0f, kGrey},     {5.0f, kGrey},    {5.01f, kRed},    {70.0f, kRed},
               {70.01f, kYellow}, {90.0f, kYellow}, {90.01f, kGreen}, {100.0f, kGreen}};
  BoneNode node(QRectF(0, 0, 10, 10));
  for (const auto& c : cases) {
    node.setRatio(c.ratio);
    EXPECT_EQ(node.currentColor(), c.colour) << "ratio " << c.ratio;
  }
}

TEST(BoneNodeColour, ANewNodeIsGreyDisabledAndWithoutTooltip) {
  BoneNode node(QRectF(3, 4, 10, 10));
  EXPECT_FALSE(node.isEnabled());
  EXPECT_TRUE(node.acceptHoverEvents());
  EXPECT_EQ(node.currentColor(), kGrey);
  EXPECT_EQ(node.sensorId(), 0);
  EXPECT_TRUE(node.toolTip().isEmpty());
  // The rectangle given is split in two: its corner (3, 4) becomes the item's position, and the
  // bounding rectangle starts at the origin with the same size.
  EXPECT_EQ(node.pos(), QPointF(3, 4));
  EXPECT_EQ(node.boundingRect(), QRectF(0, 0, 10, 10));
}

// Each step acts on the node left by the one before.
TEST(BoneNodeColour, LevelsAndTooltipsFollowEachChange) {
  BoneNode node(QRectF(0, 0, 10, 10));
  node.setEnabled(true);
  node.setLabel("Hips");
  // The tooltip is the label, a line break and the ratio. Setting a level also sets a ratio inside
  // that level's range: 1 gives 10, 2 gives 80 and 3 gives 100. Steps cannot be reordered freely,
  // since the two "changes nothing" rows expect what "level 2" left behind.
  const struct {
    const char* step;
    std::function<void(BoneNode&)> act;
    QColor colour;
    QString tooltip;
  } steps[] = {
      {"level 2", [](BoneNode& n) { n.setLevel(2); }, kYellow, "Hips\nRatio: 80"},
      {"level 0 changes nothing", [](BoneNode& n) { n.setLevel(0); }, kYellow, "Hips\nRatio: 80"},
      {"level 7 changes nothing", [](BoneNode& n) { n.setLevel(7); }, kYellow, "Hips\nRatio: 80"},
      {"level 1", [](BoneNode& n) { n.setLevel(1); }, kRed, "Hips\nRatio: 10"},
      {"six significant digits", [](BoneNode& n) { n.setRatio(1.0f / 3.0f); }, kGrey,
       "Hips\nRatio: 0.333333"},
      {"a new label shows with the next value",
       [](BoneNode& n) {
         n.setLabel("Head");
         n.setLevel(3);
       },
       kGreen, "Head\nRatio: 100"},
      {"a sensor id rebuilds the tooltip",
       [](BoneNode& n) {
         // The ratio comes first and the sensor id last, so the label set in between must be in
         // the tooltip by the end. 12.5 lies between 5 and 70, hence red.
         n.setRatio(12.5f);
         n.setLabel("Neck");
         n.setSensorId(9);
       },
       kRed, "Neck\nRatio: 12.5"},
      {"disabled: the tooltip is cleared",
       [](BoneNode& n) {
         // Colour and tooltip part ways here: level 3 still turns the disabled node green, while
         // its tooltip stays empty.
         n.setEnabled(false);
         n.setLevel(3);
       },
       kGreen, ""},
  };
  for (const auto& s : steps) {
    s.act(node);
    EXPECT_EQ(node.currentColor(), s.colour) << s.step;
    EXPECT_EQ(node.toolTip(), s.tooltip) << s.step;
  }
}

// While the mouse is over a node its tooltip follows the value at once; once it has left, the
// tooltip shown stays as it was.
TEST(BoneNodeColour, AHoveredNodeShowsItsNewTooltipAtOnce) {
  QGraphicsScene scene;
  // The scene takes ownership in addItem and deletes the node with itself, so the test must not
  // delete it.
  auto* node = new BoneNode(QRectF(0, 0, 10, 10));
  scene.addItem(node);
  node->setEnabled(true);
  node->setLabel("Head");
  QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
  // Hands the event straight to the item, so the test needs neither a view nor a real mouse. The
  // node must already be in this scene.
  scene.sendEvent(node, &enter);
  node->setRatio(50.0f);
  EXPECT_EQ(QToolTip::text(), "Head\nRatio: 50");
  node->setRatio(75.0f);
  EXPECT_EQ(QToolTip::text(), "Head\nRatio: 75");
  QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
  scene.sendEvent(node, &leave);
  node->setRatio(20.0f);
  EXPECT_EQ(QToolTip::text(), "Head\nRatio: 75");
  EXPECT_EQ(node->toolTip(), "Head\nRatio: 20");
  // The tooltip belongs to the whole application, so it is hidden here to keep its text out of
  // later tests.
  QToolTip::hideText();
}

TEST(BoneNodeProperties, ReadAndWriteTheirTextForms) {
  BoneNode node(QRectF(0, 0, 10, 10));
  EXPECT_EQ(node.propertyNames(),
            (QStringList{"id", "level0Color", "level1Color", "level2Color", "level3Color"}));
  node.setProperty("id", "161");
  node.setProperty("level3Color", "10 20 30");
  node.setProperty("level0Color", "1 2");  // fewer than three numbers: kept
  node.setProperty("shape", "square");     // not a property of the class: ignored
  EXPECT_EQ(node.id(), 161);
  EXPECT_EQ(node.property("id"), "161");
  EXPECT_EQ(node.property("level3Color"), "10 20 30");
  EXPECT_EQ(node.property("level0Color"), "70 77 85");
  EXPECT_EQ(node.property("shape"), "");
  // Reading the property back shows just the stored text; going to level 3 shows that the written
  // colour is the one the node uses.
  node.setLevel(3);
  EXPECT_EQ(node.currentColor(), QColor(10, 20, 30));

  TextNode text(QRectF(0, 0, 10, 10));
  EXPECT_EQ(text.propertyNames(), (QStringList{"text", "font", "tag"}));
  CommandNode command(QRectF(0, 0, 10, 10));
  EXPECT_EQ(command.propertyNames(), QStringList{"tag"});
  // A command node takes the value under whatever name it comes and files it as its tag.
  command.setProperty("whatever", "go");
  EXPECT_EQ(command.property("tag"), "go");
}

TEST(NodeClasses, NameThemselvesAndTheirBases) {
  const QRectF rect(0, 0, 10, 10);
  BoneNode bone(rect);
  SingleLegacyBoneNode legacy(rect);
  TextNode text(rect);
  CommandNode command(rect);
  // The nodes are asked through NodeBase pointers, so the answers must come from the object's real
  // class. A class counts as its own base, and the names under notBases are relatives or siblings
  // it must not claim.
  const struct {
    const NodeBase* node;
    const char* name;
    QStringList bases;
    QStringList notBases;
  } cases[] = {
      {&bone, "BoneNode", {"BoneNode", "NodeBase"}, {"DraggableBoneNode", "TextNode"}},
      {&legacy,
       "SingleLegacyBoneNode",
       {"SingleLegacyBoneNode", "DraggableBoneNode", "BoneNode", "NodeBase"},
       {"CommandNode"}},
      {&text, "TextNode", {"TextNode", "NodeBase"}, {"BoneNode"}},
      {&command, "CommandNode", {"CommandNode", "NodeBase"}, {"TextNode"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.node->className(), c.name);
    for (const QString& base : c.bases)
      EXPECT_TRUE(c.node->inherits(base)) << c.name << base.toStdString();
    for (const QString& other : c.notBases)
      EXPECT_FALSE(c.node->inherits(other)) << c.name << other.toStdString();
  }
  // Accepting drops comes with the draggable class: the legacy marker derives from it and the
  // plain bone node does not.
  EXPECT_TRUE(legacy.acceptDrops());
  EXPECT_FALSE(bone.acceptDrops());
}

// Counts the pixels of one colour, within a tolerance for antialiased edges.
int pixelsNear(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // All three channels must be less than 40 away: a difference of 39 counts and one of 40 does
      // not.
      if (std::abs(p.red() - colour.red()) < 40 && std::abs(p.green() - colour.green()) < 40 &&
          std::abs(p.blue() - colour.blue()) < 40) {
        ++count;
      }
    }
  }
  return count;
}

TEST(NodeClasses, ASingleLegacyMarkerShowsItsSensorIdInTheInvertedColour) {
  SingleLegacyBoneNode node(QRectF(0, 0, 80, 80));
  QImage image(80, 80, QImage::Format_ARGB32);
  // The black fill wipes the previous painting, so the second count cannot pick up green left from
  // the first. The painter lives inside the lambda and so has finished with the image before the
  // pixels are read.
  const auto paint = [&] {
    image.fill(Qt::black);
    QPainter painter(&image);
    node.paint(&painter, nullptr, nullptr);
  };
  node.setLevel(3);
  node.setSensorId(0x0A);
  paint();
  // The image has 6400 pixels, so more than 2000 means a filled marker. The limit for the text is
  // just 20, as the number of pixels in the digits depends on the font.
  EXPECT_GT(pixelsNear(image, kGreen), 2000);
  // Inverted means 255 minus each channel: green (0, 255, 0) gives (255, 0, 255), and below, grey
  // (70, 77, 85) gives (185, 178, 170). The id is written as two hexadecimal digits.
  EXPECT_GT(pixelsNear(image, QColor(255, 0, 255)), 20);  // "0A" in magenta
  node.setRatio(0);
  paint();
  EXPECT_EQ(pixelsNear(image, kGreen), 0);
  EXPECT_GT(pixelsNear(image, QColor(185, 178, 170)), 20);  // "0A" on grey
}

}  // namespace
