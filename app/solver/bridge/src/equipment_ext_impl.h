// The bridge of one equipment. As the equipment's result listener (GUI thread) it creates,
// rebinds and destroys the device's actors when the device starts and stops streaming; as its
// frame listener (the helper's I/O thread) it routes every motion frame to an actor and pushes
// it into the library.
//
// Locks, in the order a live frame takes them: the equipment's frame-listener lock, then
// actorsMutex_ (held over the whole push), then the actor solver's solver mutex inside PushData,
// then the library's own. Nothing here takes actorsMutex_ while holding the solver mutex, and the
// GUI thread never holds actorsMutex_ across an actors-manager call, whose listeners may read
// any bridge's actors.
#pragma once

#include <QVector>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/device_actor.h"
#include "tlcore/solver/equipment_ext.h"

namespace tlcore {
namespace internal {

class EquipmentExtImpl : public comm::Equipment::IDelegate, public comm::Equipment::IAsyncDelegate {
 public:
  // The require codes the bridge acts on.
  enum Require : std::uint32_t {
    kConnect = 1,
    kStopTransmission = 3,
    kSleep = 15,
    kPowerOff = 16,
    kStartStream = 45,  // start of transmission (Drivara), start of calculation (legacy)
  };
  static constexpr std::uint8_t kSingleWireSensorId = 161;

  // The device's actors are listed by `actors` and solved through `solver` and `core`.
  EquipmentExtImpl(EquipmentExt* owner, comm::Equipment* equipment, solver::CoreSolver* core,
                   solver::ActorSolver* solver, solver::ActorsManager* actors);
  ~EquipmentExtImpl() override;

  // GUI thread.
  void OnRequireResult(const comm::RequireResult* result, comm::Equipment* equipment) override;
  // The helper's I/O thread.
  void OnFrame(const std::uint8_t* data, int length) override;

  // GUI thread.
  void CreateActors();
  void RebindActors();
  void DestroyActors();
  DeviceActor* NewDeviceActor();
  // Any thread.
  QVector<DeviceActor*> GetDeviceActors() const;
  std::uint64_t GetPushCount() const { return pushes_.load(std::memory_order_relaxed); }

  EquipmentExt* GetOwner() const { return owner_; }
  comm::Equipment* GetEquipment() const { return equipment_; }
  EquipmentExt::IDelegate* GetDelegate() const { return delegate_; }
  void SetDelegate(EquipmentExt::IDelegate* delegate) { delegate_ = delegate; }

 private:
  void HandleResult(const comm::RequireResult& result);
  void CreateOrRebindActors();
  // A Tamber hub whose only sensor is the single-wire unit: its transmission is stopped and the
  // listener hears a SingleWireResult. True when that was the case.
  bool StopSingleWireHub();
  void ApplyDataFrequency();
  void Forward(const comm::RequireResult& result);

  EquipmentExt* owner_;
  comm::Equipment* equipment_;
  solver::CoreSolver* core_;
  solver::ActorSolver* solver_;
  solver::ActorsManager* actorsManager_;
  solver::ActorSolver* actorSolver_ = nullptr;   // set while frames flow; guarded by actorsMutex_
  QVector<DeviceActor*> actors_;                 // guarded by actorsMutex_; owned by the manager
  EquipmentExt::IDelegate* delegate_ = nullptr;  // GUI thread
  // Taken on the GUI thread while actors change and on the equipment's I/O thread for each
  // frame; under the equipment's frame-listener lock, never under the solver's mutex.
  mutable std::mutex actorsMutex_;
  std::atomic<std::uint64_t> pushes_{0};  // pushes made, for progress reports
};

}  // namespace internal
}  // namespace tlcore
