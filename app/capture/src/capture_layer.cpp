/*
 * Bundles the solver singletons and the equipment manager calls into one value that the capture
 * code works through. processWide fills it with the process-wide objects; isPresent asks it
 * whether an equipment still exists.
 */
#include "capture/capture_layer.h"

#include <algorithm>

#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/equipment_ext.h"

namespace capture {

CaptureLayer CaptureLayer::processWide() {
  CaptureLayer layer;
  layer.core = tlcore::solver::CoreSolver::GetInstance();
  layer.actorSolver = tlcore::solver::ActorSolver::GetInstance();
  layer.actors = tlcore::solver::ActorsManager::GetInstance();
  layer.equipments = [] {
    QVector<tlcore::EquipmentExt*> all;
    tlcore::EquipmentsManagerExt::GetInstance()->GetEquipments(all);
    // Null entries are dropped here, so callers may dereference each entry of the list.
    all.removeAll(nullptr);
    return all;
  };
  layer.setEquipmentsDelegate = [](tlcore::EquipmentsManagerExt::IEquipmentsDelegate* delegate) {
    tlcore::EquipmentsManagerExt::GetInstance()->SetDelegate(delegate);
  };
  layer.startExport = [] { return tlcore::comm::EquipmentsManager::StartExportRawData(); };
  layer.stopExport = [] { tlcore::comm::EquipmentsManager::StopExportRawData(); };
  return layer;
}

bool isPresent(const CaptureLayer& layer, const tlcore::EquipmentExt* equipment) {
  if (equipment == nullptr || !layer.equipments) return false;
  // Compares addresses without dereferencing equipment, so a pointer kept across a modal box can
  // be tested even after its equipment was destroyed.
  const QVector<tlcore::EquipmentExt*> all = layer.equipments();
  return std::find(all.begin(), all.end(), equipment) != all.end();
}

}  // namespace capture
