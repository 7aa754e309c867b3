/*
 * Answers for the device behind an actor by asking its bridge's equipment at each call. Nothing
 * about the equipment is cached here, so the bridge must outlive these calls.
 */
#include "tlcore/solver/device_actor.h"

#include "equipment_ext_impl.h"
#include "tlcore/solver/actors_manager.h"

namespace tlcore {

namespace {

// How many sensor ids the receiving rates cover for each family.
int receivingRateCount(int family) {
  switch (family) {
    case comm::kLegacyFamily:
    case comm::kDrivaraFamily:
      return 19;
    case comm::kTamberFamily:
      return 255;
    default:
      return 0;
  }
}

}  // namespace

DeviceActor::DeviceActor(internal::EquipmentExtImpl* owner, solver::CoreSolver* core,
                         solver::ActorSolver* solver, solver::ActorsManager* actors)
    : Actor(kDeviceActor), owner_(owner), core_(core), actors_(actors) {
  // Must be set before Initialize, because the binding routines fetch the solver from the actor.
  SetActorSolver(solver);
}

DeviceActor::~DeviceActor() = default;

EquipmentExt* DeviceActor::GetEquipmentExt() const { return owner_->GetOwner(); }

int DeviceActor::GetDeviceType() { return owner_->GetEquipment()->family; }

void DeviceActor::GetSensorReceivingStatus(float* rates) {
  const int count = receivingRateCount(GetDeviceType());
  // The caller's array needs room for count floats: 19 for a suit, 255 for a Tamber hub.
  if (count > 0) owner_->GetEquipment()->GetReceivingRates(rates, 1, count);
}

void DeviceActor::Initialize() {
  actors_->NotifySensorBinding(this, false);
  switch (GetDeviceType()) {
    case comm::kLegacyFamily:
      BindLegacySensors();
      break;
    case comm::kTamberFamily:
      BindTamberSensors();
      break;
    case comm::kDrivaraFamily:
      BindDrivaraSensors();
      break;
    default:
      break;
  }
  // Also reached for an unknown family, so a listener told false still gets its matching true.
  actors_->NotifySensorBinding(this, true);
}

}  // namespace tlcore
