/*
 * Reacts to the player's file events and the solver's mode changes by acting on the owning actors
 * manager. Opening a raw file suspends the player factory; the outcome ends the suspension, after
 * the actors have been reloaded on success or removed on failure.
 */
#include "actors_manager_impl.h"

#include "tlcore/solver/raw_file_info.h"

namespace tlcore {
namespace solver {

void ActorsManager::Impl::OnFileOpening(const std::string&, int kind, PlayController*) {
  // The recording's header texts must not rebuild the view before its actors exist.
  if (kind == PlayController::kRawFile) owner_->SuspendPlayerFactory(true);
}

void ActorsManager::Impl::OnFileOpenFailed(const std::string&, int kind, PlayController*) {
  if (kind == PlayController::kRawFile) owner_->RemoveAllActors();
  owner_->SuspendPlayerFactory(false);
}

void ActorsManager::Impl::OnRawFileOpened(const std::string& path, int kind, PlayController*) {
  if (kind != PlayController::kRawFile) return;
  const RawFileInfo info(path);
  deviceType_ = info.IsNull() ? -1 : info.GetDeviceType();
  owner_->ReloadActors();
  owner_->SuspendPlayerFactory(false);
  ActorSolver* solver = owner_->solver_;
  // This runs after the reload, so that the bones refreshed are those of the new actors.
  for (int i = 0; i < owner_->GetActorCount(); ++i) {
    solver->RefreshBoneDimensions(owner_->GetActor(i));
  }
}

void ActorsManager::Impl::OnFileClosed(int, PlayController*) { owner_->RemoveAllActors(); }

void ActorsManager::Impl::OnRunningModeChanging(int newMode, int) {
  // Other modes drop the selection and reset the actors, which stay in the manager.
  if (newMode == CoreSolver::kLive || newMode == CoreSolver::kOther) return;
  owner_->ClearSelection();
  for (int i = 0; i < owner_->GetActorCount(); ++i) owner_->GetActor(i)->Reset();
}

}  // namespace solver
}  // namespace tlcore
