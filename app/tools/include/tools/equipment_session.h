// Sessions over one equipment: AbstractEquipmentSession over the device layer's equipment, and
// AbstractEquipmentExtSession over the solver integration layer's view of it
// (tlcore::EquipmentExt). While one runs it borrows the equipment's result listener and the
// manager's equipments listener, and puts both back before it ends:
//
//   Begin:   save both listeners, install itself in their place, ask the Drivara helper
//   result:  the subclass decides: ignore, Finish (done) or Abort (an invalid-result text)
//   end:     put both listeners back, then emit; nothing of the session is touched afterwards
//
// While hooked the session is the only receiver of its equipment's results and of the manager's
// news: new equipments are dropped. A lost equipment is passed on to the listener the session
// replaced, which must learn of it before the equipment is destroyed; the loss of the session's own
// equipment first puts that listener back and then aborts the session with "Equipment lost".
//
// Threads: the GUI thread only.
#pragma once

#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlcore/solver/equipments_manager_ext.h"
#include "tools/abstract_session.h"

// How a session reaches an equipment, its manager and the listeners of both.
struct DeviceLayerSessionTraits {
  using EquipmentType = tlcore::comm::Equipment;
  using ManagerType = tlcore::comm::EquipmentsManager;
  using ResultListener = tlcore::comm::Equipment::IDelegate;
  using EquipmentsListener = tlcore::comm::EquipmentsManager::IEquipmentsDelegate;
  static ManagerType* processManager() { return ManagerType::GetInstance(); }
  static EquipmentsListener* listener(ManagerType* m) { return m->GetEquipmentsDelegate(); }
  static void setListener(ManagerType* m, EquipmentsListener* l) { m->SetEquipmentsDelegate(l); }
  static tlcore::comm::Equipment* device(EquipmentType* e) { return e; }
};

struct SolverLayerSessionTraits {
  using EquipmentType = tlcore::EquipmentExt;
  using ManagerType = tlcore::EquipmentsManagerExt;
  using ResultListener = tlcore::EquipmentExt::IDelegate;
  using EquipmentsListener = tlcore::EquipmentsManagerExt::IEquipmentsDelegate;
  static ManagerType* processManager() { return ManagerType::GetInstance(); }
  static EquipmentsListener* listener(ManagerType* m) { return m->GetDelegate(); }
  static void setListener(ManagerType* m, EquipmentsListener* l) { m->SetDelegate(l); }
  static tlcore::comm::Equipment* device(EquipmentType* e) { return e->GetEquipment(); }
};

template <class Traits>
class EquipmentSession : public AbstractSession,
                         public Traits::EquipmentsListener,
                         public Traits::ResultListener {
 public:
  using EquipmentType = typename Traits::EquipmentType;
  using ManagerType = typename Traits::ManagerType;

  // `manager` holds the equipment: the process-wide one when null.
  explicit EquipmentSession(EquipmentType* equipment, ManagerType* manager = nullptr);
  // A session deleted while it runs puts the listeners back first.
  ~EquipmentSession() override;

  // Only while running: logs the session's abort line, puts the listeners back and emits.
  void Abort(const QString& text) override;

  void OnNewEquipment(EquipmentType* equipment) override;
  void OnEquipmentLost(EquipmentType* equipment) override;
  void OnRequireResult(const tlcore::comm::RequireResult* result,
                       EquipmentType* equipment) override;

 protected:
  // Begin's first step. Installs the session in place of both listeners; then, when the equipment
  // has no Drivara helper to ask, aborts with "Equipment lost" and returns null.
  tlcore::comm::DrivaraHelper* Hook();
  // Puts the listeners back and emits SigSessionDone: the caller's last act.
  void Finish();
  EquipmentType* GetEquipment() const { return equipment_; }
  // From Begin until the session ended.
  bool IsRunning() const { return hooked_; }
  // The equipment's Drivara helper; null when it has none.
  tlcore::comm::DrivaraHelper* Helper() const;

  // A result of the equipment while the session runs.
  virtual void HandleResult(const tlcore::comm::RequireResult& result) = 0;
  virtual void LogAbort(const QString& text) const = 0;

 private:
  // Puts both listeners back; returns the equipments listener put back (null when not hooked).
  typename Traits::EquipmentsListener* Unhook();

  EquipmentType* equipment_;
  typename Traits::ResultListener* savedDelegate_ = nullptr;
  typename Traits::EquipmentsListener* savedEquipmentsDelegate_ = nullptr;
  ManagerType* manager_;
  bool hooked_ = false;  // from Begin until the end
};

extern template class EquipmentSession<DeviceLayerSessionTraits>;
extern template class EquipmentSession<SolverLayerSessionTraits>;

class AbstractEquipmentSession : public EquipmentSession<DeviceLayerSessionTraits> {
 public:
  using EquipmentSession::EquipmentSession;
};

class AbstractEquipmentExtSession : public EquipmentSession<SolverLayerSessionTraits> {
 public:
  using EquipmentSession::EquipmentSession;
};
