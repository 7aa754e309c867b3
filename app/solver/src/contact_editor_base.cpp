/*
 * Translates contact edits into library calls and library contact records into ContactState
 * arrays. Edits go straight through with the actor turned into an avatar index. In the other
 * direction the library calls a static trampoline, which finds the editor and the actor again and
 * hands five states to the virtual OnContactData.
 */
#include "tlcore/solver/contact_editor_base.h"

#include "CkLib.h"
#include "library_codes.h"

namespace tlcore {
namespace solver {
namespace {
// Operation 0 sets a contact (library state 1), operation 1 clears it (state 0).
int StateOfOperation(int operation) { return operation == 0 ? 1 : (operation == 1 ? 0 : -1); }

}  // namespace

ContactEditorBase::ContactEditorBase(ActorsManagerBase* actorsManager)
    : actorsManager_(actorsManager) {}

ContactEditorBase::~ContactEditorBase() = default;

void ContactEditorBase::EditContact(int joint, int operation, int frame, const BaseActor* actor) {
  const int state = StateOfOperation(operation);
  // An operation other than 0 or 1 has state -1 and never reaches the library.
  if (state < 0) return;
  // A null actor stands for avatar 0 here, not for the helper's usual -1.
  CkEditContact(internal::AvatarIndexOf(actor, 0), frame, joint, state);
}

void ContactEditorBase::BatchEditContact(int joint, int operation, int first, int count,
                                         const BaseActor* actor) {
  const int state = StateOfOperation(operation);
  if (state < 0) return;
  // The library takes an inclusive last frame: first 10 with count 5 edits frames 10 to 14.
  CkBatchEditContact(internal::AvatarIndexOf(actor, 0), first, first + count - 1, joint, state);
}

void ContactEditorBase::ResetContactEditStatus(int joint, int frame, const BaseActor* actor) {
  CkResetContactEditStatus(internal::AvatarIndexOf(actor, 0), frame, joint);
}

void ContactEditorBase::BatchResetContactEditStatus(int joint, int first, int count,
                                                    const BaseActor* actor) {
  CkBatchResetContactEditStatus(internal::AvatarIndexOf(actor, 0), first, first + count - 1, joint);
}

bool ContactEditorBase::GetContactStatus(int joint, int frame, const BaseActor* actor) {
  int flag = 0;
  CkGetContactStatus(internal::AvatarIndexOf(actor, 0), frame, joint, &flag);
  return flag == 0;
}

void ContactEditorBase::EnableContactDataCallback(bool enable) {
  // The library hands this pointer back as void*, so it must be registered as a ContactEditorBase*
  // for the trampoline's cast to hold. Disabling registers a null function in its place.
  CkRegisterContactDataCallback(this, enable ? &ContactEditorBase::ContactDataTrampoline : nullptr);
}

void ContactEditorBase::ContactDataTrampoline(void* self, int avatar, const ContactData* record) {
  auto* editor = static_cast<ContactEditorBase*>(self);
  BaseActor* actor = editor->actorsManager_ != nullptr
                         ? editor->actorsManager_->FindActorByAvatarIndex(avatar)
                         : nullptr;
  // Records for an avatar that the manager does not know are dropped.
  if (actor == nullptr || record == nullptr) return;
  // On the stack: the solving thread allocates nothing for a frame.
  ContactState states[5];
  for (int i = 0; i < 5; ++i) {
    states[i].joint = record->contacts[i].bone;
    states[i].invertedContact = record->contacts[i].contact == 0 ? 1 : 0;
    states[i].edited = record->contacts[i].edited != 0;
  }
  // The array ends with this call, so an override that needs the states later must copy them.
  editor->OnContactData(states, 5, record->frameIndex, actor);
}

}  // namespace solver
}  // namespace tlcore
