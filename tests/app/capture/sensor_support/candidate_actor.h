// A hub's actor as the automatic binding leaves it when the hub carries two floating sensors: the
// ordinary sensors on their bones of the hub family's join map, the floating ids 0xA3 and 0xA4
// placed on two of the bones a user may change, and an ordinary sensor (0x05) on a third such bone.
//
// The bones a user may change for a hub (device type 1) are 1, 2, 3, 4, 5, 6, 8 and 12; the
// candidate map shows the markers of those bones that carry a floating sensor (green) or none
// (grey): markers 2 (0xA3), 4 (none), 5 (0xA4), 7 (none) and 13 (none), marker id = bone + 1.
#pragma once

#include <cstdint>
#include <map>

#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/join_sensor_map.h"

namespace sensormaptest {

namespace ts = tlcore::solver;

constexpr std::uint8_t kFloatingA = 0xA3;
constexpr std::uint8_t kFloatingB = 0xA4;

// The hub family's map as its file gives it: sensor id -> bone only, so that the bone -> sensor
// table is derived where it is needed. Its bones form a full body with the right arm.
inline ts::JoinSensorMap hubJoinMap() {
  ts::JoinSensorMap map;
  map.GetSensorToBone() = {{1, 0}, {2, 1}, {5, 2},  {3, 4},   {6, 5},
                           {8, 7}, {9, 8}, {10, 9}, {11, 10}, {19, 18}};
  return map;
}

// Bone -> sensor id after the automatic binding.
inline std::map<int, std::uint8_t> automaticBinding() {
  return {{0, 1}, {1, kFloatingA}, {2, 0x05}, {4, kFloatingB}, {5, 6},
          {7, 8}, {8, 9},          {9, 10},   {10, 11},        {18, 19}};
}

inline void bindAutomatically(ts::ActorSolver& solver, ts::Actor* actor) {
  for (const auto& entry : automaticBinding()) solver.BindSensor(entry.first, entry.second, actor);
}

// The markers the candidate map shows, and those of them that carry a sensor.
inline std::vector<int> shownMarkers() { return {2, 4, 5, 7, 13}; }

}  // namespace sensormaptest
