// Contact editing of a pre-calculated recording. Every operation accepts a null actor, which
// stands for avatar 0.
#pragma once

#include "tlcore/solver/actors_manager_base.h"
#include "tlcore/solver/records.h"

struct ContactData;

namespace tlcore {
namespace solver {

class ContactEditorBase {
 public:
  // The manager turns the avatar index of a contact callback into an actor.
  explicit ContactEditorBase(ActorsManagerBase* actorsManager);
  virtual ~ContactEditorBase();
  ContactEditorBase(const ContactEditorBase&) = delete;
  ContactEditorBase& operator=(const ContactEditorBase&) = delete;

  // The five contact bones of one solved frame; the states are valid during the call only. Runs
  // on the solving thread.
  virtual void OnContactData(const ContactState* states, int count, int frame,
                             BaseActor* actor) = 0;

  // Operation 0 sets the contact, 1 clears it; any other makes no call.
  void EditContact(int joint, int operation, int frame, const BaseActor* actor);
  // The same for count frames from first on.
  void BatchEditContact(int joint, int operation, int first, int count, const BaseActor* actor);
  void ResetContactEditStatus(int joint, int frame, const BaseActor* actor);
  void BatchResetContactEditStatus(int joint, int first, int count, const BaseActor* actor);
  // True when the joint is NOT in contact in that frame.
  bool GetContactStatus(int joint, int frame, const BaseActor* actor);
  // Switches the library's contact callback on (to this object) or off.
  void EnableContactDataCallback(bool enable);

  static void ContactDataTrampoline(void* self, int avatar, const ContactData* record);

 private:
  ActorsManagerBase* actorsManager_;
};

}  // namespace solver
}  // namespace tlcore
