/*
 * Owns the actor objects and keeps their list in step with the library's avatars. An actor's
 * avatarIndex_ names its avatar and should equal its position in actors_, which is why lookups by
 * avatar number simply index the list and a removal renumbers the actors behind it. listMutex_
 * guards the list, but a pointer handed out is only borrowed and ends with the actor's removal.
 */
#include "tlcore/solver/actors_manager_base.h"

#include <algorithm>
#include <cstdio>

#include "CkLib.h"

namespace tlcore {
namespace solver {

BaseActor::~BaseActor() = default;

// The name is kept by the library and not in this object, so it follows avatarIndex_.
void BaseActor::SetName(const std::string& name) { CkSetAvatarName(avatarIndex_, name.c_str()); }

std::string BaseActor::GetName() const {
  char buffer[128] = {};
  CkGetAvatarName(avatarIndex_, buffer, sizeof buffer);
  // Ends the text even if the library filled all 128 bytes; a name is thus cut at 127.
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

std::string BaseActor::GetBoneName(int bone) const {
  // A negative bone would become a huge number in the unsigned cast below. It gives an empty name,
  // as does a bone the library has no name for.
  if (bone < 0) return std::string();
  const char* name = CkGetBoneName(avatarIndex_, static_cast<unsigned>(bone));
  return name != nullptr ? std::string(name) : std::string();
}

ActorsManagerBase::~ActorsManagerBase() = default;

void ActorsManagerBase::LoadActors() {
  // The count is read again after each step: creating an actor may change it.
  for (int i = 0; i < CkGetAvatarCount(); ++i) {
    BaseActor* actor = CreateActor();
    if (actor == nullptr) continue;
    actor->avatarIndex_ = i;
    actor->owner_ = this;
    // Locked only for the append, so CreateActor runs without the lock and may call methods that
    // take it.
    std::lock_guard<std::mutex> lock(listMutex_);
    actors_.emplace_back(actor);
  }
}

// The returned list is thrown away, which destroys the actors after TakeActors has released the
// lock.
void ActorsManagerBase::DeleteActors() { TakeActors(); }

int ActorsManagerBase::GetActorCount() const {
  std::lock_guard<std::mutex> lock(listMutex_);
  return static_cast<int>(actors_.size());
}

BaseActor* ActorsManagerBase::GetActor(int i) const { return FindActorByAvatarIndex(i); }

BaseActor* ActorsManagerBase::FindActorByAvatarIndex(int avatar) const {
  std::lock_guard<std::mutex> lock(listMutex_);
  if (avatar < 0 || avatar >= static_cast<int>(actors_.size())) return nullptr;
  return actors_[static_cast<size_t>(avatar)].get();
}

// The visit runs with the list locked, so the actor cannot be removed meanwhile. It must not call
// anything that takes listMutex_, such as GetActorCount, or it would deadlock. False means that
// the number is outside the list and visit was not called.
bool ActorsManagerBase::VisitActorByAvatarIndex(
    int avatar, const std::function<void(const BaseActor&)>& visit) const {
  std::lock_guard<std::mutex> lock(listMutex_);
  if (avatar < 0 || avatar >= static_cast<int>(actors_.size())) return false;
  visit(*actors_[static_cast<size_t>(avatar)]);
  return true;
}

BaseActor* ActorsManagerBase::AddActor(BaseActor* actor) {
  // Owned from the first line on, so a refused avatar also destroys the actor.
  std::unique_ptr<BaseActor> owned(actor);
  const int index = CkCreateAvatar();
  if (index < 0) return nullptr;
  int next = 0;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    // One above the highest index in use: with 0, 1 and 2 listed the name is Char03, with an empty
    // list Char00. Even a ten-digit number fits the 16 bytes.
    for (const auto& listed : actors_) next = std::max(next, listed->avatarIndex_ + 1);
  }
  char name[16];
  std::snprintf(name, sizeof name, "Char%.2d", next);
  CkSetAvatarName(index, name);
  owned->avatarIndex_ = index;
  owned->owner_ = this;
  std::lock_guard<std::mutex> lock(listMutex_);
  actors_.push_back(std::move(owned));
  return actor;
}

void ActorsManagerBase::RemoveActor(BaseActor* actor) {
  std::unique_ptr<BaseActor> removed;
  int formerIndex = -1;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    const auto found = std::find_if(actors_.begin(), actors_.end(),
                                    [actor](const auto& listed) { return listed.get() == actor; });
    if (found == actors_.end()) return;
    // Closes the gap: removing index 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and 2.
    for (auto later = found + 1; later != actors_.end(); ++later) --(*later)->avatarIndex_;
    formerIndex = actor->avatarIndex_;
    // Moved out so that the object is destroyed when the function ends, after the lock is released
    // and the avatar removed.
    removed = std::move(*found);
    actors_.erase(found);
  }
  CkRemoveAvatar(formerIndex);
}

void ActorsManagerBase::RemoveAllActors() {
  TakeActors();
  // Counts down from the highest avatar, so that a removal does not shift the numbers still to
  // come.
  for (int i = CkGetAvatarCount() - 1; i >= 0; --i) CkRemoveAvatar(i);
}

std::vector<std::unique_ptr<BaseActor>> ActorsManagerBase::TakeActors() {
  std::vector<std::unique_ptr<BaseActor>> taken;
  std::lock_guard<std::mutex> lock(listMutex_);
  // Swapping empties the list in one step under the lock and leaves the destruction to the caller,
  // outside it.
  taken.swap(actors_);
  return taken;
}

}  // namespace solver
}  // namespace tlcore
