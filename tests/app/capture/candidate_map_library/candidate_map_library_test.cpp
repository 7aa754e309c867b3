// The candidate sensor map against the library itself: after a swap, apply leaves the library
// with the sensors where the picture shows them and the combination mode they form.
#include <memory>

#include <gtest/gtest.h>

#include "CkLib.h"
#include "candidate_actor.h"
#include "capture/tamber_candidate_sensor_map_wiget.h"
#include "capture/tamber_candidate_sensor_view.h"
#include "fixtures/solver_layer.h"
#include "tlbase/process_statics.h"
#include "view_events.h"

namespace {

namespace ts = tlcore::solver;
using sensormaptest::kFloatingA;
using sensormaptest::kFloatingB;

TEST(CandidateMapOverTheLibrary, ApplyAfterASwapReachesTheLibrary) {
  tlbase::registerCompiledResources();
  appsolvertest::SolverLayer<> layer;
  layer.core.SetTamberJoinSensorMap(sensormaptest::hubJoinMap());
  ts::Actor* actor = layer.actors.AddActor(new ts::Actor, false);
  ASSERT_NE(actor, nullptr);
  sensormaptest::bindAutomatically(layer.actorSolver, actor);
  ASSERT_EQ(layer.actorSolver.GetSensorId(1, actor), kFloatingA);
  ASSERT_EQ(layer.actorSolver.GetSensorId(4, actor), kFloatingB);

  auto map = std::make_unique<TamberCandidateSensorMapWiget>(actor, nullptr, &layer.core,
                                                             &layer.actorSolver, &layer.actors);
  map->resize(700, 450);
  map->show();
  TamberCandidateSensorView& view = *map->view();
  // 0xA3 and 0xA4 swapped, then 0xA4 moved on to the free right foot (bone 3).
  modelviewtest::dropAt(view, modelviewtest::centreOf(view, 5), "2");
  modelviewtest::dropAt(view, modelviewtest::centreOf(view, 4), "2");
  // The library has heard nothing yet.
  EXPECT_EQ(layer.actorSolver.GetSensorId(1, actor), kFloatingA);
  ASSERT_NE(layer.actorSolver.ActorSolverBase::GetSensorCombinationMode(actor),
            ts::CoreSolver::kUpperBody);

  map->apply();
  EXPECT_EQ(layer.actorSolver.GetSensorId(1, actor), 0);
  EXPECT_EQ(layer.actorSolver.GetSensorId(3, actor), kFloatingB);
  EXPECT_EQ(layer.actorSolver.GetSensorId(4, actor), kFloatingA);
  EXPECT_EQ(layer.actorSolver.GetBoneIndexBySensorId(kFloatingA, actor), 4);
  EXPECT_EQ(layer.actorSolver.GetSensorId(2, actor), 0x05);  // a hidden marker's bone
  // Without bone 1 the legs are incomplete: the mode as the library reads it back.
  EXPECT_EQ(layer.actorSolver.ActorSolverBase::GetSensorCombinationMode(actor),
            ts::CoreSolver::kUpperBody);
  map.reset();
  layer.actors.RemoveAllActors();
}

}  // namespace
