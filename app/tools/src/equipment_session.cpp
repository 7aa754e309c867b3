/*
 * Gives a session its link to the device for as long as it runs. Hook, called from Begin, saves
 * the listeners of the equipment and the manager and installs the session in their place; Finish,
 * Abort and a loss put them back before signalling the end. hooked_ marks that span, so late
 * results and repeated aborts have no effect. The traits let the same code serve two equipment
 * layers.
 */
#include "tools/equipment_session.h"

template <class Traits>
EquipmentSession<Traits>::EquipmentSession(EquipmentType* equipment, ManagerType* manager)
    : equipment_(equipment), manager_(manager ? manager : Traits::processManager()) {}

template <class Traits>
EquipmentSession<Traits>::~EquipmentSession() {
  // A session deleted while running gives the listeners back, without a signal, so that none
  // points at a dead object.
  Unhook();
}

template <class Traits>
tlcore::comm::DrivaraHelper* EquipmentSession<Traits>::Hook() {
  savedDelegate_ = equipment_ ? equipment_->GetDelegate() : nullptr;
  savedEquipmentsDelegate_ = manager_ ? Traits::listener(manager_) : nullptr;
  if (equipment_) equipment_->SetDelegate(this);
  if (manager_) Traits::setListener(manager_, this);
  // Set before the helper is checked, because Abort returns at once on a session that is not
  // hooked and would neither restore the listeners nor signal.
  hooked_ = true;
  tlcore::comm::DrivaraHelper* helper = Helper();
  if (!helper) Abort(AbstractSession::tr("Equipment lost"));
  return helper;
}

template <class Traits>
tlcore::comm::DrivaraHelper* EquipmentSession<Traits>::Helper() const {
  tlcore::comm::Equipment* device = equipment_ ? Traits::device(equipment_) : nullptr;
  // Null for a missing equipment or device as well as for a helper of another class, so callers
  // have one case to test.
  return device ? dynamic_cast<tlcore::comm::DrivaraHelper*>(device->GetHelper()) : nullptr;
}

template <class Traits>
typename Traits::EquipmentsListener* EquipmentSession<Traits>::Unhook() {
  if (!hooked_) return nullptr;
  hooked_ = false;
  if (equipment_) equipment_->SetDelegate(savedDelegate_);
  if (manager_) Traits::setListener(manager_, savedEquipmentsDelegate_);
  // Copied before the member is cleared, for OnEquipmentLost to notify.
  typename Traits::EquipmentsListener* restored = savedEquipmentsDelegate_;
  savedDelegate_ = nullptr;
  savedEquipmentsDelegate_ = nullptr;
  return restored;
}

template <class Traits>
void EquipmentSession<Traits>::Finish() {
  // Unhooked before the signal, since a receiver may begin the next session from it. That
  // session's Hook would otherwise save this one as the listener to restore.
  Unhook();
  emit SigSessionDone();
}

template <class Traits>
void EquipmentSession<Traits>::Abort(const QString& text) {
  if (!hooked_) return;
  LogAbort(text);
  Unhook();
  emit SigSessionAbort(text);
}

template <class Traits>
void EquipmentSession<Traits>::OnNewEquipment(EquipmentType* /*equipment*/) {}

template <class Traits>
void EquipmentSession<Traits>::OnEquipmentLost(EquipmentType* equipment) {
  if (!hooked_) return;
  if (equipment != equipment_) {
    // The loss of another equipment does not end the session, but the replaced listener must still
    // hear of it.
    if (savedEquipmentsDelegate_) savedEquipmentsDelegate_->OnEquipmentLost(equipment);
    return;
  }
  const QString text = AbstractSession::tr("Equipment lost");
  LogAbort(text);
  // The listener put back hears of the loss before the abort: its holder may go with the abort.
  if (typename Traits::EquipmentsListener* restored = Unhook())
    restored->OnEquipmentLost(equipment);
  emit SigSessionAbort(text);
}

template <class Traits>
void EquipmentSession<Traits>::OnRequireResult(const tlcore::comm::RequireResult* result,
                                               EquipmentType* /*equipment*/) {
  if (hooked_ && result) HandleResult(*result);
}

// Emits the bodies for both layers; they are defined in this source and not in the header.
template class EquipmentSession<DeviceLayerSessionTraits>;
template class EquipmentSession<SolverLayerSessionTraits>;
