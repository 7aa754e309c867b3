// The application's objects for the library's avatars, and the list that keeps them in avatar
// order. The avatar index is the bridge between both worlds: the actor at position i of the list
// has avatar index i, and every per-avatar call of the facade reads the index from the actor.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tlcore {
namespace solver {

class ActorsManagerBase;

class BaseActor {
 public:
  BaseActor() = default;
  virtual ~BaseActor();
  BaseActor(const BaseActor&) = delete;
  BaseActor& operator=(const BaseActor&) = delete;

  // Names the library's avatar.
  virtual void SetName(const std::string& name);
  // The avatar's name as the library holds it.
  std::string GetName() const;
  // The library's name of one of the avatar's bones; empty when the library knows none.
  std::string GetBoneName(int bone) const;

  // -1 until the actor is entered in the library.
  int GetAvatarIndex() const { return avatarIndex_; }
  // The manager that lists the actor; null until then.
  ActorsManagerBase* GetOwner() const { return owner_; }

 private:
  friend class ActorsManagerBase;
  int avatarIndex_ = -1;
  ActorsManagerBase* owner_ = nullptr;
};

// Owns the actor objects. The list changes on the GUI thread; the library's callbacks look actors
// up by avatar index on the solving threads, so every change and lookup takes listMutex_, which
// guards the list alone and is never held across a library call. An actor found that way stays
// valid during the callback because actors are destroyed only while none of their frames is
// being solved: live actors under the solver mutex (ActorSolverBase::SolverMutex), a recording's
// actors once its playback has stopped.
class ActorsManagerBase {
 public:
  ActorsManagerBase() = default;
  ActorsManagerBase(const ActorsManagerBase&) = delete;
  ActorsManagerBase& operator=(const ActorsManagerBase&) = delete;

  // One new actor (CreateActor) per library avatar, appended with its avatar index.
  virtual void LoadActors();
  virtual BaseActor* CreateActor() = 0;
  // Destroys the actor objects; the library is not touched.
  virtual ~ActorsManagerBase();
  virtual void DeleteActors();
  // A listed actor has been renamed; nothing here. Lets an actor tell its list without knowing
  // the list's class.
  virtual void OnActorRenamed(BaseActor* /*actor*/) {}

  int GetActorCount() const;
  // The i-th actor; the caller keeps i in range.
  BaseActor* GetActor(int i) const;
  // The actor with that avatar index, or null when the index lies outside the list.
  BaseActor* FindActorByAvatarIndex(int avatar) const;
  // Calls `visit` with the actor of that avatar index while the list cannot change (any thread;
  // `visit` must not call back into the list); false, with no call, when the index lies outside.
  bool VisitActorByAvatarIndex(int avatar,
                               const std::function<void(const BaseActor&)>& visit) const;

  // Creates a library avatar for the actor, names it "CharNN" and appends the actor, which the
  // manager then owns. When the library refuses, the actor is destroyed and null is returned.
  BaseActor* AddActor(BaseActor* actor);
  // Removes the actor's avatar from the library, moves the later actors down one index and
  // destroys the actor. An actor that is not listed is left alone.
  void RemoveActor(BaseActor* actor);
  // Destroys every actor, then removes every library avatar, the highest index first.
  void RemoveAllActors();

 private:
  std::vector<std::unique_ptr<BaseActor>> TakeActors();

  mutable std::mutex listMutex_;
  std::vector<std::unique_ptr<BaseActor>> actors_;
};

}  // namespace solver
}  // namespace tlcore
