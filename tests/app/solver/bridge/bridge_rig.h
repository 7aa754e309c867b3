// The solver layer over the real library with the join maps the bridge binds by, a holder of
// extensions over it, and the library's raw-sensor reports counted by sensor id.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "CkLib.h"
#include "fake_equipment.h"
#include "recordings/recording_rig.h"
#include "tlcore/solver/device_actor.h"
#include "tlcore/solver/equipments_manager_ext.h"

namespace bridgetest {

namespace ts = tlcore::solver;

// Counts the library's raw-sensor reports per sensor id: a frame is reported only when the
// avatar it was pushed to binds its sensor.
class RawReports {
 public:
  RawReports() { CkRegisterRawSensorDataCallback(this, &RawReports::Collect); }
  ~RawReports() { CkRegisterRawSensorDataCallback(nullptr, nullptr); }
  int Count(int sensorId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counts_.find(sensorId);
    return found == counts_.end() ? 0 : found->second;
  }
  int Total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int total = 0;
    for (const auto& entry : counts_) total += entry.second;
    return total;
  }
  struct Sample {
    float quaternion[4];
    float acceleration[3];
    float gyro[3];
  };
  Sample Last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }

 private:
  static void Collect(void* user, int sensorId, const float q[4], const float acc[3],
                      const float gyro[3]) {
    auto* self = static_cast<RawReports*>(user);
    std::lock_guard<std::mutex> lock(self->mutex_);
    ++self->counts_[sensorId];
    self->last_ =
        Sample{{q[0], q[1], q[2], q[3]}, {acc[0], acc[1], acc[2]}, {gyro[0], gyro[1], gyro[2]}};
  }

  mutable std::mutex mutex_;  // guards the two below; reports come on the pushing thread
  std::map<int, int> counts_;
  Sample last_{};
};

// The legacy map of the shipped suits (bones 0 to 15 carry 1 to 16, Spine2 17) and a small hub
// map with a prop.
inline ts::JoinSensorMap LegacyMap() {
  ts::JoinSensorMap::BoneToSensor table;
  for (int bone = 0; bone <= 15; ++bone) table[bone] = static_cast<std::uint8_t>(bone + 1);
  table[18] = 17;
  return ts::JoinSensorMap(table);
}
inline ts::JoinSensorMap TamberMap() {
  return ts::JoinSensorMap(ts::JoinSensorMap::BoneToSensor{{0, 1}, {1, 2}, {2, 3}, {160, 161}});
}

class BridgeRig {
 public:
  // The holder follows `manager`'s equipments when one is given.
  explicit BridgeRig(tlcore::comm::EquipmentsManager* manager = nullptr) {
    rig.layer.core.SetLegacyJoinSensorMap(LegacyMap());
    rig.layer.core.SetTamberJoinSensorMap(TamberMap());
    holder.Initialize(manager, &rig.layer.core, &rig.layer.actorSolver, &rig.layer.actors);
  }
  ~BridgeRig() {
    holder.Release();
    rig.layer.actors.RemoveAllActors();
  }

  tlcore::EquipmentExt* Ext(tlcore::comm::Equipment& equipment) {
    return holder.GetEquipmentExt(&equipment);
  }
  ts::ActorsManager& Actors() { return rig.layer.actors; }
  ts::ActorSolver& Solver() { return rig.layer.actorSolver; }
  ts::CoreSolver& Core() { return rig.layer.core; }

  appsolvertest::RecordingRig rig;
  tlcore::EquipmentsManagerExt holder;
};

}  // namespace bridgetest
