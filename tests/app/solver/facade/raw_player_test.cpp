// The raw-file player and the player factory.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/test_classes.h"
#include "tlcore/solver/raw_file_info.h"
#include "tlcore/solver/raw_play_controller.h"
#include "tlcore/solver/stageplay_factor.h"

namespace {

using tlcore::solver::IPlayControllerBase;
using tlcore::solver::internal::RawPlayController;
using tlcore::solver::internal::StageplayFactor;

// A RawPlayController and the StageplayFactor it was given run here against the library double,
// which supplies answers, fires progress and lets a hook look inside a library call. Progress
// flows from the double through the player to the delegate, which this class records. The factor
// tests follow the other direction, from library-style calls to a render provider, with and
// without a provider and while suspended. Suspension links the two halves: the player suspends the
// factor while it closes a file, and a header arriving in that state is stored instead of being
// passed to the view.
class ProgressLog : public IPlayControllerBase::IDelegate {
 public:
  void OnPlayingProgress(int position, int total, IPlayControllerBase* player) override {
    positions.push_back(position);
    totals.push_back(total);
    lastPlayer = player;
  }
  std::vector<int> positions, totals;
  IPlayControllerBase* lastPlayer = nullptr;
};

class RawPlayerTest : public ::testing::Test {
 protected:
  ckdouble::FreshDouble fresh;
  // Declared before player, which is built with its address; members are destroyed in reverse
  // order, so the pointer stays valid for the player's whole life.
  StageplayFactor factor;
  RawPlayController player{&factor};
};

TEST_F(RawPlayerTest, OnlyTheRawSuffixInAnyCaseIsSupported) {
  const struct {
    const char* suffix;
    bool supported;
  } cases[] = {{"raw", true}, {"RAW", true}, {"Raw", true}, {"raw2", false},
               {"ra", false}, {"", false},   {"bvh", false}};
  // "raw2" and "ra" rule out a match on a prefix in either direction.
  for (const auto& c : cases) EXPECT_EQ(player.IsSupportedFile(c.suffix), c.supported) << c.suffix;
}

TEST_F(RawPlayerTest, OpenKeepsTheLibrarysAvatarCount) {
  ckdouble::SetAnswer("CkOpenRawDataFile", 3);
  EXPECT_TRUE(player.Open("/data/take.raw"));
  EXPECT_EQ(player.GetOpenResult(), 3);
  EXPECT_EQ(ckdouble::CallsTo("CkOpenRawDataFile")[0].text, "/data/take.raw");
  // Zero avatars counts as a failed open, and the stored result must drop from 3 to 0 instead of
  // keeping the earlier file's count.
  ckdouble::SetAnswer("CkOpenRawDataFile", 0);
  EXPECT_FALSE(player.Open("/data/broken.raw"));
  EXPECT_EQ(player.GetOpenResult(), 0);
}

TEST_F(RawPlayerTest, AFrozenPositionHoldsWhileTheLibraryMovesOn) {
  ckdouble::SetAnswer("CkRawDataPlayGetPlayingPosition", 12);
  // Freezing reads the library's position at this moment, so the 12 is remembered when the answer
  // becomes 40. Unfreezing goes back to asking the library.
  player.FreezePosition();
  ckdouble::SetAnswer("CkRawDataPlayGetPlayingPosition", 40);
  EXPECT_EQ(player.GetPlayingPosition(), 12);
  player.UnfreezePosition();
  EXPECT_EQ(player.GetPlayingPosition(), 40);
}

TEST_F(RawPlayerTest, CloseKeepsTheFactorySuspendedAroundTheLibrarysClose) {
  bool suspendedDuringClose = false;
  // The hook runs in the middle of the library's close, the one moment when the suspension can be
  // seen; after Close returns it has already been lifted.
  ckdouble::SetHook("CkCloseRawDataFile", [&] { suspendedDuringClose = factor.IsSuspended(); });
  player.Close();
  EXPECT_TRUE(suspendedDuringClose);
  EXPECT_FALSE(factor.IsSuspended());
}

TEST_F(RawPlayerTest, ProgressReachesTheDelegateWithThePlayer) {
  ckdouble::FireRawPlayingProgress(1, 10);  // no delegate yet: dropped
  ProgressLog log;
  player.SetDelegate(&log);
  EXPECT_EQ(player.GetDelegate(), &log);
  ckdouble::FireRawPlayingProgress(2, 10);
  ckdouble::FireRawPlayingProgress(3, 10);
  EXPECT_EQ(log.positions, std::vector<int>({2, 3}));
  EXPECT_EQ(log.totals, std::vector<int>({10, 10}));
  // The delegate gets the player as its base class pointer, so one delegate can tell several
  // players apart.
  EXPECT_EQ(log.lastPlayer, &player);
}

TEST(RawFileInfoTest, AFileTheLibraryDoesNotReadGivesANullCopy) {
  ckdouble::Reset();
  const tlcore::solver::RawFileInfo info("/nowhere/take.raw");
  EXPECT_TRUE(info.IsNull());
  EXPECT_EQ(info.ByteSize(), 0u);
}

class StageplayFactorTest : public ::testing::Test {
 protected:
  StageplayFactor factor;
  appsolvertest::RecordingProvider provider;
  appsolvertest::TestActors actors;
};

TEST_F(StageplayFactorTest, CallsWithoutAProviderAreDropped) {
  tlcore::solver::stage_play::BVH_FRAME frame;
  tlcore::solver::stage_play::BVH_POSITION point;
  tlcore::solver::stage_play::BVH_STICKCONTACT contact;
  const int joints[1] = {1};
  // Creating reports success even with no provider, while the two header calls below report
  // failure.
  EXPECT_TRUE(factor.Create(1, 0, 0));
  factor.SetRolesNumber(2);
  factor.FlushFrame(&frame, 0);
  factor.PutGravity(&point, 0);
  factor.StickContact(&contact, 1, 0);
  factor.LightenJoins(joints, 1, 0);
  EXPECT_FALSE(factor.SetHeaderText("HIERARCHY", 0));
  EXPECT_FALSE(factor.SetHeader(nullptr, 0));
}

TEST_F(StageplayFactorTest, CallsReachTheProviderWhetherSuspendedOrNot) {
  factor.SetRenderProvider(&provider);
  factor.Suspend();
  tlcore::solver::stage_play::BVH_FRAME frame;
  const tlcore::solver::stage_play::BVH_POSITION point{1, 2, 3};
  tlcore::solver::stage_play::BVH_STICKCONTACT contacts[4];
  const int joints[2] = {0, 1};
  factor.SetRolesNumber(2);
  factor.FlushFrame(&frame, 1);
  factor.PutGravity(&point, 1);
  factor.StickContact(contacts, 4, 1);
  factor.LightenJoins(joints, 2, 0);
  // The provider is set but gets no header here, so this true does not come from a view; the event
  // list below has no entry for it.
  EXPECT_TRUE(factor.SetHeader(nullptr, 0));  // reports the suspension
  EXPECT_EQ(provider.Events(), std::vector<std::string>({"count 2", "frame 1", "gravity 1",
                                                         "contacts 4 1", "lighten 2 0"}));
  EXPECT_EQ(provider.gravity, std::vector<float>({1, 2, 3}));
}

TEST_F(StageplayFactorTest, AHeaderArrivingWhileSuspendedIsKeptForLater) {
  ckdouble::Reset();
  tlcore::solver::BaseActor* first = actors.AddActor(new tlcore::solver::BaseActor);
  tlcore::solver::BaseActor* second = actors.AddActor(new tlcore::solver::BaseActor);
  factor.SetRenderProvider(&provider);
  // With a provider that refuses headers, a true result can come only from the suspension, which
  // keeps the two answers apart.
  provider.acceptHeaders = false;
  EXPECT_FALSE(factor.SetHeaderText("HIERARCHY one", 0));  // the view's own answer

  factor.Suspend();
  EXPECT_TRUE(factor.SetHeaderText("HIERARCHY two", 0));
  // The one header is the refused "HIERARCHY one"; the second text was stored without reaching the
  // provider.
  EXPECT_EQ(provider.headers.size(), 1u);  // not rebuilt while suspended
  factor.Resume();

  std::string text;
  factor.GetHeaderText(first, text);
  // The stored text is found through the actor: index 0 belongs to the first actor added.
  EXPECT_EQ(text, "HIERARCHY two");
  factor.GetHeaderText(second, text);
  // text still held the first actor's header, so this also shows that the output is cleared when
  // an actor has none.
  EXPECT_EQ(text, "");
  factor.GetHeaderText(nullptr, text);
  EXPECT_EQ(text, "");
}

}  // namespace
