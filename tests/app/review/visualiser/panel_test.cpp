// The configuration column over a plot, offscreen: the joint table with translated names, the
// quantity tree, the ports, the output format and collecting, as a user drives them.
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "review/vt_data_vl_canvas_widget.h"
#include "review/vt_data_vl_config_widget.h"
#include "review/vt_data_vl_delegate.h"
#include "review/vt_data_vl_tree_widget.h"
#include "tlbase/joint_tables.h"
#include "tlcore/solver/output_pipe.h"

namespace {

// The array's order becomes the row order of the joint table, so the tests address joints by
// number: row 0 is Hips, row 2 RightLeg, row 3 RightFoot and row 20 Spine.
QStringList jointNames() {
  QStringList names;
  for (const char* name : tlbase::kBvhJointNamesStandardOrder) names << name;
  return names;
}

// A translator that knows the bone "Hips" and the quantity "@Angle" in the context "QObject".
class GermanNames : public QTranslator {
 public:
  // A null string means that this translator has no entry, and Qt then falls back to the source
  // text, so every bone but Hips keeps its name.
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (QByteArray(context) != "QObject") return QString();
    if (QByteArray(source) == "Hips") return QStringLiteral("Hüfte");
    if (QByteArray(source) == "@Angle") return QStringLiteral("@Winkel");
    return QString();
  }
  // The base class counts as empty until messages are loaded, and Qt sends no language change
  // event when an empty translator is installed.
  bool isEmpty() const override { return false; }
};

struct Column {
  Column() : column(&plot, nullptr, &pipe, nullptr) {}
  // Plays the arrival of an actor. The table has no rows before this, so a test must call it
  // before selectJoint(), which would otherwise get a null item.
  void names() {
    plot.setJointNames(jointNames());
    column.refreshJointTable();
  }
  VTDataVlTreeWidget* tree() { return column.tree(); }
  // The user ticks the "Select" box of a joint row.
  void selectJoint(int row, bool on) {
    // Changing the check state in code emits no cellClicked, so the signal is sent by hand, after
    // the box has its new state.
    column.jointTable()->item(row, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    emit column.jointTable()->cellClicked(row, 1);
  }
  // The user ticks a quantity (child < 0: the top-level item).
  void check(int top, int child, bool on) {
    QTreeWidgetItem* item = tree()->item(top);
    if (child >= 0) item = item->child(child);
    // Column 1 of the tree carries the box, column 0 the text. As in selectJoint(), the state is
    // set before the signal goes out.
    item->setCheckState(1, on ? Qt::Checked : Qt::Unchecked);
    emit tree()->itemClicked(item, 1);
  }
  // Null when no button has exactly this text.
  QRadioButton* radio(const QString& text) {
    for (QRadioButton* r : column.findChildren<QRadioButton*>()) {
      if (r->text() == text) return r;
    }
    return nullptr;
  }
  // Members are built in this order and destroyed in reverse, so the pipe and the plot exist
  // before the column gets their addresses and outlive it.
  tlcore::solver::OutputPipe pipe;
  VTDataVlCanvasWidget plot;
  VTDataVlConfigWidget column;
};

struct EdgeCase {
  const char* what;
  std::function<void(Column&)> act;
  // Compared with the plot's keys, order included, after act has run and before check runs.
  QStringList curves;
  std::function<void(Column&)> check;
};

TEST(VisualiserColumn, EdgeCases) {
  const EdgeCase cases[] = {
      {"before any actor the table is empty and quantities add nothing",
       [](Column& c) { c.check(0, 0, true); },
       {},
       [](Column& c) { EXPECT_EQ(c.column.jointTable()->rowCount(), 0); }},
      {"a joint without a quantity adds nothing, a quantity then adds it for every joint",
       [](Column& c) {
         c.names();
         c.selectJoint(0, true);
         c.selectJoint(2, true);
         EXPECT_TRUE(c.plot.curveKeys().isEmpty());
         // One tick adds a curve for both selected joints, in row order: Hips (row 0), then
         // RightLeg (row 2).
         c.check(1, 0, true);
       },
       {"Hips@AngleX", "RightLeg@AngleX"},
       nullptr},
      {"a checked joint takes every checked quantity",
       [](Column& c) {
         c.names();
         // Ticking the group ticks its three children, so the joint selected afterwards gets three
         // curves at once.
         c.check(0, -1, true);
         c.selectJoint(3, true);
       },
       {"RightFoot@DisplacementX", "RightFoot@DisplacementY", "RightFoot@DisplacementZ"},
       [](Column& c) { EXPECT_EQ(c.tree()->item(0)->child(1)->checkState(1), Qt::Checked); }},
      {"unchecking one of three children leaves the parent checked, the last unchecks it",
       [](Column& c) {
         c.names();
         c.selectJoint(0, true);
         c.check(0, -1, true);
         // Children 1 and 2 still hold the parent's tick here; it goes only when the last of them
         // is unticked, and the last curve goes with it.
         c.check(0, 0, false);
         EXPECT_EQ(c.tree()->item(0)->checkState(1), Qt::Checked);
         c.check(0, 1, false);
         c.check(0, 2, false);
         EXPECT_EQ(c.tree()->item(0)->checkState(1), Qt::Unchecked);
       },
       {},
       nullptr},
      {"switching the port clears curves and quantities, keeps the joints",
       [](Column& c) {
         c.names();
         c.selectJoint(0, true);
         c.check(1, -1, true);
         c.radio("Calculation")->setChecked(true);
         EXPECT_TRUE(c.plot.curveKeys().isEmpty());
         EXPECT_EQ(c.tree()->topLevelItemCount(), 5);
         EXPECT_TRUE(c.tree()->checkedKeys().isEmpty());
         // Hips is not selected again after the switch, so its QuatS curve shows that the joint's
         // selection was kept while the quantities were cleared.
         c.check(2, 0, true);
       },
       {"Hips@QuatS"},
       [](Column& c) {
         EXPECT_EQ(c.column.parser()->port(), 1);
         // Exactly one listener is enabled after the switch, although this case never calls
         // startCollecting().
         EXPECT_TRUE(c.column.calculationListener()->IsEnabled());
         EXPECT_FALSE(c.column.bvhListener()->IsEnabled());
         EXPECT_EQ(c.column.unitLabel()->text(),
                   "Displacement:      m\nVelocity:          m/s\nAcceleration:      g\nGyro:"
                   "              rad/s");
       }},
      {"the output format without displacement removes displacement curves, back adds them",
       [](Column& c) {
         c.names();
         c.selectJoint(0, true);
         c.check(0, 0, true);
         c.check(1, 2, true);
         // Only the displacement curve goes; its quantity stays ticked. When displacement returns,
         // the curve is appended, so DisplacementX now stands behind AngleZ although it was ticked
         // first.
         c.column.OnBvhDataFormatChanged(false, 3);
         EXPECT_EQ(c.plot.curveKeys(), QStringList{"Hips@AngleZ"});
         EXPECT_EQ(c.column.parser()->rotationOrder(), 3);
         c.column.OnBvhDataFormatChanged(true, 1);
       },
       {"Hips@AngleZ", "Hips@DisplacementX"},
       nullptr},
      {"collecting runs the plot and the port's listener; stopping pauses both",
       [](Column& c) {
         c.column.startCollecting();
         EXPECT_TRUE(c.plot.isRefreshing());
         EXPECT_TRUE(c.column.bvhListener()->IsEnabled());
         c.column.stopCollecting();
       },
       {},
       [](Column& c) {
         EXPECT_FALSE(c.plot.isRefreshing());
         EXPECT_FALSE(c.column.bvhListener()->IsEnabled());
         EXPECT_FALSE(c.column.calculationListener()->IsEnabled());
       }},
      {"a new actor's table starts unselected",
       [](Column& c) {
         c.names();
         c.selectJoint(4, true);
         // The same names a second time still count as a new actor: both the tree's selection and
         // the table's box must be reset.
         c.names();
       },
       {},
       [](Column& c) {
         EXPECT_FALSE(c.tree()->isJointSelected(4));
         EXPECT_EQ(c.column.jointTable()->item(4, 1)->checkState(), Qt::Unchecked);
       }},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own plot, pipe and column, so no tick or curve carries over to the next.
    Column column;
    c.act(column);
    EXPECT_EQ(column.plot.curveKeys(), c.curves);
    if (c.check) c.check(column);
  }
}

TEST(VisualiserColumn, TheTableShowsTranslatedNamesAndCurvesKeepTheirKeys) {
  Column c;
  c.names();
  EXPECT_EQ(c.column.jointTable()->item(0, 0)->text(), "Hips");
  EXPECT_EQ(c.column.jointTable()->item(20, 0)->text(), "Spine");
  EXPECT_EQ(c.column.jointTable()->horizontalHeaderItem(0)->text(), "Name");
  c.selectJoint(0, true);
  c.check(1, 0, true);

  GermanNames german;
  // The translator applies to the whole application, but the texts are checked only after the
  // explicit retranslate().
  QCoreApplication::installTranslator(&german);
  c.column.retranslate();
  EXPECT_EQ(c.column.jointTable()->item(0, 0)->text(), QStringLiteral("Hüfte"));
  EXPECT_EQ(c.tree()->item(1)->text(0), "Winkel");
  // The curve keeps its key, so frames keep reaching it.
  c.plot.startRefresh();
  c.column.parser()->setRotationOrder(1);
  // Ticked while the tree shows German text, yet the new key is Hips@AngleY: keys are built from
  // the untranslated names.
  c.check(1, 1, true);
  EXPECT_EQ(c.plot.curveKeys(), (QStringList{"Hips@AngleX", "Hips@AngleY"}));
  QCoreApplication::removeTranslator(&german);
}

}  // namespace
