// A hub of the Tamber family, connected through the device bridge, with its device actor: the
// equipment and its helper are the bridge tests' stand-ins, the solver layer is the test's own
// over whatever library the test links.
#pragma once

#include <cstdint>
#include <vector>

#include "fake_equipment.h"
#include "fixtures/solver_layer.h"
#include "tlcore/solver/device_actor.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlcore/solver/join_sensor_map.h"

namespace sensormaptest {

class HubRig {
 public:
  // The hub carries these sensors; the bridge binds them by the given hub map as it connects.
  HubRig(const std::vector<std::uint8_t>& sensorIds, const tlcore::solver::JoinSensorMap& hubMap)
      : equipment(tlcore::comm::kTamberFamily, sensorIds, 1, 100) {
    layer.core.SetTamberJoinSensorMap(hubMap);
    for (std::uint8_t id : sensorIds) {
      SensorInfo info;
      info.sensorId = id;
      equipment.tamber.sensors.push_back(info);
    }
    ext.Create(&equipment, &layer.core, &layer.actorSolver, &layer.actors);
    constexpr std::uint32_t kConnect = 1;
    equipment.Report(kConnect, 0);
    actor = ext.GetDeviceActors().value(0, nullptr);
  }
  ~HubRig() { ext.Destroy(); }
  HubRig(const HubRig&) = delete;
  HubRig& operator=(const HubRig&) = delete;

  appsolvertest::SolverLayer<> layer;
  bridgetest::FakeEquipment equipment;
  tlcore::EquipmentExt ext;
  tlcore::DeviceActor* actor = nullptr;  // owned by the actors manager
};

}  // namespace sensormaptest
