// The process-wide objects of the solver layer that its objects work with. A field left null
// stands for the process-wide object, reached when first needed; tests put objects of their own in
// place, so that each test has its own library session.
#pragma once

namespace tlcore {
namespace solver {

class ActorSolver;
class ActorsManager;
class CoreSolver;
class OutputSettings;
class PlayController;
namespace internal {
class RawPlayController;
}

struct SolverPeers {
  CoreSolver* core = nullptr;
  ActorSolver* actorSolver = nullptr;
  ActorsManager* actorsManager = nullptr;
  PlayController* playController = nullptr;
  internal::RawPlayController* rawPlayer = nullptr;
  OutputSettings* outputSettings = nullptr;

  CoreSolver* Core() const;
  ActorSolver* Solver() const;
  ActorsManager* Actors() const;
  PlayController* Controller() const;
  internal::RawPlayController* RawPlayer() const;
  OutputSettings* Settings() const;
};

}  // namespace solver
}  // namespace tlcore
