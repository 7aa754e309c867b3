// Drops on a model view, as Qt delivers them to its viewport: only an enabled, visible draggable
// node takes one; the view reports the node dropped on and the node the dropped id names, and
// changes nothing.
#include <gtest/gtest.h>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "template_files.h"
#include "view_events.h"

namespace {

using modelviewtest::boneXml;
using modelviewtest::TemplateFolder;

// Draggable markers 1 (enabled), 2 (enabled), 3 (disabled) and 4 (enabled, hidden), and a plain
// bone node 5 (enabled).
class DropRig {
 public:
  DropRig() {
    const QString legacy = QStringLiteral("SingleLegacyBoneNode");
    view.loadModelTemplate(
        folder.model("model.xml", folder.picture("body.png", 400, 100),
                     boneXml(1, 10, 10, 40, legacy) + boneXml(2, 100, 10, 40, legacy) +
                         boneXml(3, 190, 10, 40, legacy) + boneXml(4, 280, 10, 40, legacy) +
                         boneXml(5, 340, 50, 40)));
    for (int id : {1, 2, 4, 5}) view.boneNode(id)->setEnabled(true);
    view.boneNode(4)->setVisible(false);
    for (BoneNode* node : view.boneNodes()) node->setSensorId(node->id() * 16);
    view.resize(400, 100);
    view.show();
    QObject::connect(&view, &ModelView::onSwapBoneNode, [this](BoneNode* a, BoneNode* b) {
      ++reports;
      target = a;
      source = b;
    });
  }

  QPoint centreOf(int id) { return modelviewtest::centreOf(view, id); }
  bool moveTo(const QPoint& pos, const QString& text) {
    return modelviewtest::dragTo(view, pos, text);
  }
  void dropAt(const QPoint& pos, const QString& text) { modelviewtest::dropAt(view, pos, text); }

  TemplateFolder folder;
  ModelView view;
  int reports = 0;
  BoneNode* target = nullptr;
  BoneNode* source = nullptr;
};

TEST(Drops, OnlyAnEnabledVisibleDraggableNodeTakesOne) {
  DropRig rig;
  const struct {
    const char* where;
    QPoint pos;
    bool taken;
  } cases[] = {
      {"an enabled draggable marker", rig.centreOf(1), true},
      {"another one", rig.centreOf(2), true},
      {"a disabled draggable marker", rig.centreOf(3), false},
      {"where a hidden marker is", rig.view.mapFromScene(QPointF(300, 30)), false},
      {"a plain bone node", rig.centreOf(5), false},
      {"no node", rig.view.mapFromScene(QPointF(60, 90)), false},
  };
  for (const auto& c : cases) EXPECT_EQ(rig.moveTo(c.pos, "2"), c.taken) << c.where;
}

TEST(Drops, ReportTheTwoNodesAndChangeNothing) {
  DropRig rig;
  ASSERT_TRUE(rig.moveTo(rig.centreOf(1), "2"));
  rig.dropAt(rig.centreOf(1), "2");
  EXPECT_EQ(rig.reports, 1);
  EXPECT_EQ(rig.target, rig.view.boneNode(1));
  EXPECT_EQ(rig.source, rig.view.boneNode(2));
  EXPECT_EQ(rig.view.boneNode(1)->sensorId(), 16);
  EXPECT_EQ(rig.view.boneNode(2)->sensorId(), 32);
}

TEST(Drops, ATextThatNamesNoNodeGivesANullSource) {
  DropRig rig;
  for (const char* text : {"99", "not an id", ""}) {
    rig.dropAt(rig.centreOf(2), text);
    EXPECT_EQ(rig.target, rig.view.boneNode(2)) << text;
    EXPECT_EQ(rig.source, nullptr) << text;
  }
  EXPECT_EQ(rig.reports, 3);
}

// Dragging an enabled draggable marker: its id as text and its drag picture, enlarged by the item
// scale plus 0.2, held where it was pressed.
TEST(Drops, ADragCarriesTheIdAndTheMarkersPicture) {
  DropRig rig;
  modelviewtest::pressAndMove(rig.view, 2);
  const QList<QDrag*> drags = modelviewtest::startedDrags(rig.view);
  ASSERT_EQ(drags.size(), 1);
  EXPECT_EQ(drags[0]->mimeData()->text(), "2");
  EXPECT_EQ(drags[0]->pixmap().size(), QSize(48, 48));  // 40 x (1.0 + 0.2)
  EXPECT_EQ(drags[0]->hotSpot(), QPoint(26, 26));       // (20 + 2) x 1.2
  delete drags[0];

  // A disabled marker starts none.
  modelviewtest::pressAndMove(rig.view, 3);
  EXPECT_TRUE(modelviewtest::startedDrags(rig.view).isEmpty());
}

}  // namespace
