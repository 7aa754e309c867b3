/*
 * Passes the contact states that the base class decodes on to the registered listeners. The
 * listener list is shared between threads and guarded by one mutex.
 */
#include "tlcore/solver/contact_editor.h"

#include <algorithm>

#include "list_removal.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actors_manager.h"

namespace tlcore {
namespace solver {

ContactEditor* ContactEditor::GetInstance() {
  static ContactEditor instance(ActorsManager::GetInstance());
  return &instance;
}

ContactEditor::ContactEditor(ActorsManager* actors) : ContactEditorBase(actors) {}

ContactEditor::~ContactEditor() = default;

void ContactEditor::AddContactListener(IContactListener* listener) {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  listeners_.push_back(listener);
}

void ContactEditor::RemoveContactListener(IContactListener* listener) {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  internal::RemoveFirst(listeners_, listener);
}

void ContactEditor::OnContactData(const ContactState* states, int count, int frame,
                                  BaseActor* actor) {
  // The calls go through a copy made under the lock. A listener may therefore add or remove
  // listeners from its callback, which would otherwise lock the same mutex twice.
  std::vector<IContactListener*> listeners;
  {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    if (listeners_.empty()) return;
    listeners = listeners_;
  }
  for (IContactListener* listener : listeners) {
    // The cast is unchecked: the actors manager behind this editor must hold Actor objects.
    listener->OnContactData(states, count, frame, static_cast<Actor*>(actor));
  }
}

}  // namespace solver
}  // namespace tlcore
