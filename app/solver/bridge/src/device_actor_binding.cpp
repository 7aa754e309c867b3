// Binding a device's sensor ids to an actor's bones, one way per device family. Each binding
// starts from a clean slate, collects the bones it binds in order and ends by setting the
// combination mode those bones form.
#include <list>
#include <vector>

#include "equipment_ext_impl.h"
#include "kmcp/records.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/device_actor.h"

namespace tlcore {

namespace {

using solver::CoreSolver;
using solver::JoinSensorMap;

constexpr std::int32_t kSensorsPerActor = 17;
constexpr int kFirstPropBone = 160;
constexpr int kLastPropBone = 164;
// Tamber sensors before this application version have a 16 g accelerometer.
constexpr kmcp::tamber::FirmwareVersionParts kFirst8gVersion{{1, 0, 0, 36}};

// The family's join map, its sensor-to-bone direction filled from the other when empty.
JoinSensorMap::SensorToBone sensorToBoneOf(CoreSolver* core, int family) {
  JoinSensorMap* map = core->GetJoinSensorMap(family);
  if (map == nullptr) return {};
  if (map->GetSensorToBone().empty()) map->UpdateSensorToBone();
  return map->GetSensorToBone();
}

}  // namespace

void DeviceActor::SetCombinationModeOf(const std::vector<int>& bones) {
  GetActorSolver()->SetSensorCombinationMode(CoreSolver::DetectSensorCombinationMode(bones), this);
}

void DeviceActor::BindLegacySensors() {
  solver::ActorSolver* solver = GetActorSolver();
  comm::Equipment* equipment = owner_->GetEquipment();
  solver->ClearSensorBinding(this);
  const JoinSensorMap::SensorToBone table = sensorToBoneOf(core_, 0);
  const std::vector<std::uint8_t> ids = equipment->GetSensorIds();
  std::vector<int> bones;
  if (equipment->GetActorCount() == 1) {
    firstSensorId_ = 0;
    sensorCount_ = 0;
    for (std::uint8_t id : ids) {
      const auto entry = table.find(id);
      if (entry == table.end()) continue;
      solver->BindSensor(entry->second, id, this);
      bones.push_back(entry->second);
    }
  } else {
    // Each actor of a multi-actor suit owns a block of 17 ids by its avatar index, and the map
    // speaks of the ids of the first block.
    firstSensorId_ = GetAvatarIndex() * kSensorsPerActor + 1;
    sensorCount_ = kSensorsPerActor;
    for (std::uint8_t id : ids) {
      if (!HoldsSensorId(id)) continue;
      const auto entry = table.find(static_cast<std::uint8_t>(id - firstSensorId_ + 1));
      if (entry == table.end()) continue;
      solver->BindSensor(entry->second, id, this);
      bones.push_back(entry->second);
    }
  }
  SetCombinationModeOf(bones);
}

void DeviceActor::BindTamberSensors() {
  solver::ActorSolver* solver = GetActorSolver();
  solver->ClearSensorBinding(this);
  JoinSensorMap::SensorToBone table = sensorToBoneOf(core_, 1);

  std::list<::SensorInfo> sensors;  // the helper's copies
  if (auto* helper = dynamic_cast<comm::TamberHelper*>(owner_->GetEquipment()->GetHelper())) {
    sensors = helper->GetSensors();
  }
  CoreSolver::SensorIds ids;
  for (const ::SensorInfo& info : sensors) ids.push_back(info.sensorId);
  candidate_ = CoreSolver::ComputeTamberJoinMap(ids, table) != 0;

  std::vector<int> bones;
  for (const ::SensorInfo& info : sensors) {
    const auto entry = table.find(info.sensorId);
    if (entry == table.end()) continue;
    const int bone = entry->second;
    if (bone >= kFirstPropBone && bone <= kLastPropBone) {
      solver->BindPropSensor(bone, info.sensorId, this);
    } else {
      solver->BindSensor(bone, info.sensorId, this);
    }
    bones.push_back(bone);

    int wanted = solver->GetDefaultAcceleratorRange();
    if (info.flags & ::SensorInfo::kVersionReceived) {
      wanted = kmcp::tamber::CompareFirmwareVersion(info.version.application, kFirst8gVersion) < 0
                   ? 16
                   : 8;
    }
    if (solver->GetSensorAcceleratorType(bone, this) != wanted) {
      solver->SetSensorAcceleratorType(bone, wanted, this);
    }
  }
  hasFingerSensors_ = CoreSolver::HasFingerBone(bones);
  SetCombinationModeOf(bones);
}

void DeviceActor::BindDrivaraSensors() {
  solver::ActorSolver* solver = GetActorSolver();
  solver->ClearSensorBinding(this);
  JoinSensorMap::SensorToBone table = sensorToBoneOf(core_, 0);
  const std::vector<std::uint8_t> ids = owner_->GetEquipment()->GetSensorIds();
  candidate_ = CoreSolver::ComputeDrivaraJoinMap(ids, table) != 0;

  std::vector<int> bones;
  for (std::uint8_t id : ids) {
    const auto entry = table.find(id);
    if (entry == table.end()) continue;
    solver->BindSensor(entry->second, id, this);
    solver->SetSensorAcceleratorType(entry->second, 16, this);
    bones.push_back(entry->second);
  }
  SetCombinationModeOf(bones);
}

}  // namespace tlcore
