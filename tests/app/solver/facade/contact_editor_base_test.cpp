// Contact editing wrappers and the contact callback.
#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/test_classes.h"

namespace {

using appsolvertest::TestActors;
using tlcore::solver::BaseActor;
using tlcore::solver::ContactState;

// Copies the states, so they can be checked after the callback has returned. The initial frame of
// -1 and the null actor show when no callback has arrived.
class RecordingEditor : public tlcore::solver::ContactEditorBase {
 public:
  using ContactEditorBase::ContactEditorBase;
  void OnContactData(const ContactState* states, int count, int frame, BaseActor* actor) override {
    received.assign(states, states + count);
    lastFrame = frame;
    lastActor = actor;
    ++calls;
  }
  std::vector<ContactState> received;
  int lastFrame = -1;
  BaseActor* lastActor = nullptr;
  int calls = 0;
};

// The edited actor is the second one, at avatar index 1, which tells it apart from the avatar 0
// used for a null actor.
class ContactEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    actors.AddActor(new BaseActor);
    actor = actors.AddActor(new BaseActor);
    ckdouble::ClearCalls();
  }
  ckdouble::FreshDouble fresh;
  TestActors actors;
  RecordingEditor editor{&actors};
  BaseActor* actor = nullptr;
};

// A start and a count become an inclusive frame range: start 10 with count 5 gives 10 to 14, and
// count 1 gives 10 to 10. Operation 0 writes state 1 and operation 1 writes state 0. Operation 2
// makes no call, so five edits leave four calls.
TEST_F(ContactEditorTest, EditsCoverTheirFramesWithTheOperationsState) {
  editor.BatchEditContact(3, 0, 10, 5, actor);
  editor.BatchEditContact(6, 1, 10, 1, nullptr);
  editor.BatchEditContact(6, 2, 10, 1, actor);  // no such operation
  editor.EditContact(14, 1, 7, actor);
  editor.BatchResetContactEditStatus(10, 4, 3, actor);
  const auto calls = ckdouble::Calls();
  ASSERT_EQ(calls.size(), 4u);
  // The numbers are avatar, first frame, last frame, joint and state, although the wrapper takes
  // the joint first.
  EXPECT_EQ(calls[0].args, std::vector<double>({1, 10, 14, 3, 1}));
  EXPECT_EQ(calls[1].args, std::vector<double>({0, 10, 10, 6, 0}));  // null actor: avatar 0
  EXPECT_EQ(calls[2].name, "CkEditContact");
  EXPECT_EQ(calls[2].args, std::vector<double>({1, 7, 14, 0}));
  // A reset has no state: start 4 with count 3 covers frames 4 to 6 of joint 10.
  EXPECT_EQ(calls[3].args, std::vector<double>({1, 4, 6, 10}));
}

// The sense is turned round: the library's flag 0 gives true and 1 gives false. Callers must not
// read true as contact.
TEST_F(ContactEditorTest, ContactStatusIsTrueWhereTheLibraryReportsNoContact) {
  ckdouble::SetAnswer("CkGetContactStatus", 0);
  EXPECT_TRUE(editor.GetContactStatus(3, 12, actor));
  ckdouble::SetAnswer("CkGetContactStatus", 1);
  EXPECT_FALSE(editor.GetContactStatus(3, 12, actor));
}

// The contacts 0, 1, 0, 1, 0 must arrive as 1, 0, 1, 0, 1, while joint and edited pass through
// unturned. Only the second entry is marked as edited, so mixing up the two flags would show.
TEST_F(ContactEditorTest, TheCallbackHandsOverFiveInvertedStatesOfTheCallbacksActor) {
  editor.EnableContactDataCallback(true);
  ContactData record{};
  record.frameIndex = 42;
  const int bones[5] = {0, 3, 6, 10, 14};
  for (int i = 0; i < 5; ++i) {
    record.contacts[i].bone = bones[i];
    record.contacts[i].edited = i == 1 ? 1 : 0;
    record.contacts[i].contact = i % 2;
  }
  ckdouble::FireContactData(1, &record);
  ASSERT_EQ(editor.calls, 1);
  EXPECT_EQ(editor.lastFrame, 42);
  EXPECT_EQ(editor.lastActor, actor);
  ASSERT_EQ(editor.received.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(editor.received[i].joint, bones[i]);
    EXPECT_EQ(editor.received[i].invertedContact, i % 2 == 0 ? 1 : 0);
    EXPECT_EQ(editor.received[i].edited, i == 1);
  }

  // Two actors make 1 the last valid index, so 2 is dropped and the call count stays at 1.
  ckdouble::FireContactData(2, &record);  // beyond the actor list
  EXPECT_EQ(editor.calls, 1);
  editor.EnableContactDataCallback(false);
  EXPECT_FALSE(ckdouble::HasContactCallback());
}

}  // namespace
