// The list of actors against the library's avatar list.
#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/test_classes.h"

namespace {

using appsolvertest::TestActors;
using tlcore::solver::BaseActor;

// Counts its destruction, to see who frees the actor objects.
class CountedActor : public BaseActor {
 public:
  // The counter belongs to the test and must outlive the actor, since the destructor writes to it.
  explicit CountedActor(int* destroyed) : destroyed_(destroyed) {}
  ~CountedActor() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

class ActorsManagerTest : public ::testing::Test {
 protected:
  ckdouble::FreshDouble fresh;
  TestActors actors;
};

// The name comes from the avatar index in two digits: an empty list gives index 0 and Char00, and
// with indexes 0 and 1 listed the next is Char02.
TEST_F(ActorsManagerTest, NewAvatarsAreNamedOneAboveTheHighestListedIndex) {
  BaseActor* first = actors.AddActor(new BaseActor);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetAvatarIndex(), 0);
  EXPECT_EQ(first->GetOwner(), &actors);
  EXPECT_EQ(first->GetName(), "Char00");
  actors.AddActor(new BaseActor);
  BaseActor* third = actors.AddActor(new BaseActor);
  EXPECT_EQ(third->GetAvatarIndex(), 2);
  EXPECT_EQ(third->GetName(), "Char02");
}

// Removing index 1 of 0, 1, 2 deletes the actor object and moves the last one from index 2 to 1.
// The single removal call must carry 1, the index held before the renumbering.
TEST_F(ActorsManagerTest, RemovingAnActorRenumbersTheLaterOnesAndRemovesItsAvatarOnce) {
  BaseActor* a = actors.AddActor(new BaseActor);
  int destroyed = 0;
  BaseActor* b = actors.AddActor(new CountedActor(&destroyed));
  BaseActor* c = actors.AddActor(new BaseActor);
  ckdouble::ClearCalls();

  actors.RemoveActor(b);

  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(actors.GetActorCount(), 2);
  EXPECT_EQ(actors.GetActor(0), a);
  EXPECT_EQ(actors.GetActor(1), c);
  EXPECT_EQ(a->GetAvatarIndex(), 0);
  EXPECT_EQ(c->GetAvatarIndex(), 1);
  const auto removals = ckdouble::CallsTo("CkRemoveAvatar");
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].args, std::vector<double>({1}));
}

TEST_F(ActorsManagerTest, RemovingAnActorThatIsNotListedChangesNothing) {
  actors.AddActor(new BaseActor);
  // Lives on the stack, so RemoveActor must neither remove an avatar for it nor delete it:
  // deleting it would be undefined behaviour.
  BaseActor stranger;
  ckdouble::ClearCalls();
  actors.RemoveActor(&stranger);
  EXPECT_EQ(actors.GetActorCount(), 1);
  EXPECT_TRUE(ckdouble::CallsTo("CkRemoveAvatar").empty());
}

// The removals follow the library's count, not the list: with no actor listed, three avatars still
// go. Going from 2 down to 0 keeps the remaining indexes valid, while removing 0 first would
// renumber the others.
TEST_F(ActorsManagerTest, RemoveAllActorsRemovesEveryAvatarHighestFirstEvenWithAnEmptyList) {
  for (int listed : {3, 0}) {
    SCOPED_TRACE(listed);
    ckdouble::Reset();
    for (int i = 0; i < listed; ++i) actors.AddActor(new BaseActor);
    // Avatars the list does not know (a recording's, say) go too.
    while (CkGetAvatarCount() < 3) CkCreateAvatar();
    // Drops the calls that created the avatars, so only what the removal does is looked at.
    ckdouble::ClearCalls();

    actors.RemoveAllActors();

    EXPECT_EQ(actors.GetActorCount(), 0);
    std::vector<double> order;
    for (const auto& call : ckdouble::CallsTo("CkRemoveAvatar")) order.push_back(call.args[0]);
    EXPECT_EQ(order, std::vector<double>({2, 1, 0}));
  }
}

// AddActor takes over the object even when it fails: it deletes the actor and returns null, so the
// caller must not free it again. No name may be set, as there is no avatar to carry it.
TEST_F(ActorsManagerTest, ARefusedAvatarDestroysTheActorAndAddsNothing) {
  ckdouble::SetAnswer("CkCreateAvatar", -1);
  int destroyed = 0;
  EXPECT_EQ(actors.AddActor(new CountedActor(&destroyed)), nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(actors.GetActorCount(), 0);
  EXPECT_TRUE(ckdouble::CallsTo("CkSetAvatarName").empty());
}

// The avatars are created directly in the library, so the list starts out behind it. Looking up 2,
// one past the last, or -1 gives null.
TEST_F(ActorsManagerTest, LoadActorsMakesOneActorPerLibraryAvatar) {
  CkCreateAvatar();
  CkCreateAvatar();
  actors.LoadActors();
  ASSERT_EQ(actors.GetActorCount(), 2);
  EXPECT_EQ(actors.GetActor(1)->GetAvatarIndex(), 1);
  EXPECT_EQ(actors.GetActor(1)->GetOwner(), &actors);
  EXPECT_EQ(actors.FindActorByAvatarIndex(2), nullptr);
  EXPECT_EQ(actors.FindActorByAvatarIndex(-1), nullptr);
}

// Unlike RemoveAllActors, this empties only the application's list. The avatars stay in the
// library, where LoadActors can pick them up again.
TEST_F(ActorsManagerTest, DeleteActorsLeavesTheLibraryAlone) {
  actors.AddActor(new BaseActor);
  ckdouble::ClearCalls();
  actors.DeleteActors();
  EXPECT_EQ(actors.GetActorCount(), 0);
  EXPECT_TRUE(ckdouble::Calls().empty());
}

}  // namespace
