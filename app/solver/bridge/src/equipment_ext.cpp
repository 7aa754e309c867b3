/*
 * Holds one bridge and passes calls on to it. Before Create has made the bridge, the getters
 * answer with an empty list, zero or null, and SetDelegate drops its argument, so set the listener
 * after Create.
 */
#include "tlcore/solver/equipment_ext.h"

#include <new>

#include "equipment_ext_impl.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"

namespace tlcore {

// Frees the bridge only. Destroy has to come first, since that is what takes the bridge off the
// equipment and removes its actors.
EquipmentExt::~EquipmentExt() { delete impl_; }

bool EquipmentExt::Create(comm::Equipment* equipment) {
  return Create(equipment, solver::CoreSolver::GetInstance(), solver::ActorSolver::GetInstance(),
                solver::ActorsManager::GetInstance());
}

bool EquipmentExt::Create(comm::Equipment* equipment, solver::CoreSolver* core,
                          solver::ActorSolver* solver, solver::ActorsManager* actors) {
  if (impl_ == nullptr)
    impl_ = new (std::nothrow) internal::EquipmentExtImpl(this, equipment, core, solver, actors);
  // The nothrow new gives null when memory runs out, which becomes a plain false here.
  if (impl_ == nullptr) return false;
  equipment->SetDelegate(impl_);
  return true;
}

void EquipmentExt::Destroy() {
  if (impl_ == nullptr) return;
  // Detached before the actors go, so that no later result can create them again. The bridge
  // itself stays, and the getters keep working.
  impl_->GetEquipment()->SetDelegate(nullptr);
  impl_->DestroyActors();
}

QVector<DeviceActor*> EquipmentExt::GetDeviceActors() const {
  return impl_ != nullptr ? impl_->GetDeviceActors() : QVector<DeviceActor*>();
}

std::uint64_t EquipmentExt::GetPushCount() const {
  return impl_ != nullptr ? impl_->GetPushCount() : 0;
}

void EquipmentExt::DestroyActors() {
  if (impl_ != nullptr) impl_->DestroyActors();
}

comm::Equipment* EquipmentExt::GetEquipment() const {
  return impl_ != nullptr ? impl_->GetEquipment() : nullptr;
}

EquipmentExt::IDelegate* EquipmentExt::GetDelegate() const {
  return impl_ != nullptr ? impl_->GetDelegate() : nullptr;
}

void EquipmentExt::SetDelegate(IDelegate* delegate) {
  if (impl_ != nullptr) impl_->SetDelegate(delegate);
}

}  // namespace tlcore
