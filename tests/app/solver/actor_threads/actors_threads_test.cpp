// Actors added and removed on the GUI thread while another thread pushes frames into the library,
// as the device bridge does from an equipment's I/O thread. A hang fails through the test's
// time-out.
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "CkLib.h"
#include "recordings/recording_rig.h"
#include "threads/stepped_pusher.h"
#include "tlcore/solver/contact_editor.h"
#include "tlcore/solver/output_pipe.h"

namespace {

using appsolvertest::RecordingRig;
using appsolvertest::SimulatedFullBodySuit;
using appsolvertest::SteppedPusher;
using tlcore::solver::Actor;
using tlcore::solver::ActorsManager;
using tlcore::solver::ActorSolver;
using tlcore::solver::ContactEditor;
using tlcore::solver::ContactState;
using tlcore::solver::OutputPipe;

// Pushes the simulated suit's frames into one actor, each push under a mutex of the caller's, as
// the device bridge holds its actor list.
std::function<bool(long long)> pushesInto(RecordingRig& rig, Actor* actor, std::mutex& held) {
  const int frames = static_cast<int>(SimulatedFullBodySuit().deviceFrames.size());
  return [&rig, actor, &held, frames](long long n) {
    std::lock_guard<std::mutex> lock(held);
    rig.Push(actor, static_cast<int>(n % frames), 1);
    return true;
  };
}

// A delegate that needs the pushing thread's mutex for every notification.
class LockingDelegate : public ActorsManager::IDelegate {
 public:
  explicit LockingDelegate(std::mutex& held) : held_(held) {}
  void OnCurrentActorChanging(Actor*, Actor*, ActorsManager*) override { Take(); }
  void OnCurrentActorChanged(Actor*, Actor*, ActorsManager*) override { Take(); }
  void OnActorSelected(Actor*, ActorsManager*) override { Take(); }
  void OnActorDeselected(Actor*, ActorsManager*) override { Take(); }
  void OnActorAdded(Actor*, ActorsManager*) override { Take(); }
  void OnActorRemoving(Actor*, ActorsManager*) override { Take(); }
  int taken = 0;

 private:
  void Take() {
    std::lock_guard<std::mutex> lock(held_);
    ++taken;
  }
  std::mutex& held_;
};

TEST(ActorsWhileFramesArePushed, DelegatesMayWaitForTheLockOfThePushingThread) {
  RecordingRig rig;
  Actor* pushed = rig.AddSuitActor();
  std::mutex bridgeMutex;
  LockingDelegate delegate(bridgeMutex);
  rig.layer.actors.AddDelegate(&delegate);
  {
    SteppedPusher pusher(pushesInto(rig, pushed, bridgeMutex));
    pusher.Allow(5);
    ASSERT_TRUE(pusher.WaitForAllowedPushes());
    for (int round = 0; round < 30; ++round) {
      pusher.Allow(2);  // pushed while the actor comes and goes
      Actor* added = rig.layer.actors.AddActor(new Actor, true);
      rig.layer.actors.SelectActor(added, true);
      rig.layer.actors.RemoveActor(added, true);
      ASSERT_TRUE(pusher.WaitForAllowedPushes());
    }
  }
  EXPECT_EQ(delegate.taken, 30 * 8);
  rig.layer.actors.RemoveDelegate(&delegate);
}

// Checks every actor that a library callback names: it must be the pushed one, at index 0.
class CallbackChecker : public ContactEditor::IContactListener,
                        public ActorSolver::ICalibrationDelegate {
 public:
  explicit CallbackChecker(Actor* expected) : expected_(expected) {}
  void OnContactData(const ContactState*, int, int, Actor* actor) override { Check(actor); }
  void OnCalibrationProgress(Actor* actor, double) override { Check(actor); }
  void Check(Actor* actor) {
    ++callbacks;
    if (actor != expected_ || actor->GetAvatarIndex() != 0) ++wrong;
  }
  std::atomic<int> callbacks{0};
  std::atomic<int> wrong{0};

 private:
  Actor* expected_;
};

TEST(ActorsWhileFramesArePushed, CallbacksNameListedActorsWhileOthersComeAndGo) {
  RecordingRig rig;
  OutputPipe pipe;
  pipe.Initialize();
  Actor* pushed = rig.AddSuitActor();
  CallbackChecker checker(pushed);
  ContactEditor editor(&rig.layer.actors);
  editor.AddContactListener(&checker);
  editor.EnableContactDataCallback(true);
  rig.layer.actorSolver.AddCalibrationDelegate(&checker);
  rig.layer.actorSolver.CalibrateAvatar(0, pushed);
  std::atomic<int> bvhFrames{0}, bvhWrong{0};
  OutputPipe::Listener* listener = pipe.CreateListener(0);
  listener->SetBvhDataHandler([&](const auto* frame, int) {
    std::int32_t avatar = -1;
    std::memcpy(&avatar, reinterpret_cast<const std::uint8_t*>(frame) + 10, sizeof avatar);
    ++bvhFrames;
    if (avatar != 0) ++bvhWrong;
  });

  std::mutex bridgeMutex;
  {
    SteppedPusher pusher(pushesInto(rig, pushed, bridgeMutex));
    pusher.Allow(5);
    ASSERT_TRUE(pusher.WaitForAllowedPushes());
    for (int round = 0; round < 200; ++round) {
      pusher.Allow(2);  // pushed while the actors come and go
      Actor* a = rig.layer.actors.AddActor(new Actor, true);
      Actor* b = rig.layer.actors.AddActor(new Actor, true);
      Actor* c = rig.layer.actors.AddActor(new Actor, true);
      // The middle one first: the last one moves down an index.
      rig.layer.actors.RemoveActor(b, true);
      rig.layer.actors.RemoveActor(a, true);
      rig.layer.actors.RemoveActor(c, true);
      ASSERT_TRUE(pusher.WaitForAllowedPushes());
    }
  }
  pipe.DestroyListener(listener);
  editor.EnableContactDataCallback(false);
  rig.layer.actorSolver.RemoveCalibrationDelegate(&checker);
  pipe.Release();

  EXPECT_GT(checker.callbacks.load(), 0);
  EXPECT_EQ(checker.wrong.load(), 0);
  EXPECT_GT(bvhFrames.load(), 0);
  EXPECT_EQ(bvhWrong.load(), 0);
  EXPECT_EQ(rig.layer.actors.GetActorCount(), 1);
  EXPECT_EQ(CkGetAvatarCount(), 1);
}

}  // namespace
