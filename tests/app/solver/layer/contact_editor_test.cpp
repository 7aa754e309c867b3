// The contact editor: the library's contact records reach the contact listeners with the actor.
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/scripted_player.h"
#include "fixtures/solver_layer.h"
#include "tlcore/solver/contact_editor.h"

namespace {

using appsolvertest::ScriptedPlayer;
using appsolvertest::SolverLayer;
using tlcore::solver::Actor;
using tlcore::solver::ContactEditor;
using tlcore::solver::ContactState;

class ContactLog : public ContactEditor::IContactListener {
 public:
  // The states are copied because the pointer is only known to be good during the call. The test
  // looks at them after later records have been fired.
  void OnContactData(const ContactState* states, int count, int frame, Actor* actor) override {
    frames.push_back(frame);
    actors.push_back(actor);
    copied.assign(states, states + count);
  }
  std::vector<int> frames;
  std::vector<Actor*> actors;
  std::vector<ContactState> copied;
};

// Follows one record from the library to the listeners. The avatar index becomes an Actor, and the
// library's contact entries become ContactState values.
TEST(ContactEditorTest, ContactRecordsReachEveryListenerWithTheirActor) {
  ckdouble::FreshDouble fresh;
  SolverLayer<ScriptedPlayer> layer;
  layer.actors.AddActor(new Actor, false);
  Actor* second = layer.actors.AddActor(new Actor, false);
  ContactEditor editor(&layer.actors);
  ContactLog first, other;
  editor.AddContactListener(&first);
  editor.AddContactListener(&other);
  // The listeners are registered before the library is asked to report, so no record can arrive
  // while the list is still being filled.
  editor.EnableContactDataCallback(true);

  ContactData record{};
  record.frameIndex = 17;
  // Only entry 1 is filled in. It must come out at the same position as the right foot, marked as
  // edited and inverted.
  record.contacts[1] = {3, 1, 0};
  ckdouble::FireContactData(1, &record);
  // Taken off between two records, so this listener ends with one frame while the first has two.
  editor.RemoveContactListener(&other);
  ckdouble::FireContactData(0, &record);
  ckdouble::FireContactData(5, &record);  // no such actor

  EXPECT_EQ(first.frames, std::vector<int>({17, 17}));
  EXPECT_EQ(first.actors.front(), second);
  EXPECT_EQ(other.frames, std::vector<int>({17}));
  // All five contacts are passed on, including those left at zero, so a listener can rely on the
  // position in the array.
  ASSERT_EQ(first.copied.size(), 5u);
  EXPECT_EQ(first.copied[1].joint, ContactEditor::kRightFoot);
  EXPECT_EQ(first.copied[1].invertedContact, 1);
  EXPECT_TRUE(first.copied[1].edited);
  // Switched off while the editor still exists, since it is a local of this test.
  editor.EnableContactDataCallback(false);
}

}  // namespace
