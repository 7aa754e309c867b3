// The candidate sensor map against the library's test double: what it shows of an actor's
// binding, what drags and drops do to the picture, and what apply tells the solver.
#include <QApplication>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "candidate_actor.h"
#include "capture/tamber_candidate_sensor_map_wiget.h"
#include "capture/tamber_candidate_sensor_view.h"
#include "cklib_double.h"
#include "fixtures/solver_layer.h"
#include "modelview/sensor_marker.h"
#include "tlbase/process_statics.h"
#include "view_events.h"

namespace {

namespace ts = tlcore::solver;
using sensormaptest::kFloatingA;
using sensormaptest::kFloatingB;

const QColor kGrey(70, 77, 85), kGreen(0, 255, 0);

// A hub's actor after its automatic binding, with its candidate map on screen.
class CandidateRig {
 public:
  CandidateRig() {
    tlbase::registerCompiledResources();
    layer.core.SetTamberJoinSensorMap(sensormaptest::hubJoinMap());
    actor = layer.actors.AddActor(new ts::Actor, false);
    sensormaptest::bindAutomatically(layer.actorSolver, actor);
    map = std::make_unique<TamberCandidateSensorMapWiget>(actor, nullptr, &layer.core,
                                                          &layer.actorSolver, &layer.actors);
    map->resize(700, 450);
    map->show();
    ckdouble::ClearCalls();
  }

  TamberCandidateSensorView& view() { return *map->view(); }
  BoneNode* marker(int id) { return view().boneNode(id); }
  // The user drags marker `from` onto marker `to`.
  void drag(int from, int to) {
    modelviewtest::dropAt(view(), modelviewtest::centreOf(view(), to), QString::number(from));
  }
  std::vector<int> visibleMarkers() {
    std::vector<int> ids;
    for (BoneNode* node : view().boneNodes()) {
      if (node->isVisible()) ids.push_back(node->id());
    }
    return ids;
  }
  // Each marker shown: its sensor id as drawn, or "" without one.
  std::vector<std::string> labels() {
    std::vector<std::string> shown;
    for (int id : visibleMarkers()) {
      const int sensor = marker(id)->sensorId();
      shown.push_back(sensor ? modelview::sensorIdText(sensor).toStdString() : "");
    }
    return shown;
  }
  // (bone, sensor) of every bind and bone of every removal, in call order.
  std::vector<std::pair<int, int>> binds() {
    std::vector<std::pair<int, int>> found;
    for (const auto& call : ckdouble::CallsTo("CkBindSensor")) {
      found.emplace_back(static_cast<int>(call.args[1]), static_cast<int>(call.args[2]));
    }
    return found;
  }
  std::vector<int> removals() {
    std::vector<int> found;
    for (const auto& call : ckdouble::CallsTo("CkRemoveSensor")) {
      found.push_back(static_cast<int>(call.args[1]));
    }
    return found;
  }

  ckdouble::FreshDouble fresh;
  appsolvertest::SolverLayer<> layer;
  ts::Actor* actor = nullptr;
  std::unique_ptr<TamberCandidateSensorMapWiget> map;
};

TEST(CandidateMap, ShowsTheFloatingSensorsInGreenAndTheFreeBonesInGrey) {
  CandidateRig rig;
  EXPECT_EQ(rig.visibleMarkers(), sensormaptest::shownMarkers());
  EXPECT_EQ(rig.labels(), (std::vector<std::string>{"A3", "", "A4", "", ""}));
  for (int id : {2, 5}) {
    EXPECT_EQ(rig.marker(id)->currentColor(), kGreen) << id;
    EXPECT_EQ(rig.marker(id)->toolTip(), "\nRatio: 100") << id;
  }
  for (int id : {4, 7, 13}) {
    EXPECT_EQ(rig.marker(id)->currentColor(), kGrey) << id;
    EXPECT_EQ(rig.marker(id)->toolTip(), "\nRatio: 0") << id;
  }
  // Bone 2 carries an ordinary sensor, 0x05: not one of the type's, so its marker stays hidden.
  EXPECT_FALSE(rig.marker(3)->isVisible());
  EXPECT_EQ(rig.marker(3)->sensorId(), 0);
  // The hips are no bone a user may change.
  EXPECT_FALSE(rig.marker(1)->isVisible());
  EXPECT_EQ(rig.marker(2)->className(), "DraggableBoneNode");
  EXPECT_TRUE(rig.marker(4)->isEnabled());
}

TEST(CandidateMap, DraggingASensorOntoAnEmptyMarkerMovesIt) {
  CandidateRig rig;
  ASSERT_TRUE(modelviewtest::dragTo(rig.view(), modelviewtest::centreOf(rig.view(), 4), "2"));
  rig.drag(2, 4);
  EXPECT_EQ(rig.labels(), (std::vector<std::string>{"", "A3", "A4", "", ""}));
  EXPECT_EQ(rig.marker(2)->currentColor(), kGrey);
  EXPECT_EQ(rig.marker(4)->currentColor(), kGreen);
  EXPECT_EQ(rig.marker(2)->toolTip(), "\nRatio: 0");

  // The marker it left is empty: it starts no drag any more, but takes a drop.
  modelviewtest::pressAndMove(rig.view(), 2);
  EXPECT_TRUE(modelviewtest::startedDrags(rig.view()).isEmpty());
  EXPECT_TRUE(modelviewtest::dragTo(rig.view(), modelviewtest::centreOf(rig.view(), 2), "4"));
  // Nothing reached the solver.
  EXPECT_TRUE(rig.binds().empty());
  EXPECT_TRUE(rig.removals().empty());
}

TEST(CandidateMap, AMarkerWithASensorStartsADragOfItsId) {
  CandidateRig rig;
  modelviewtest::pressAndMove(rig.view(), 5);
  const QList<QDrag*> drags = modelviewtest::startedDrags(rig.view());
  ASSERT_EQ(drags.size(), 1);
  EXPECT_EQ(drags[0]->mimeData()->text(), "5");
  delete drags[0];
}

TEST(CandidateMap, DropsThatNameNoMarkerChangeNothing) {
  CandidateRig rig;
  const std::vector<std::string> before = rig.labels();
  const struct {
    const char* what;
    QPoint where;
    QString text;
  } drops[] = {
      {"a text from another program", modelviewtest::centreOf(rig.view(), 4), "hello"},
      {"an id no marker has", modelviewtest::centreOf(rig.view(), 4), "99"},
      {"a marker dropped beside every marker", rig.view().mapFromScene(QPointF(-5, -5)), "2"},
      {"a marker dropped on itself", modelviewtest::centreOf(rig.view(), 2), "2"},
  };
  for (const auto& drop : drops) {
    modelviewtest::dropAt(rig.view(), drop.where, drop.text);
    EXPECT_EQ(rig.labels(), before) << drop.what;
    EXPECT_EQ(rig.marker(2)->currentColor(), kGreen) << drop.what;
  }
}

// Apply binds every shown marker's sensor to its bone or removes the bone's sensor, leaves hidden
// markers alone, and sets the mode the hub family's bones now form.
TEST(CandidateMap, ApplyBindsWhatThePictureShows) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> drags;  // marker dragged, marker dropped on
    std::vector<std::pair<int, int>> binds;  // bone, sensor id
    std::vector<int> removals;
    int mode;
  } cases[] = {
      {"as bound", {}, {{1, kFloatingA}, {4, kFloatingB}}, {3, 6, 12}, ts::CoreSolver::kFullBody},
      {"the floating sensors swapped",
       {{2, 5}},
       {{1, kFloatingB}, {4, kFloatingA}},
       {3, 6, 12},
       ts::CoreSolver::kFullBody},
      {"0xA3 moved to the right foot",
       {{2, 4}},
       {{3, kFloatingA}, {4, kFloatingB}},
       {1, 6, 12},
       ts::CoreSolver::kUpperBody},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CandidateRig rig;
    for (const auto& drag : c.drags) rig.drag(drag.first, drag.second);
    rig.map->apply();
    EXPECT_EQ(rig.binds(), c.binds);
    EXPECT_EQ(rig.removals(), c.removals);
    for (const auto& bind : c.binds) {
      EXPECT_EQ(rig.layer.actorSolver.GetSensorId(bind.first, rig.actor), bind.second);
    }
    // The ordinary sensor on a hidden marker's bone stays where it was.
    EXPECT_EQ(rig.layer.actorSolver.GetSensorId(2, rig.actor), 0x05);
    EXPECT_EQ(rig.layer.actorSolver.GetSensorCombinationMode(rig.actor), c.mode);
    EXPECT_EQ(ckdouble::CallsTo("CkSetSensorCombinationMode").size(), 1u);
    // The mode was found on a copy: the core solver's map keeps only its sensor -> bone table.
    EXPECT_TRUE(rig.layer.core.GetJoinSensorMap(1)->GetBoneToSensor().empty());
  }
}

TEST(CandidateMap, ApplyAfterTheActorWasRemovedCallsNothing) {
  CandidateRig rig;
  rig.drag(2, 5);
  rig.layer.actors.RemoveActor(rig.actor, false);
  ckdouble::ClearCalls();
  rig.map->apply();
  EXPECT_TRUE(ckdouble::Calls().empty());
}

// The import tool makes the map without an actor, gives it one and applies it under its own name.
TEST(CandidateMap, TheImportToolsFormsFillAndApplyTheSameWay) {
  CandidateRig rig;
  TamberCandidateSensorMapWiget bare(static_cast<QWidget*>(nullptr));
  EXPECT_EQ(bare.actor(), nullptr);
  for (BoneNode* node : bare.view()->boneNodes()) EXPECT_FALSE(node->isVisible());
  bare.applyMapping();  // no actor: nothing
  EXPECT_TRUE(ckdouble::Calls().empty());

  TamberCandidateSensorMapWiget map(nullptr, nullptr, &rig.layer.core, &rig.layer.actorSolver,
                                    &rig.layer.actors);
  map.setActor(rig.actor);
  std::vector<int> shown;
  for (BoneNode* node : map.view()->boneNodes()) {
    if (node->isVisible()) shown.push_back(node->id());
  }
  EXPECT_EQ(shown, sensormaptest::shownMarkers());
  ckdouble::ClearCalls();
  map.applyMapping();
  EXPECT_EQ(rig.binds(), (std::vector<std::pair<int, int>>{{1, kFloatingA}, {4, kFloatingB}}));
  EXPECT_EQ(rig.removals(), (std::vector<int>{3, 6, 12}));
}

}  // namespace
