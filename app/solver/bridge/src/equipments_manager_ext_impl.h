// The equipments manager's listener in the solver layer: it keeps one EquipmentExt per
// equipment, tells its own listener about arrivals and losses, and (as a listener of the core
// solver) ends the device actors before a recording opens.
//
// Threads: the GUI thread alone; no lock.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>

#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/equipments_manager_ext.h"

namespace tlcore {

class EquipmentsManagerExt::Impl : public QObject,
                                   public comm::EquipmentsManager::IEquipmentsDelegate,
                                   public solver::CoreSolver::IDelegate {
  Q_OBJECT

 public:
  // Every extension works with `core`, `solver` and `actors`.
  Impl(comm::EquipmentsManager* manager, solver::CoreSolver* core, solver::ActorSolver* solver,
       solver::ActorsManager* actors);
  ~Impl() override;

  // The extension of `equipment`, made on demand; null when it cannot be made.
  EquipmentExt* GetEquipmentExt(comm::Equipment* equipment);
  void GetEquipments(QVector<EquipmentExt*>& equipments);
  // Destroys every extension and leaves the core solver.
  void Release();

  void OnNewEquipment(comm::Equipment* equipment) override;
  void OnEquipmentLost(comm::Equipment* equipment) override;
  void OnRunningModeChanging(int newMode, int oldMode) override;

  EquipmentsManagerExt::IEquipmentsDelegate* delegate = nullptr;

 private:
  comm::EquipmentsManager* manager_;
  solver::CoreSolver* core_;
  solver::ActorSolver* solver_;
  solver::ActorsManager* actors_;
  bool followsCore_ = false;
  QMap<comm::Equipment*, EquipmentExt*> extensions_;
  QList<EquipmentExt*> extensionList_;  // the same, in creation order; owned
};

}  // namespace tlcore
