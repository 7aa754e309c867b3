/*
 * Keeps one lazily made extension object per piece of equipment and hands it to callers and to a
 * single listener. Arrivals, losses and direct queries all go through the same lookup, which
 * creates, caches and returns the extension. The public class forwards to an inner object that
 * exists only after a successful Initialize; until then queries give null or leave the output
 * untouched. Release destroys the extensions but keeps the inner object.
 */
#include "equipments_manager_ext_impl.h"

#include <memory>
#include <new>
#include <vector>

#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"

namespace tlcore {

EquipmentsManagerExt::Impl::Impl(comm::EquipmentsManager* manager, solver::CoreSolver* core,
                                 solver::ActorSolver* solver, solver::ActorsManager* actors)
    : manager_(manager), core_(core), solver_(solver), actors_(actors) {
  core_->AddDelegate(this);
  followsCore_ = true;
}

// At process exit the other singletons may be gone: only what this object owns.
EquipmentsManagerExt::Impl::~Impl() {
  qDeleteAll(extensionList_);
  extensionList_.clear();
  extensions_.clear();
}

EquipmentExt* EquipmentsManagerExt::Impl::GetEquipmentExt(comm::Equipment* equipment) {
  if (equipment == nullptr) return nullptr;
  const auto found = extensions_.constFind(equipment);
  if (found != extensions_.constEnd()) return found.value();
  // The unique_ptr holds the extension until Create succeeds. On failure it is deleted and nothing
  // is cached, so the next lookup for the same equipment tries again.
  std::unique_ptr<EquipmentExt> extension(new (std::nothrow) EquipmentExt);
  if (extension == nullptr || !extension->Create(equipment, core_, solver_, actors_))
    return nullptr;
  extensionList_.append(extension.get());
  extensions_.insert(equipment, extension.get());
  return extension.release();
}

void EquipmentsManagerExt::Impl::GetEquipments(QVector<EquipmentExt*>& equipments) {
  if (manager_ == nullptr) return;
  std::vector<comm::Equipment*> listed;
  manager_->GetEquipments(listed);
  // Appends without clearing the caller's vector; an equipment whose extension cannot be made adds
  // a null entry.
  for (comm::Equipment* equipment : listed) equipments.append(GetEquipmentExt(equipment));
}

void EquipmentsManagerExt::Impl::Release() {
  // The flag makes a second Release skip the removal; with both containers already empty, the rest
  // then does nothing.
  if (followsCore_) core_->RemoveDelegate(this);
  followsCore_ = false;
  for (EquipmentExt* extension : extensionList_) extension->Destroy();
  qDeleteAll(extensionList_);
  extensionList_.clear();
  extensions_.clear();
}

void EquipmentsManagerExt::Impl::OnNewEquipment(comm::Equipment* equipment) {
  // With no listener set, no extension is made here; the first later lookup makes it.
  if (delegate != nullptr) delegate->OnNewEquipment(GetEquipmentExt(equipment));
}

void EquipmentsManagerExt::Impl::OnEquipmentLost(comm::Equipment* equipment) {
  // The listener hears of the loss before Destroy, so the extension is still intact during the
  // call. The lookup may create one here if none was cached, and may yield null.
  EquipmentExt* extension = GetEquipmentExt(equipment);
  if (delegate != nullptr) delegate->OnEquipmentLost(extension);
  // The listener may have released every extension meanwhile.
  if (extension == nullptr || extensions_.value(equipment) != extension) return;
  extensionList_.removeOne(extension);
  extension->Destroy();
  extensions_.remove(equipment);
  delete extension;
}

void EquipmentsManagerExt::Impl::OnRunningModeChanging(int newMode, int /*oldMode*/) {
  // The recording's actors take the avatar indices of its file: no device actor may stay in
  // front of them.
  if (newMode != solver::CoreSolver::kRecording) return;
  // Only the actors end; the extensions stay cached for their equipment.
  for (EquipmentExt* extension : extensionList_) extension->DestroyActors();
}

EquipmentsManagerExt* EquipmentsManagerExt::GetInstance() {
  static EquipmentsManagerExt instance;
  return &instance;
}

EquipmentsManagerExt::~EquipmentsManagerExt() { delete impl_; }

bool EquipmentsManagerExt::Initialize(comm::EquipmentsManager* manager) {
  return Initialize(manager, solver::CoreSolver::GetInstance(), solver::ActorSolver::GetInstance(),
                    solver::ActorsManager::GetInstance());
}

bool EquipmentsManagerExt::Initialize(comm::EquipmentsManager* manager, solver::CoreSolver* core,
                                      solver::ActorSolver* solver, solver::ActorsManager* actors) {
  // A repeated call reuses the existing object, so core, solver and actors count only the first
  // time.
  if (impl_ == nullptr) impl_ = new (std::nothrow) Impl(manager, core, solver, actors);
  if (impl_ == nullptr) return false;
  if (manager != nullptr) manager->SetEquipmentsDelegate(impl_);
  return true;
}

void EquipmentsManagerExt::GetEquipments(QVector<EquipmentExt*>& equipments) {
  if (impl_ != nullptr) impl_->GetEquipments(equipments);
}

EquipmentExt* EquipmentsManagerExt::GetEquipmentExt(comm::Equipment* equipment) {
  return impl_ != nullptr ? impl_->GetEquipmentExt(equipment) : nullptr;
}

EquipmentsManagerExt::IEquipmentsDelegate* EquipmentsManagerExt::GetDelegate() const {
  return impl_ != nullptr ? impl_->delegate : nullptr;
}

EquipmentsManagerExt::IEquipmentsDelegate* EquipmentsManagerExt::SetDelegate(
    IEquipmentsDelegate* delegate) {
  // Before Initialize the listener is not stored, so it must be set afterwards.
  if (impl_ == nullptr) return nullptr;
  IEquipmentsDelegate* previous = impl_->delegate;
  impl_->delegate = delegate;
  return previous;
}

void EquipmentsManagerExt::Release() {
  if (impl_ != nullptr) impl_->Release();
}

}  // namespace tlcore
