/*
 * Checks what the library sends to an attached player, using a fake that records the calls it
 * gets. Tests attach the fake through the exported functions, push solved frames through an
 * avatar's outputs and then read the recorded header texts, frames and contact data. The manager's
 * player bridge stands between the two and decides what passes. Whether an avatar is created
 * before or after the player matters, since attaching does not announce existing avatars. The last
 * two tests use a second thread to check the bridge's locking.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "support/ck_fixture.h"
#include "support/fake_player.h"
#include "support/latch.h"
#include "support/synthetic_frame.h"

namespace {

using testsupport::FakePlayer;
using testsupport::SyntheticFrame;

// A player whose frame operation calls back into the library, the player calls included.
class CallingBackPlayer : public FakePlayer {
 public:
  // The base class records the frame before anything calls back, so the frame is counted even when
  // the player is closed here. Closing comes last because the other calls need a player that is
  // still attached.
  void FlushFrame(const BVH_FRAME* frame, unsigned role) override {
    FakePlayer::FlushFrame(frame, role);
    avatarsSeen = CkGetAvatarCount();
    CkStageplayMarkRole(0, 1);
    CkSetStageplayCameras(2);
    if (closeFromFrame) CkCloseStageplay();
  }
  // Stays at -1 until a frame arrives, which keeps "never called" apart from "saw no avatars".
  int avatarsSeen = -1;
  bool closeFromFrame = false;
};

class PlayerApiTest : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    // Runs after the base set-up because it needs the manager. Without it, header texts would wait
    // for the bridge's usual delay.
    ck::g_manager->PlayerBridge().SetHeaderDelay(std::chrono::milliseconds(0));
  }
  // The pointer is dereferenced unchecked, so the avatar must already exist.
  ck::Avatar& avatar(int i) { return *ck::g_manager->AvatarAt(i); }
  FakePlayer player;
};

TEST_F(PlayerApiTest, AFactoryThatRefusesLeavesNoPlayer) {
  player.acceptCreate = false;
  EXPECT_EQ(CkCreateStageplay(&player), 0u);
  EXPECT_EQ(CkGetLastErrorCode(), 100);
  EXPECT_STREQ(CkGetLastErrorMessage(), "CreateStageplay FAILED.");
  // After a refused creation there is nothing to close, so the factory must not see a destroy
  // call, and a new avatar must not send it a header text.
  CkCloseStageplay();
  EXPECT_EQ(player.destroyCalls, 0);
  ASSERT_EQ(CkCreateAvatar(), 0);
  EXPECT_TRUE(player.headers.empty());
  EXPECT_EQ(CkCreateStageplay(nullptr), 0u);
  EXPECT_EQ(CkGetLastErrorCode(), 26) << "no factory is an invalid pointer, not a failed creation";
}

TEST_F(PlayerApiTest, CreateHandsTheFactoryToTheShimWithNoRoles) {
  ASSERT_EQ(CkCreateAvatar(), 0);
  ASSERT_EQ(CkCreateAvatar(), 1);
  const uint64_t handle = CkCreateStageplay(&player);
  // The handle is the address of the object that was passed in, as an integer.
  EXPECT_EQ(handle, reinterpret_cast<std::uintptr_t>(&player));
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  ASSERT_EQ(player.createCalls.size(), 1u);
  EXPECT_EQ(player.createCalls[0], std::make_pair(0u, 1u));
  // The two avatars that already exist are not announced: the player starts with 0 roles and gets
  // no header text.
  EXPECT_EQ(player.roleCounts, std::vector<unsigned>({0u}));
  EXPECT_TRUE(player.headers.empty());

  ASSERT_EQ(CkCreateAvatar(), 2);
  // The next avatar brings the full count, 3 and not 1, but only its own header text is sent.
  EXPECT_EQ(player.roleCounts, std::vector<unsigned>({0u, 3u}));
  ASSERT_EQ(player.headers.size(), 1u);
  EXPECT_EQ(player.headers[0].role, 2u);
  EXPECT_EQ(player.headers[0].text, CkGetBvhInheritanceTxt(2));
}

TEST_F(PlayerApiTest, ASecondCreateKeepsThePlayerAndResetsItsRoles) {
  const uint64_t first = CkCreateStageplay(&player);
  ASSERT_EQ(CkCreateAvatar(), 0);
  EXPECT_EQ(player.roleCounts.back(), 1u);
  EXPECT_EQ(CkCreateStageplay(&player), first);
  EXPECT_EQ(player.createCalls.size(), 1u);
  // The role count drops to 0 although an avatar still exists, just as after a first creation.
  EXPECT_EQ(player.roleCounts.back(), 0u);
  EXPECT_EQ(ck::g_manager->PlayerBridge().Rendering(), 1);
}

TEST_F(PlayerApiTest, RemovingAnAvatarResendsTheTextsOfTheLaterOnes) {
  CkCreateStageplay(&player);
  for (int i = 0; i < 3; ++i) CkCreateAvatar();
  CkSetAvatarName(2, "Third");
  // Drops the texts sent by the creations and the renaming, so that only those caused by the
  // removal remain.
  player.headers.clear();
  ASSERT_EQ(CkRemoveAvatar(0), 2);
  EXPECT_EQ(player.roleCounts.back(), 2u);
  // Avatars 1 and 2 move down to roles 0 and 1, so both texts are sent again under their new
  // numbers, in rising order.
  ASSERT_EQ(player.headers.size(), 2u);
  EXPECT_EQ(player.headers[0].role, 0u);
  EXPECT_EQ(player.headers[1].role, 1u);
}

TEST_F(PlayerApiTest, CamerasAreCheckedAgainstTheCountGiven) {
  CkCreateAvatar();
  CkEnableStageplayCameraBind(1, 0, 1);
  EXPECT_EQ(CkGetLastErrorCode(), 0);  // no player yet: nothing is checked
  CkCreateStageplay(&player);
  // The first argument is the camera and the second the avatar. Until a count is given only camera
  // 0 is accepted, so camera 1 yields 20, while the unknown avatar 5 yields 500.
  CkEnableStageplayCameraBind(1, 0, 1);
  EXPECT_EQ(CkGetLastErrorCode(), 20);
  CkEnableStageplayCameraBind(0, 0, 1);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  CkEnableStageplayCameraBind(0, 5, 1);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  CkSetStageplayCameras(4);
  // The count is set, not added: giving 4 twice leaves 4, and camera 3 becomes valid.
  CkSetStageplayCameras(4);
  EXPECT_EQ(ck::g_manager->PlayerBridge().CameraCount(), 4);
  CkEnableStageplayCameraBind(3, 0, 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  CkStageplayMarkRole(0, 1);
  CkStageplayResizeToParent();
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

TEST_F(PlayerApiTest, EverySolvedFrameReachesThePlayerWithContactsAndCentreOfMass) {
  CkCreateAvatar();
  CkCreateAvatar();
  CkCreateStageplay(&player);
  SyntheticFrame f;
  // A contact bit is not always the number of its node: bit 3 lights node 3, but bit 14 lights
  // node 39.
  f.frame.contactFlags = (1u << 3) | (1u << 14);
  f.frame.leftFootContactPoint = 2;
  f.frame.rightFootContactPoint = 4;
  f.leftFoot[2] = {0.1f, 0.2f, 0.3f};
  f.frame.centreOfMass = {1, 2, 3};
  avatar(1).Outputs().PostProcessFrame(0);
  avatar(1).Outputs().UpdatePlayer(&f.frame);

  ASSERT_EQ(player.frames.size(), 1u);
  EXPECT_EQ(player.frames[0].role, 1u);
  // 354 values are 6 for each of the 59 nodes.
  EXPECT_EQ(player.frames[0].values.size(), 354u);
  EXPECT_EQ(player.lightenRole, 1u);
  ASSERT_EQ(player.lightened.size(), 59u);
  for (int node = 0; node < 59; ++node) {
    EXPECT_EQ(player.lightened[static_cast<std::size_t>(node)], node == 3 || node == 39 ? 1 : 0)
        << node;
  }
  // Each foot has ten points, the left one at 0 to 9 and the right one at 10 to 19, so right point
  // 4 is entry 14.
  ASSERT_EQ(player.sticks.size(), 20u);
  // Foot points in output coordinates: (x, -z, y) for a hip height of 0.
  EXPECT_FLOAT_EQ(player.sticks[2].x, 0.1f);
  EXPECT_FLOAT_EQ(player.sticks[2].y, -0.3f);
  EXPECT_FLOAT_EQ(player.sticks[2].z, 0.2f);
  // Naming a contact point is not enough: left point 2 is set in the frame, yet its state stays 0.
  EXPECT_EQ(player.sticks[2].state, 0u);  // left foot not in contact
  EXPECT_EQ(player.sticks[10 + 4].state, 1u);
  EXPECT_EQ(player.sticks[10 + 3].state, 0u);
  ASSERT_EQ(player.gravity.size(), 1u);
  EXPECT_EQ(player.gravity[0].x, 1.0f);
  // The centre of mass is not turned like the foot points: z stays 3, where the swap would have
  // made it 2.
  EXPECT_EQ(player.gravity[0].z, 3.0f);
  EXPECT_EQ(player.events,
            std::vector<std::string>({"create", "frame", "lighten", "contacts", "gravity"}));
}

TEST_F(PlayerApiTest, NoCentreOfMassOrFootPointsOutsideFullBody) {
  CkCreateAvatar();
  CkCreateStageplay(&player);
  SyntheticFrame f;
  f.frame.centreOfMass = {1, 2, 3};
  CkEnableMassShowing(0, 0);
  avatar(0).Outputs().UpdatePlayer(&f.frame);
  ASSERT_EQ(player.gravity.size(), 1u);
  // With mass showing off, the player still gets a centre of mass, but with this fixed value
  // instead of the frame's 2.
  EXPECT_EQ(player.gravity[0].y, 888888.0f);
  CkEnableMassShowing(0, 1);
  avatar(0).Settings().SetSensorCombinationMode(1);
  avatar(0).Outputs().UpdatePlayer(&f.frame);
  // Mass showing is on again here, so it is the combination mode alone that replaces the value.
  EXPECT_EQ(player.gravity.back().x, 888888.0f);
  // Foot points use a different fixed value from the centre of mass, 88888888 against 888888, so
  // one constant cannot serve for both.
  EXPECT_EQ(player.sticks[0].x, 88888888.0f);
  EXPECT_EQ(player.sticks[19].z, 88888888.0f);
  EXPECT_EQ(player.sticks[19].state, 0u);
}

TEST_F(PlayerApiTest, RenderingOffStopsFramesButNotHeaderTexts) {
  CkCreateAvatar();
  CkCreateStageplay(&player);
  SyntheticFrame f;
  CkEnableRendering(0);
  avatar(0).Outputs().UpdatePlayer(&f.frame);
  EXPECT_TRUE(player.frames.empty());
  CkUpdateBvhHeader(0);
  EXPECT_EQ(player.headers.size(), 1u);
  CkEnableRendering(1);
  avatar(0).Outputs().UpdatePlayer(&f.frame);
  // The frame pushed while rendering was off is dropped, not kept for later, so only one arrives.
  EXPECT_EQ(player.frames.size(), 1u);
}

TEST_F(PlayerApiTest, ClosingThePlayerStopsEverything) {
  CkCreateAvatar();
  CkCreateStageplay(&player);
  CkCloseStageplay();
  EXPECT_EQ(player.destroyCalls, 1);
  SyntheticFrame f;
  avatar(0).Outputs().UpdatePlayer(&f.frame);
  CkUpdateBvhHeader(0);
  EXPECT_TRUE(player.frames.empty());
  EXPECT_TRUE(player.headers.empty());
  CkCloseStageplay();
  // A second close finds no player and must not destroy it again.
  EXPECT_EQ(player.destroyCalls, 1);
}

TEST_F(PlayerApiTest, ReleasingTheLibraryDestroysThePlayer) {
  CkCreateAvatar();
  CkCreateStageplay(&player);
  CkLibRelease();
  EXPECT_EQ(player.destroyCalls, 1);
  CkCloseStageplay();
}

// The wait before a header text must not hold up frames pushed meanwhile by solving threads.
TEST_F(PlayerApiTest, FramesPassWhileAHeaderTextWaits) {
  CkCreateAvatar();
  CkCreateAvatar();
  CkCreateStageplay(&player);
  // The header text waits until the frame has gone through.
  testsupport::Latch waiting;
  testsupport::Latch framePassed;
  ck::StageplayWrapper& bridge = ck::g_manager->PlayerBridge();
  // The delay has to be above zero for the text to wait, but the 400 ms are not slept, since the
  // hook below replaces the wait.
  bridge.SetHeaderDelay(std::chrono::milliseconds(400));
  bridge.SetHeaderWait([&](std::chrono::milliseconds) {
    waiting.Open();
    framePassed.Wait();
  });
  std::thread header([] { CkUpdateBvhHeader(0); });
  // The frame may be pushed only once the header thread is inside its wait; otherwise the order
  // checked below would prove nothing about the lock.
  EXPECT_TRUE(waiting.Wait()) << "the header text never waited";
  SyntheticFrame f;
  avatar(1).Outputs().UpdatePlayer(&f.frame);
  framePassed.Open();
  header.join();
  // The hook refers to the local latches, so it must be gone before they are.
  bridge.SetHeaderWait(nullptr);
  std::vector<std::string> order;
  for (const std::string& e : player.events) {
    // The frame also brings lighten, contact and gravity events, which do not matter for this
    // order.
    if (e == "frame" || e == "header") order.push_back(e);
  }
  EXPECT_EQ(order, std::vector<std::string>({"frame", "header"}));
}

// The player is called with the bridge's lock held; an operation of it that calls back into
// the library (player calls included) goes through instead of waiting for itself.
TEST_F(PlayerApiTest, APlayerMayCallBackFromItsOperations) {
  CallingBackPlayer calling;
  ASSERT_EQ(CkCreateAvatar(), 0);
  ASSERT_NE(CkCreateStageplay(&calling), 0u);
  // Pushing from another thread lets the test notice a deadlock by timeout instead of hanging in
  // it.
  std::future<void> pushed = std::async(std::launch::async, [this] {
    SyntheticFrame f;
    avatar(0).Outputs().UpdatePlayer(&f.frame);
  });
  if (pushed.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the player's call back waits for itself";
    // Returning would not help: the future of std::async waits in its destructor for the blocked
    // thread.
    std::abort();
  }
  EXPECT_EQ(calling.avatarsSeen, 1);
  calling.closeFromFrame = true;
  SyntheticFrame f;
  avatar(0).Outputs().UpdatePlayer(&f.frame);
  EXPECT_EQ(calling.destroyCalls, 1) << "closed from its own frame";
  avatar(0).Outputs().UpdatePlayer(&f.frame);
  // The two are the first frame and the one that closed the player; the third is dropped.
  EXPECT_EQ(calling.frames.size(), 2u) << "nothing reaches a closed player";
}

}  // namespace
