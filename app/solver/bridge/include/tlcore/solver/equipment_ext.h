// One equipment as the solver layer sees it: a handle over the bridge that gives the
// equipment's device its actors while it streams, routes its motion frames into the library, and
// passes every result of the equipment on to one result listener.
//
//   EquipmentExt* ext = ...;                   // from EquipmentsManagerExt
//   ext->SetDelegate(&session);                // results, with the extension, on the GUI thread
//   static_cast<DrivaraHelper*>(ext->GetEquipment()->GetHelper())->LtsConnect();
//   ext->GetDeviceActors();                    // once the connect result has arrived
//
// Threads: the GUI thread, except GetDeviceActors, which any thread may call.
#pragma once

#include <QVector>
#include <cstdint>

#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/require_result.h"

namespace tlcore {
namespace solver {
class ActorSolver;
class ActorsManager;
class CoreSolver;
}  // namespace solver

class DeviceActor;
namespace internal {
class EquipmentExtImpl;
}

// Told to the result listener in place of creating actors: a Tamber hub whose only sensor is its
// single-wire unit (id 161). Its require code is not set; it is known by its type alone.
class SingleWireResult : public comm::RequireResult {
 public:
  int Type() const override { return 7; }
};

class EquipmentExt {
 public:
  class IDelegate {
   public:
    // The result lives only during the call.
    virtual void OnRequireResult(const comm::RequireResult* result, EquipmentExt* equipment) = 0;
    virtual ~IDelegate() = default;
  };

  EquipmentExt() = default;
  ~EquipmentExt();
  EquipmentExt(const EquipmentExt&) = delete;
  EquipmentExt& operator=(const EquipmentExt&) = delete;

  // Makes the bridge of `equipment` and makes it the equipment's result listener; false when the
  // bridge cannot be made. Its actors are listed by the process-wide actors manager and solved
  // through the process-wide actor and core solvers.
  bool Create(comm::Equipment* equipment);
  // The same over the given solver objects (not owned), which outlive the bridge.
  bool Create(comm::Equipment* equipment, solver::CoreSolver* core, solver::ActorSolver* solver,
              solver::ActorsManager* actors);
  // Leaves the equipment's result listener, then destroys the actors.
  void Destroy();
  // A copy of the actor list.
  QVector<DeviceActor*> GetDeviceActors() const;
  // How many frame strings the bridge has pushed into the library so far.
  std::uint64_t GetPushCount() const;
  void DestroyActors();
  comm::Equipment* GetEquipment() const;
  IDelegate* GetDelegate() const;
  void SetDelegate(IDelegate* delegate);

  internal::EquipmentExtImpl* GetImpl() const { return impl_; }

 private:
  internal::EquipmentExtImpl* impl_ = nullptr;  // owned
};

}  // namespace tlcore
