// Loading a model template: what the loader takes from the file, what it skips, and what a second
// load leaves of the first.
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "modelview/bone_node.h"
#include "modelview/command_node.h"
#include "modelview/model_view.h"
#include "modelview/single_legacy_bone_node.h"
#include "modelview/text_node.h"
#include "template_files.h"

namespace {

using modelviewtest::boneXml;
using modelviewtest::nodeXml;
using modelviewtest::TemplateFolder;

// The ids come in ascending order whatever the order in the file, so expected lists must be
// written sorted. An id used twice appears once.
std::vector<int> idsOf(ModelView& view) {
  std::vector<int> ids;
  for (BoneNode* node : view.boneNodes()) ids.push_back(node->id());
  return ids;
}

// The unknown class stands between two good nodes, which shows that loading goes on after it. It
// must leave nothing in the node list or in the scene either.
TEST(TemplateLoading, AClassTheViewDoesNotMakeIsSkipped) {
  TemplateFolder folder;
  const QString path =
      folder.model("model.xml", folder.picture("body.png", 100, 200),
                   boneXml(1, 10, 10) + nodeXml("RubberDuck", "5", "5", "9", "9", "<id>7</id>") +
                       boneXml(2, 40, 40));
  ModelView view;
  view.loadModelTemplate(path);
  EXPECT_EQ(idsOf(view), (std::vector<int>{1, 2}));
  EXPECT_EQ(view.nodes().size(), 2);
  EXPECT_EQ(view.scene()->items().size(), 2);
}

TEST(TemplateLoading, AMissingFileLeavesNoNodesAndTheBackgroundAsItWas) {
  TemplateFolder folder;
  const QString picture = folder.picture("body.png", 100, 200);
  ModelView view;
  view.resize(300, 300);
  view.loadModelTemplate(folder.model("model.xml", picture, boneXml(1, 10, 10)));
  ASSERT_EQ(view.boneNodes().size(), 1);
  // A copy taken before the failed load, to compare with the rectangle afterwards.
  const QRectF drawn = view.backgroundRect();

  // The old nodes go even though there is no file to read new ones from, so a failed load does not
  // leave the view's nodes as they were.
  view.loadModelTemplate(folder.path("missing.xml"));
  EXPECT_TRUE(view.boneNodes().isEmpty());
  EXPECT_TRUE(view.nodes().isEmpty());
  EXPECT_TRUE(view.scene()->items().isEmpty());
  EXPECT_EQ(view.backgroundPath(), picture);
  EXPECT_EQ(view.backgroundRect(), drawn);

  // A template naming a picture that does not exist keeps the picture too.
  view.loadModelTemplate(folder.model("other.xml", folder.path("gone.png"), boneXml(3, 1, 1)));
  // Nodes and picture are handled separately: this load replaces the nodes with number 3 although
  // its picture could not be taken.
  EXPECT_EQ(view.backgroundPath(), picture);
  EXPECT_EQ(idsOf(view), (std::vector<int>{3}));
}

TEST(TemplateLoading, NumbersThatDoNotParseReadAsZero) {
  TemplateFolder folder;
  // Values fail one by one and do not spoil their neighbours: "abc" and the empty width become 0
  // while 12.5 and 7 are kept, and the id "x9" becomes 0. The second node is written by hand
  // because nodeXml writes all five attributes, and here three are left out.
  const QString path =
      folder.model("model.xml", folder.picture("body.png", 100, 200),
                   nodeXml("BoneNode", "abc", "12.5", "", "7", "<id>x9</id>") +
                       " <node classname=\"BoneNode\" y=\"3\"><id>4</id></node>\n");
  ModelView view;
  view.loadModelTemplate(path);
  ASSERT_EQ(view.nodes().size(), 2);
  const QRectF first = view.nodes()[0]->templateRect();
  EXPECT_EQ(first, QRectF(0, 12.5, 0, 7));
  // nodes() keeps the file's order, and the first node was written as a BoneNode, so the unchecked
  // cast holds.
  EXPECT_EQ(static_cast<BoneNode*>(view.nodes()[0])->id(), 0);
  EXPECT_EQ(view.nodes()[1]->templateRect(), QRectF(0, 3, 0, 0));
  EXPECT_EQ(idsOf(view), (std::vector<int>{0, 4}));
}

TEST(TemplateLoading, ALaterNodeOfTheSameIdIsTheOneFiledAndBothStayInTheScene) {
  TemplateFolder folder;
  const QString path = folder.model("model.xml", folder.picture("body.png", 100, 200),
                                    boneXml(5, 10, 10) + boneXml(5, 60, 60) + boneXml(2, 0, 0));
  ModelView view;
  view.loadModelTemplate(path);
  ASSERT_EQ(view.nodes().size(), 3);
  // nodes() lists both markers of id 5, in file order, while the lookup by id holds one, the
  // second at (60, 60). Counting nodes() and counting boneNodes() therefore give 3 and 2 here.
  EXPECT_EQ(view.boneNode(5), view.nodes()[1]);
  EXPECT_EQ(view.boneNode(5)->templateRect().topLeft(), QPointF(60, 60));
  EXPECT_EQ(idsOf(view), (std::vector<int>{2, 5}));
  EXPECT_EQ(view.scene()->items().size(), 3);
  EXPECT_EQ(view.boneNode(3), nullptr);
}

TEST(TemplateLoading, ElementsAreFoundByPositionWhateverTheirNames) {
  TemplateFolder folder;
  const QString picture = folder.picture("body.png", 100, 200);
  // The first child of the root is taken as the picture and the second as the list of nodes, so
  // swapping the two would break a template while renaming them does not.
  const QString path = folder.text(
      "model.xml", QStringLiteral("<drawing><picture>%1</picture><list>%2</list></drawing>")
                       .arg(picture, boneXml(8, 1, 2)));
  ModelView view;
  view.loadModelTemplate(path);
  EXPECT_EQ(view.backgroundPath(), picture);
  EXPECT_EQ(idsOf(view), (std::vector<int>{8}));
}

TEST(TemplateLoading, LoadingAgainRemovesEveryEarlierNode) {
  TemplateFolder folder;
  const QString picture = folder.picture("body.png", 100, 200);
  ModelView view;
  // Id 1 appears twice on purpose. The first of the two can no longer be reached by its id, so
  // clearing by id alone would leave it behind, and the scene's item count below would catch it.
  view.loadModelTemplate(
      folder.model("a.xml", picture, boneXml(1, 0, 0) + boneXml(1, 5, 5) + boneXml(2, 9, 9)));
  view.loadModelTemplate(folder.model("b.xml", picture, boneXml(7, 3, 3)));
  EXPECT_EQ(idsOf(view), (std::vector<int>{7}));
  EXPECT_EQ(view.nodes().size(), 1);
  EXPECT_EQ(view.scene()->items().size(), 1);
  EXPECT_EQ(view.boneNode(1), nullptr);
}

TEST(TemplateLoading, EachClassReadsItsProperties) {
  TemplateFolder folder;
  // Written into the file in QFont's own text form and read back from there, so both the size and
  // the bold weight must survive the trip.
  QFont font("DejaVu Sans", 13);
  font.setBold(true);
  const QString nodes =
      nodeXml(
          "TextNode", "1", "2", "30", "10",
          QStringLiteral("<text>Left hand</text><font>%1</font><tag>caption</tag><size>9</size>")
              .arg(font.toString())) +
      nodeXml("CommandNode", "0", "0", "20", "20", "<anything>next</anything>") +
      nodeXml("SingleLegacyBoneNode", "4", "4", "8", "8",
              "<id>300</id><level1Color>1 2 3</level1Color><level2Color>7 8</level2Color>");
  ModelView view;
  view.loadModelTemplate(folder.model("model.xml", folder.picture("body.png", 100, 200), nodes));
  ASSERT_EQ(view.nodes().size(), 3);

  // The cast gives null if the loader made another class, and the assertion then ends the test
  // before the pointer is used.
  auto* text = dynamic_cast<TextNode*>(view.nodes()[0]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Left hand");
  EXPECT_EQ(text->tag(), "caption");
  EXPECT_EQ(text->property("font"), font.toString());
  EXPECT_EQ(text->font().pointSize(), 13);
  EXPECT_TRUE(text->font().bold());

  auto* command = dynamic_cast<CommandNode*>(view.nodes()[1]);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->tag(), "next");
  EXPECT_TRUE(command->flags() & QGraphicsItem::ItemHasNoContents);

  // Found by its id, which shows that a derived marker class is filed among the bone nodes like a
  // plain one.
  BoneNode* bone = view.boneNode(300);
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(bone->className(), "SingleLegacyBoneNode");
  EXPECT_EQ(bone->property("level1Color"), "1 2 3");
  // A colour text with fewer than three numbers keeps the colour.
  EXPECT_EQ(bone->property("level2Color"), "230 230 0");
}

TEST(TemplateLoading, APressOnACommandNodeEmitsItsTag) {
  TemplateFolder folder;
  ModelView view;
  view.resize(100, 200);
  view.show();
  view.loadModelTemplate(
      folder.model("model.xml", folder.picture("body.png", 100, 200),
                   nodeXml("CommandNode", "10", "10", "40", "40", "<tag>calibrate</tag>")));
  // value(0) gives null for an empty list, where an index would be out of range, so a failed load
  // ends in the assertion below.
  auto* command = dynamic_cast<CommandNode*>(view.nodes().value(0));
  ASSERT_NE(command, nullptr);
  QSignalSpy spy(command->commandSignal(), &CommandSignal::onCommand);
  // Worked out after the resize and the load, since both decide where the node is drawn. The 100 x
  // 200 picture fills the widget at scale 1, so the centre is at (30, 30).
  const QPoint inside = view.mapFromScene(command->sceneBoundingRect().center());
  // The right button goes first, while the count must still be 0; the single signal after the left
  // click can then come from that click alone.
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, inside);
  EXPECT_EQ(spy.count(), 0);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, inside);
  // Must stop the test on a wrong count, because the next line reads the first recorded signal.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toString(), "calibrate");
}

}  // namespace
