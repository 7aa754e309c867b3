// The process-wide list of actors in avatar order. It gives each actor a random id, keeps the
// selection and the current actor, tells its delegates about every change, and follows the play
// controller and the core solver so that the actors follow the recordings that open and close.
//
// Threads: every operation runs on the GUI thread, and so do the notifications. The list itself
// is also read by the library's callbacks on the solving threads, and frames are pushed from the
// equipment's I/O threads under the actor solver's solver mutex. Adding, removing, reloading and
// removing all actors take that mutex only around the library call and the list change, so that
// no frame is pushed while avatars are renumbered, and notify with no lock held: a delegate may
// wait for a lock that a pushing thread holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "tlcore/solver/actor.h"
#include "tlcore/solver/actors_manager_base.h"

namespace tlcore {
namespace solver {

class ActorSolver;
class CoreSolver;
class PlayController;

class ActorsManager : public ActorsManagerBase {
 public:
  // Every operation has an empty default; the actors are borrowed for the call.
  class IDelegate {
   public:
    virtual ~IDelegate() = default;
    virtual void OnCurrentActorChanging(Actor* /*newActor*/, Actor* /*oldActor*/, ActorsManager*) {}
    virtual void OnCurrentActorChanged(Actor* /*newActor*/, Actor* /*oldActor*/, ActorsManager*) {}
    virtual void OnActorSelected(Actor*, ActorsManager*) {}
    virtual void OnActorDeselected(Actor*, ActorsManager*) {}
    virtual void OnActorAdded(Actor*, ActorsManager*) {}
    // The actor is still valid and listed.
    virtual void OnActorRemoving(Actor*, ActorsManager*) {}
    virtual void OnActorsLoaded(ActorsManager*) {}
    // Before the actors are destroyed.
    virtual void OnAllActorsRemoving(ActorsManager*) {}
    virtual void OnActorRenamed(Actor*, ActorsManager*) {}
    virtual void OnActorsReloaded(ActorsManager*) {}
    virtual void OnActorSensorsBinding(Actor*, ActorsManager*) {}
    virtual void OnActorSensorsBound(Actor*, ActorsManager*) {}
  };

  // The process-wide list, over the process-wide actor solver, core solver and play controller.
  static ActorsManager* GetInstance();

  // Its actors are solved through `solver`; it follows `controller` and `core` from Initialize
  // on, and returns `core` to running mode 0 when the last actor goes.
  ActorsManager(ActorSolver* solver, CoreSolver* core, PlayController* controller);
  // Destroys the remaining actor objects without library calls.
  ~ActorsManager() override;

  // Starts following the play controller and the core solver, and points the actor solver's
  // library callbacks at this list; Uninitialize stops following.
  void Initialize();
  void Uninitialize();

  // Enters the actor in the library and the list (the manager owns it from here on), gives it an
  // id and makes it current. Null, with no notification, when the library refuses the avatar (the
  // actor object is destroyed then).
  Actor* AddActor(Actor* actor, bool notify);
  // Removes a listed actor from the library and the list and destroys it; the last removal
  // returns the core solver to running mode 0.
  void RemoveActor(Actor* actor, bool notify);
  void RemoveAllActors();
  // Rebuilds one file actor per library avatar, after a recording has opened.
  void ReloadActors();

  // The caller keeps i below GetActorCount().
  Actor* GetActor(int i) const;
  // Null for an id that no listed actor has.
  Actor* GetActorById(std::uint32_t id) const;

  void SelectActor(Actor* actor, bool notify);
  void DeselectActor(Actor* actor, bool notify);
  int GetSelectedActorCount() const { return static_cast<int>(selection_.size()); }
  Actor* GetSelectedActor(int i) const { return selection_[static_cast<std::size_t>(i)]; }

  void SetCurrentActor(Actor* actor, bool notify);
  // Null when there is none.
  Actor* GetCurrentActor() const { return current_.load(); }

  void AddDelegate(IDelegate* delegate);
  void RemoveDelegate(IDelegate* delegate);
  void NotifyActorRenamed(Actor* actor);
  // Before (after = false) and after the device bridge binds an actor's sensors.
  void NotifySensorBinding(Actor* actor, bool after);

  // A new file actor for the recording that is open.
  BaseActor* CreateActor() override;
  // From Actor::SetName: the delegates hear of it.
  void OnActorRenamed(BaseActor* actor) override;

 private:
  class Impl;
  friend class Impl;

  template <typename Call>
  void Notify(Call call);
  void AssignActorId(Actor* actor);
  void ClearSelection();
  bool IsListed(const Actor* actor) const;
  void SuspendPlayerFactory(bool suspend);

  ActorSolver* solver_;
  CoreSolver* core_;
  PlayController* controller_;
  std::unique_ptr<Impl> impl_;
  std::vector<IDelegate*> delegates_;
  std::vector<Actor*> selection_;
  std::map<std::uint32_t, Actor*> ids_;
  std::atomic<Actor*> current_{nullptr};
};

}  // namespace solver
}  // namespace tlcore
