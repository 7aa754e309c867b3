/*
 * Turns an equipment's results into the lifetime of its actors, and its frames into pushes to the
 * solver. A type 1 result first runs through the rules of the equipment's family and is forwarded
 * afterwards, so a listener told of a successful start can already ask for the actors. Creation
 * fills the list and sets the solver before frames are let in, while destruction shuts frames out
 * first. The frame thread and the GUI thread meet at actorsMutex_.
 */
#include "equipment_ext_impl.h"

#include <list>
#include <utility>

#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"

namespace tlcore {
namespace internal {

EquipmentExtImpl::EquipmentExtImpl(EquipmentExt* owner, comm::Equipment* equipment,
                                   solver::CoreSolver* core, solver::ActorSolver* solver,
                                   solver::ActorsManager* actors)
    : owner_(owner), equipment_(equipment), core_(core), solver_(solver), actorsManager_(actors) {}

EquipmentExtImpl::~EquipmentExtImpl() = default;

void EquipmentExtImpl::OnFrame(const std::uint8_t* data, int length) {
  std::lock_guard<std::mutex> lock(actorsMutex_);
  // The solver is null until creation has finished and again once destruction begins. The length
  // test protects the read of data[3] below.
  if (actorSolver_ == nullptr || actors_.isEmpty() || length < 4) return;
  DeviceActor* target = nullptr;
  if (actors_.size() == 1) {
    target = actors_.front();
  } else {
    // With several actors the id picks the block: avatar index 1 holds ids 18 to 34, so id 20 goes
    // to that actor. An id in no block drops the frame.
    const std::int32_t sensorId = data[3];
    for (DeviceActor* actor : actors_) {
      if (actor->HoldsSensorId(sensorId)) {
        target = actor;
        break;
      }
    }
  }
  if (target == nullptr) return;
  // Still under the lock, so the target cannot be taken off the list and removed during the push.
  actorSolver_->PushData(data, length, target);
  // Relaxed order is enough, as the counter guards no other data.
  pushes_.fetch_add(1, std::memory_order_relaxed);
}

void EquipmentExtImpl::OnRequireResult(const comm::RequireResult* result,
                                       comm::Equipment* /*equipment*/) {
  if (result == nullptr) return;
  if (result->Type() == 1) HandleResult(*result);
  Forward(*result);
}

void EquipmentExtImpl::HandleResult(const comm::RequireResult& result) {
  // Only the creating branches test this. Stop, sleep and power-off results end the actors even
  // when the request failed.
  const bool success = result.result == 0;
  switch (equipment_->family) {
    case comm::kLegacyFamily:
      if (result.require == kSleep || result.require == kPowerOff) {
        DestroyActors();
      } else if (result.require == kStartStream && success) {
        CreateOrRebindActors();
      }
      break;
    case comm::kTamberFamily:
      if (result.require == kConnect && success) {
        if (!StopSingleWireHub()) CreateOrRebindActors();
      } else if (result.require == kStopTransmission) {
        DestroyActors();
      }
      break;
    case comm::kDrivaraFamily:
      // Only a connect or start that succeeded gives the device actors: a failed connect must
      // not create actors for a device that does not stream, nor close a recording under way.
      if ((result.require == kConnect || result.require == kStartStream) && success) {
        CreateOrRebindActors();
      } else if (result.require == kStopTransmission || result.require == kSleep ||
                 result.require == kPowerOff) {
        DestroyActors();
      }
      break;
    default:
      break;
  }
}

void EquipmentExtImpl::CreateOrRebindActors() {
  bool empty = false;
  {
    // Released before the branch below, because both paths lock the same non-recursive mutex
    // themselves.
    std::lock_guard<std::mutex> lock(actorsMutex_);
    empty = actors_.isEmpty();
  }
  if (empty) {
    CreateActors();
  } else {
    RebindActors();
  }
}

bool EquipmentExtImpl::StopSingleWireHub() {
  auto* helper = dynamic_cast<comm::TamberHelper*>(equipment_->GetHelper());
  if (helper == nullptr) return false;
  const std::list<::SensorInfo> sensors = helper->GetSensors();
  if (sensors.size() != 1 || sensors.front().sensorId != kSingleWireSensorId) {
    return false;
  }
  helper->StopTransmission();
  // Sent from within the handling of the connect result, so the listener hears this one first and
  // the connect result after it.
  Forward(SingleWireResult());
  return true;
}

void EquipmentExtImpl::Forward(const comm::RequireResult& result) {
  if (delegate_ != nullptr) delegate_->OnRequireResult(&result, owner_);
}

void EquipmentExtImpl::ApplyDataFrequency() {
  const int hz = equipment_->GetDataFrequency();
  // Covers every actor in the manager's list, not just this bridge's, and runs after new actors
  // have been added so that they are included.
  for (int i = 0; i < actorsManager_->GetActorCount(); ++i) {
    solver_->SetDataAcquisitionFrequency(hz, actorsManager_->GetActor(i));
  }
}

void EquipmentExtImpl::CreateActors() {
  core_->SetRunningMode(solver::CoreSolver::kLive, true);
  core_->SetSensorSuitType(equipment_->family);
  const int count = equipment_->GetActorCount();
  for (int i = 0; i < count; ++i) {
    // The manager owns the actor from here on, and destroys it when the library refuses it.
    auto* added = static_cast<DeviceActor*>(actorsManager_->AddActor(NewDeviceActor(), true));
    // A refused actor is skipped. If all are refused the list stays empty, and the next successful
    // start tries creation again.
    if (added == nullptr) continue;
    std::lock_guard<std::mutex> lock(actorsMutex_);
    actors_.push_back(added);
  }
  ApplyDataFrequency();
  {
    std::lock_guard<std::mutex> lock(actorsMutex_);
    actorSolver_ = solver_;
  }
  // Attached last, so that the first frame finds both the list and the solver in place.
  equipment_->SetAsyncDelegate(this);
}

void EquipmentExtImpl::RebindActors() {
  // No frame is routed while the bindings change.
  equipment_->SetAsyncDelegate(nullptr);
  // Works on a copy so that the mutex is free during Initialize, whose binding notices may reach
  // listeners that ask for the actors and would otherwise deadlock.
  const QVector<DeviceActor*> actors = GetDeviceActors();
  for (DeviceActor* actor : actors) actor->Initialize();
  ApplyDataFrequency();
  equipment_->SetAsyncDelegate(this);
}

void EquipmentExtImpl::DestroyActors() {
  // Once the frame listener is detached no push is under way, nor will one start.
  equipment_->SetAsyncDelegate(nullptr);
  QVector<DeviceActor*> taken;
  {
    std::lock_guard<std::mutex> lock(actorsMutex_);
    // Emptied under the lock but removed outside it, so a listener told of a removal sees no dying
    // actor in this list. A second call finds nothing to remove.
    taken.swap(actors_);
    actorSolver_ = nullptr;
  }
  for (DeviceActor* actor : taken) actorsManager_->RemoveActor(actor, true);
}

DeviceActor* EquipmentExtImpl::NewDeviceActor() {
  return new DeviceActor(this, core_, solver_, actorsManager_);
}

QVector<DeviceActor*> EquipmentExtImpl::GetDeviceActors() const {
  std::lock_guard<std::mutex> lock(actorsMutex_);
  // The copy holds plain pointers, which stay valid only until the manager removes the actors.
  return actors_;
}

}  // namespace internal
}  // namespace tlcore
