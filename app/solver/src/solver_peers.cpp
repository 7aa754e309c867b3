/*
 * Chooses the objects that solver code works with: each accessor returns the pointer set in
 * SolverPeers, or the class's shared instance when that pointer is null. The choice is made anew
 * on each call, so a pointer changed later takes effect at the next call, and GetInstance is not
 * called for a peer that is set.
 */
#include "tlcore/solver/solver_peers.h"

#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/output_settings.h"
#include "tlcore/solver/play_controller.h"
#include "tlcore/solver/raw_play_controller.h"

namespace tlcore {
namespace solver {

CoreSolver* SolverPeers::Core() const { return core != nullptr ? core : CoreSolver::GetInstance(); }

ActorSolver* SolverPeers::Solver() const {
  return actorSolver != nullptr ? actorSolver : ActorSolver::GetInstance();
}

ActorsManager* SolverPeers::Actors() const {
  return actorsManager != nullptr ? actorsManager : ActorsManager::GetInstance();
}

PlayController* SolverPeers::Controller() const {
  return playController != nullptr ? playController : PlayController::GetInstance();
}

internal::RawPlayController* SolverPeers::RawPlayer() const {
  return rawPlayer != nullptr ? rawPlayer : internal::RawPlayController::GetInstance();
}

OutputSettings* SolverPeers::Settings() const {
  return outputSettings != nullptr ? outputSettings : OutputSettings::GetInstance();
}

}  // namespace solver
}  // namespace tlcore
