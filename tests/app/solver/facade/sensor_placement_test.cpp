// Combination modes of a bone set and the placement of a suit's floating sensors.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "tlcore/solver/core_solver.h"

namespace {

using tlcore::solver::CoreSolver;
using Bones = CoreSolver::Bones;
using SensorToBone = CoreSolver::SensorToBone;

// The tests follow sensor placement from its parts to the whole: which combination modes a bone
// set forms, which candidate bones complete the best mode, and which bone a floating sensor (163
// or 164) ends up on. The first two stages are checked on plain bone lists. The last takes real
// sensor maps from a started CoreSolver and lets the placement functions edit copies of them.
// Table order matters throughout, since ties go to whichever bone or sensor is listed first.
TEST(CombinationModes, BoneSetsFormTheirModes) {
  const Bones rightArm = {7, 8, 9, 10};
  const Bones leftArm = {11, 12, 13, 14};
  const Bones legs = {0, 1, 2, 4, 5};
  auto join = [](std::initializer_list<Bones> parts) {
    Bones all;
    for (const Bones& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const struct {
    const char* what;
    Bones bones;
    // A set can form several modes at once, while detection returns one of them. Both arms give
    // {0, 4} and detect as 4; Spine2, legs and right arm give {1, 2, 3, 4} and detect as 2.
    std::set<int> modes;  // the modes the bones form
    int detected;
  } cases[] = {
      {"empty", {}, {}, 5},
      {"left arm", leftArm, {0}, 0},
      {"right arm wins over left arm", join({leftArm, rightArm}), {0, 4}, 4},
      {"upper body", join({{18, 0}, leftArm}), {0, 1}, 1},
      {"full body", join({{18}, legs, rightArm}), {1, 2, 3, 4}, 2},
      {"lower body", legs, {3}, 3},
      {"legs and an arm without Spine2", join({legs, rightArm}), {3, 4}, 4},
      {"an arm short of its shoulder", {8, 9, 10}, {}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CoreSolver::DetectSensorCombinationMode(c.bones), c.detected);
    // The range runs past both ends on purpose. Mode 5 is what detection answers when nothing
    // fits, yet asking whether a set forms mode 5 must be false, even for the empty set.
    for (int mode = -1; mode <= 6; ++mode) {
      EXPECT_EQ(CoreSolver::IsSensorCombinationMode(c.bones, mode), c.modes.count(mode) == 1)
          << "mode " << mode;
    }
  }
}

// k bones are picked from pool so that, added to fixed, they form the best mode. In the left arm
// case both {1, 12} and {8, 12} complete bones 11 to 14, so the weights decide: 8 beats 1. The
// result keeps pool order, which is why the right arm case gives {12, 8}.
TEST(CombinationModes, CandidatesRankByModeThenWeightThenOrder) {
  const struct {
    const char* what;
    Bones pool;
    Bones fixed;
    int k;
    Bones chosen;
  } cases[] = {
      {"upper body: 8 and 12 weigh the same, the first stays",
       {8, 12},
       {0, 18, 7, 9, 10, 11, 13, 14},
       1,
       {8}},
      {"left arm: 12 weighs 10 and 8 weighs 9", {1, 8, 12}, {11, 13, 14}, 2, {8, 12}},
      {"right arm: 8 weighs 10 and 12 weighs 9", {1, 12, 8}, {7, 9, 10}, 2, {12, 8}},
      {"lower body wins over nothing", {8, 1}, {0, 2, 4, 5}, 1, {1}},
      {"full body wins over everything", {12, 1, 8}, {0, 2, 4, 5, 18, 7, 9, 10}, 2, {1, 8}},
      {"no mode: the first candidate", {3, 6}, {}, 1, {3}},
      {"a pool smaller than the sensors gives nothing", {8}, {}, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CoreSolver::ComputeSensorCombination(c.pool, c.fixed, c.k), c.chosen);
  }
}

// The hub suit's map, sensor -> bone.
SensorToBone TamberMap() {
  ckdouble::Reset();
  CoreSolver core;
  core.Initialize();
  // Copied out of the solver, so rebuilding the sensor-to-bone table touches just this copy, and
  // the result outlives core.
  tlcore::solver::JoinSensorMap map = *core.GetJoinSensorMap(1);
  map.UpdateSensorToBone();
  return map.GetSensorToBone();
}

SensorToBone LegacyMap() {
  ckdouble::Reset();
  CoreSolver core;
  core.Initialize();
  // Same steps as TamberMap, but with map 0, which serves the Drivara cases.
  tlcore::solver::JoinSensorMap map = *core.GetJoinSensorMap(0);
  map.UpdateSensorToBone();
  return map.GetSensorToBone();
}

TEST(FloatingSensors, PlacementsForBothFamilies) {
  // Sensors on bones 0 to 6, Spine2, and both arms but their upper arms (92 and 127 missing).
  const CoreSolver::SensorIds noUpperArms = {1, 2, 3, 4, 36, 37, 38, 72, 91, 93, 94, 126, 128, 129};
  // Takes the ids by value, so noUpperArms stays unchanged, and appends the extra ids in the given
  // order, which decides which floating sensor is served first.
  auto with = [](CoreSolver::SensorIds ids, std::initializer_list<std::uint8_t> more) {
    ids.insert(ids.end(), more);
    return ids;
  };
  const struct {
    const char* what;
    bool drivara;
    CoreSolver::SensorIds ids;
    // The result is not a success flag: it is 0 when no floating sensor or no free bone exists,
    // and 1 when one sensor has several bones to choose from. Two sensors for two bones give 1 for
    // Tamber but 0 for Drivara.
    int flag;
    // In the Drivara rows, ids 9 and 13 are missing, which frees bones 8 and 12. In the Tamber
    // rows, adding 92 occupies bone 8, so a single 163 goes to 12.
    std::map<std::uint8_t, int> placed;  // floating id -> bone; absent ids stay unplaced
  } cases[] = {
      {"two sensors, two free bones, in pool order",
       false,
       with(noUpperArms, {163, 164}),
       1,
       {{163, 8}, {164, 12}}},
      {"164 first takes the first free bone",
       false,
       with(noUpperArms, {164, 163}),
       1,
       {{164, 8}, {163, 12}}},
      {"one sensor, one free bone", false, with(noUpperArms, {92, 163}), 0, {{163, 12}}},
      {"no floating sensor", false, noUpperArms, 0, {}},
      {"one sensor, a choice among two bones", false, with(noUpperArms, {163}), 1, {{163, 8}}},
      {"two sensors, one free bone: none placed", false, with(noUpperArms, {92, 163, 164}), 1, {}},
      {"Drivara: the missing sensors' bones",
       true,
       {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 163, 164},
       0,
       {{163, 8}, {164, 12}}},
      {"Drivara: more bones free than sensors",
       true,
       {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 17, 163},
       1,
       {{163, 8}}},
      {"Drivara: no free bone",
       true,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 163},
       0,
       {}},
  };
  const SensorToBone tamber = TamberMap();
  const SensorToBone legacy = LegacyMap();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy for every case, because the functions write placements into the map and one case
    // would otherwise leak into the next.
    SensorToBone map = c.drivara ? legacy : tamber;
    const SensorToBone before = map;
    const int flag = c.drivara ? CoreSolver::ComputeDrivaraJoinMap(c.ids, map)
                               : CoreSolver::ComputeTamberJoinMap(c.ids, map);
    EXPECT_EQ(flag, c.flag);
    SensorToBone expected = before;
    for (const auto& [id, bone] : c.placed) expected[id] = bone;
    // Comparing whole maps also catches a placement that moved some other sensor or added an entry
    // for one that should stay unplaced.
    EXPECT_EQ(map, expected);
  }
}

}  // namespace
