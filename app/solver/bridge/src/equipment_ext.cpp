#include "tlcore/solver/equipment_ext.h"

#include <new>

#include "equipment_ext_impl.h"

namespace tlcore {

EquipmentExt::~EquipmentExt() { delete impl_; }

bool EquipmentExt::Create(comm::Equipment* equipment, const solver::SolverPeers& peers) {
  if (impl_ == nullptr)
    impl_ = new (std::nothrow) internal::EquipmentExtImpl(this, equipment, peers);
  if (impl_ == nullptr) return false;
  equipment->SetDelegate(impl_);
  return true;
}

void EquipmentExt::Destroy() {
  if (impl_ == nullptr) return;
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
