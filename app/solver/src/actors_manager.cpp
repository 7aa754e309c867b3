/*
 * Keeps the application's view of its actors: ids, selection, the current actor, and the delegates
 * told about changes. The base class owns the actor objects and their avatars, while ids_,
 * selection_ and current_ hold plain pointers that must be cleared before an actor is destroyed.
 * Changes to the set of actors are made under the solver's mutex, and delegates are called outside
 * it so that they can use the solver. Initialize connects the manager to the controller, the core
 * and the solver, and Uninitialize takes it off the first two.
 */
#include "tlcore/solver/actors_manager.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <random>

#include "actors_manager_impl.h"
#include "list_removal.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller.h"
#include "tlcore/solver/stageplay_factor.h"

namespace tlcore {
namespace solver {

ActorsManager* ActorsManager::GetInstance() {
  static ActorsManager instance(ActorSolver::GetInstance(), CoreSolver::GetInstance(),
                                PlayController::GetInstance());
  return &instance;
}

ActorsManager::ActorsManager(ActorSolver* solver, CoreSolver* core, PlayController* controller)
    : solver_(solver), core_(core), controller_(controller) {}

// At process exit the other singletons may be gone already: no unregistering here, only the
// objects this manager owns.
ActorsManager::~ActorsManager() {
  impl_.reset();
  selection_.clear();
  ids_.clear();
  current_.store(nullptr);
  // Destroys the objects only; unlike RemoveAllActors, it makes no call to remove avatars from the
  // library.
  DeleteActors();
}

void ActorsManager::Initialize() {
  // impl_ doubles as the mark that the manager is connected, so a repeated call does not register
  // twice.
  if (impl_ != nullptr) return;
  impl_ = std::make_unique<Impl>(this);
  controller_->AddDelegate(impl_.get());
  core_->AddDelegate(impl_.get());
  solver_->Initialize(this);
}

void ActorsManager::Uninitialize() {
  if (impl_ == nullptr) return;
  // Both registrations have to go before impl_ is destroyed, or the controller and the core would
  // keep a pointer to a dead object.
  controller_->RemoveDelegate(impl_.get());
  core_->RemoveDelegate(impl_.get());
  impl_.reset();
}

// By index: a delegate that unregisters during the call costs a skipped neighbour at worst.
template <typename Call>
void ActorsManager::Notify(Call call) {
  for (std::size_t i = 0; i < delegates_.size(); ++i) call(delegates_[i]);
}

// Does nothing while there is no factor. A suspension has to be matched by a resume on each way
// out, as AddActor does on its failure path too.
void ActorsManager::SuspendPlayerFactory(bool suspend) {
  internal::StageplayFactor* factor = core_->GetStageplayFactor();
  if (factor == nullptr) return;
  if (suspend) {
    factor->Suspend();
  } else {
    factor->Resume();
  }
}

// Takes ownership of the actor; after a null result the pointer must not be used any more. The
// notify flag covers only OnActorAdded: the change of current actor is announced in either case.
Actor* ActorsManager::AddActor(Actor* actor, bool notify) {
  if (actor == nullptr) return nullptr;
  SuspendPlayerFactory(true);
  BaseActor* added = nullptr;
  {
    // The lock ends with this block. The steps below run delegates and solver calls, which would
    // deadlock if they needed this mutex while it was held.
    std::lock_guard<std::mutex> lock(solver_->SolverMutex());
    added = ActorsManagerBase::AddActor(actor);
  }
  if (added == nullptr) {
    // The library refused the avatar and the actor object is gone: nothing to tell anyone.
    SuspendPlayerFactory(false);
    return nullptr;
  }
  // Solver and id are in place before Initialize and the delegates run, so both can rely on them.
  actor->SetActorSolver(solver_);
  AssignActorId(actor);
  actor->Initialize();
  if (notify) Notify([&](IDelegate* d) { d->OnActorAdded(actor, this); });
  SetCurrentActor(actor, true);
  SuspendPlayerFactory(false);
  solver_->RefreshBoneDimensions(actor);
  return actor;
}

void ActorsManager::RemoveActor(Actor* actor, bool notify) {
  // The pointer is only compared with the listed ones before it is used, so one that is no longer
  // listed is ignored without being read.
  if (actor == nullptr || !IsListed(actor)) return;
  if (actor->selected_) {
    // Erases without testing for "not found": selected_ is true exactly while the actor is in
    // selection_, and the methods here change both together.
    selection_.erase(std::find(selection_.begin(), selection_.end(), actor));
    actor->selected_ = false;
    if (notify) Notify([&](IDelegate* d) { d->OnActorDeselected(actor, this); });
  }
  if (notify) Notify([&](IDelegate* d) { d->OnActorRemoving(actor, this); });
  const auto id = ids_.find(actor->id_);
  // The entry goes only if it belongs to this actor; the id could by now stand for another one.
  if (id != ids_.end() && id->second == actor) ids_.erase(id);
  // The current actor moves on while the removed one still exists, so that no delegate is handed
  // an actor that has been destroyed.
  if (current_.load() == actor) {
    Actor* next = nullptr;
    // Takes the first other actor in list order. With A, B, C listed, removing A makes B current,
    // removing B makes A current; removing the last one leaves null.
    for (int i = 0; i < GetActorCount() && next == nullptr; ++i) {
      if (GetActor(i) != actor) next = GetActor(i);
    }
    SetCurrentActor(next, true);
  }
  {
    std::lock_guard<std::mutex> lock(solver_->SolverMutex());
    ActorsManagerBase::RemoveActor(actor);
  }
  if (GetActorCount() == 0) core_->SetRunningMode(CoreSolver::kNoSource, true);
}

// The current actor is cleared first, so delegates hear of that before OnAllActorsRemoving, while
// the actors still exist. The selection is dropped without deselect calls. It has to go before the
// actors do, since clearing it writes to each of them.
void ActorsManager::RemoveAllActors() {
  SetCurrentActor(nullptr, true);
  Notify([this](IDelegate* d) { d->OnAllActorsRemoving(this); });
  ClearSelection();
  ids_.clear();
  std::lock_guard<std::mutex> lock(solver_->SolverMutex());
  ActorsManagerBase::RemoveAllActors();
}

// LoadActors appends and drops nothing, so the list must be empty beforehand for positions to
// match avatar numbers. Delegates receive both load events before the first actor becomes current.
void ActorsManager::ReloadActors() {
  {
    std::lock_guard<std::mutex> lock(solver_->SolverMutex());
    LoadActors();
  }
  for (int i = 0; i < GetActorCount(); ++i) {
    Actor* actor = GetActor(i);
    AssignActorId(actor);
    actor->Initialize();
  }
  Notify([this](IDelegate* d) { d->OnActorsLoaded(this); });
  Notify([this](IDelegate* d) { d->OnActorsReloaded(this); });
  SetCurrentActor(GetActorCount() > 0 ? GetActor(0) : nullptr, true);
}

// Supplies LoadActors with an object for each avatar it finds; the base class takes ownership.
// Before Initialize the device type is -1.
BaseActor* ActorsManager::CreateActor() {
  auto* actor = new VTLocalFileActor;
  actor->SetActorSolver(solver_);
  actor->SetDeviceType(impl_ != nullptr ? impl_->GetDeviceType() : -1);
  return actor;
}

// The cast holds because AddActor accepts only Actor objects and CreateActor makes one. An index
// outside the list gives null.
Actor* ActorsManager::GetActor(int i) const {
  return static_cast<Actor*>(ActorsManagerBase::GetActor(i));
}

// Id 0 is never handed out, so looking it up gives null like any unknown id.
Actor* ActorsManager::GetActorById(std::uint32_t id) const {
  const auto found = ids_.find(id);
  return found != ids_.end() ? found->second : nullptr;
}

bool ActorsManager::IsListed(const Actor* actor) const {
  for (int i = 0; i < GetActorCount(); ++i) {
    if (ActorsManagerBase::GetActor(i) == actor) return true;
  }
  return false;
}

void ActorsManager::AssignActorId(Actor* actor) {
  // The former entry is dropped first, so an actor given a new id is not left in the map under
  // two.
  const auto old = ids_.find(actor->id_);
  if (old != ids_.end() && old->second == actor) ids_.erase(old);
  // Seeded with the time in seconds: two actors added within one second draw the same numbers,
  // and the second one skips those already taken. 0 stands for "no id".
  std::mt19937 generator(static_cast<std::uint32_t>(std::time(nullptr)));
  std::uint32_t id = 0;
  do {
    id = static_cast<std::uint32_t>(generator());
  } while (id == 0 || ids_.count(id) != 0);
  actor->id_ = id;
  ids_[id] = actor;
}

void ActorsManager::SelectActor(Actor* actor, bool notify) {
  // Refusing an actor that is already selected keeps selection_ free of duplicates.
  if (actor == nullptr || actor->selected_) return;
  actor->selected_ = true;
  selection_.push_back(actor);
  if (notify) Notify([&](IDelegate* d) { d->OnActorSelected(actor, this); });
}

void ActorsManager::DeselectActor(Actor* actor, bool notify) {
  if (actor == nullptr || !actor->selected_) return;
  const auto found = std::find(selection_.begin(), selection_.end(), actor);
  if (found != selection_.end()) selection_.erase(found);
  actor->selected_ = false;
  if (notify) Notify([&](IDelegate* d) { d->OnActorDeselected(actor, this); });
}

// Tells no delegate; a caller that needs OnActorDeselected has to use DeselectActor for each
// actor.
void ActorsManager::ClearSelection() {
  for (Actor* actor : selection_) actor->selected_ = false;
  selection_.clear();
}

// Null means that there is no current actor. During the first call GetInstance's current_ still
// holds the old actor, during the second the new one; setting the same actor again tells no one.
void ActorsManager::SetCurrentActor(Actor* actor, bool notify) {
  Actor* old = current_.load();
  if (actor == old) return;
  if (notify) Notify([&](IDelegate* d) { d->OnCurrentActorChanging(actor, old, this); });
  current_.store(actor);
  if (notify) Notify([&](IDelegate* d) { d->OnCurrentActorChanged(actor, old, this); });
}

void ActorsManager::AddDelegate(IDelegate* delegate) { delegates_.push_back(delegate); }

void ActorsManager::RemoveDelegate(IDelegate* delegate) {
  internal::RemoveFirst(delegates_, delegate);
}

void ActorsManager::OnActorRenamed(BaseActor* actor) {
  NotifyActorRenamed(static_cast<Actor*>(actor));
}

void ActorsManager::NotifyActorRenamed(Actor* actor) {
  Notify([&](IDelegate* d) { d->OnActorRenamed(actor, this); });
}

// Meant to be called in pairs around a change of bindings: first with after false, then with after
// true.
void ActorsManager::NotifySensorBinding(Actor* actor, bool after) {
  if (after) {
    Notify([&](IDelegate* d) { d->OnActorSensorsBound(actor, this); });
  } else {
    Notify([&](IDelegate* d) { d->OnActorSensorsBinding(actor, this); });
  }
}

}  // namespace solver
}  // namespace tlcore
