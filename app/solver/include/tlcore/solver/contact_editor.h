// The process-wide object through which the contact-editing views edit the foot, hand and hip
// contacts of a pre-calculated recording, frame by frame or over a range.
//
// Threads: the editing operations run on the GUI thread. OnContactData arrives on the solving
// thread and calls the contact listeners over a copy of their list taken under listenerMutex_.
#pragma once

#include <mutex>
#include <vector>

#include "tlcore/solver/contact_editor_base.h"

namespace tlcore {
namespace solver {

class Actor;
class ActorsManager;

class ContactEditor : public ContactEditorBase {
 public:
  // The editable contact points, by standard bone index.
  enum EContactJoint { kHips = 0, kRightFoot = 3, kLeftFoot = 6, kRightHand = 10, kLeftHand = 14 };

  class IContactListener {
   public:
    virtual ~IContactListener() = default;
    // The five contact states of a solved frame; valid during the call only.
    virtual void OnContactData(const ContactState* states, int count, int frame, Actor* actor) = 0;
  };

  // Over the process-wide actors manager.
  static ContactEditor* GetInstance();

  explicit ContactEditor(ActorsManager* actors);
  ~ContactEditor() override;

  void AddContactListener(IContactListener* listener);
  void RemoveContactListener(IContactListener* listener);

  void OnContactData(const ContactState* states, int count, int frame, BaseActor* actor) override;

 private:
  std::mutex listenerMutex_;  // guards listeners_
  std::vector<IContactListener*> listeners_;
};

}  // namespace solver
}  // namespace tlcore
