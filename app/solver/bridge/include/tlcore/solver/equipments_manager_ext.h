// The solver layer's view of the equipments manager: one EquipmentExt per equipment that the
// manager reports, created on first sight and destroyed when the equipment is lost, and a
// listener told about both in terms of extensions.
//
//   comm::EquipmentsManager::GetInstance()->Initialize(0x12);
//   EquipmentsManagerExt::GetInstance()->Initialize(comm::EquipmentsManager::GetInstance());
//   EquipmentsManagerExt::GetInstance()->SetDelegate(&deviceList);
//   ...
//   EquipmentsManagerExt::GetInstance()->Release();   // at shutdown, before the manager's
//
// A recording about to open (running mode 2) ends every extension's actors first, so that the
// recording's actors take the avatar indices their file gives them; the next connect or start
// result creates them again.
//
// Threads: the GUI thread alone; the listener is called there.
#pragma once

#include <QVector>

#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/equipment_ext.h"

namespace tlcore {

class EquipmentsManagerExt {
 public:
  class IEquipmentsDelegate {
   public:
    virtual void OnNewEquipment(EquipmentExt* /*equipment*/) {}
    // The extension and its actors are destroyed right after this returns.
    virtual void OnEquipmentLost(EquipmentExt* /*equipment*/) {}
    virtual ~IEquipmentsDelegate() = default;
  };
  class Impl;

  // The process-wide holder; its Impl, if any, goes at process exit.
  static EquipmentsManagerExt* GetInstance();

  EquipmentsManagerExt() = default;
  ~EquipmentsManagerExt();
  EquipmentsManagerExt(const EquipmentsManagerExt&) = delete;
  EquipmentsManagerExt& operator=(const EquipmentsManagerExt&) = delete;

  // Creates the Impl and makes it the listener of `manager`'s equipments and of the core
  // solver's running mode; false when it cannot be created. The extensions work with the
  // process-wide solver objects.
  bool Initialize(comm::EquipmentsManager* manager);
  // The same over the given solver objects (not owned), which outlive the Impl.
  bool Initialize(comm::EquipmentsManager* manager, solver::CoreSolver* core,
                  solver::ActorSolver* solver, solver::ActorsManager* actors);
  // Appends the extension of each of the manager's equipments, in its order (null where one
  // cannot be made).
  void GetEquipments(QVector<EquipmentExt*>& equipments);
  // The extension of `equipment`, made on demand; null when it cannot be made or before
  // Initialize.
  EquipmentExt* GetEquipmentExt(comm::Equipment* equipment);
  IEquipmentsDelegate* GetDelegate() const;
  // Returns the previous listener.
  IEquipmentsDelegate* SetDelegate(IEquipmentsDelegate* delegate);
  // Destroys every extension and stops following the running mode; at shutdown, while the
  // equipments still exist.
  void Release();

 private:
  Impl* impl_ = nullptr;
};

}  // namespace tlcore
