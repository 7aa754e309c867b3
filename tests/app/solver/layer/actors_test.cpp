// The actors manager against the library's test double: refused avatars, the lock rules around
// its notifications, ids, file actors' names and receiving rates.
#include <future>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/event_log.h"
#include "fixtures/scripted_player.h"
#include "fixtures/solver_layer.h"

namespace {

using appsolvertest::EventLog;
using appsolvertest::ScriptedPlayer;
using appsolvertest::SolverLayer;
using tlcore::solver::Actor;
using tlcore::solver::ActorsManager;
using tlcore::solver::VTLocalFileActor;

// The event log is attached before a test adds its first actor, so additions are recorded too.
// Tests that care only about later events empty it with Take.
class ActorsLayerTest : public ::testing::Test {
 protected:
  ActorsLayerTest() { layer.actors.AddDelegate(&log); }

  ckdouble::FreshDouble fresh;
  SolverLayer<ScriptedPlayer> layer;
  EventLog log;
};

// Counts its destruction.
class CountedActor : public Actor {
 public:
  // The counter lives in the test and not in the actor, because it is read after the actor is
  // gone.
  explicit CountedActor(int* destroyed) : destroyed_(destroyed) {}
  ~CountedActor() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// AddActor takes over the actor even when it fails. The refused one must be destroyed exactly
// once, and the manager must look as it did before the call, with the first actor still current
// and still found by its id.
TEST_F(ActorsLayerTest, ARefusedAvatarAddsNothingAndTellsNobody) {
  Actor* first = layer.actors.AddActor(new Actor, true);
  log.Take();
  // From here on the library answers -1 in place of an avatar index, which the manager has to
  // treat as a refusal.
  ckdouble::SetAnswer("CkCreateAvatar", -1);
  int destroyed = 0;

  EXPECT_EQ(layer.actors.AddActor(new CountedActor(&destroyed), true), nullptr);

  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(log.Events().empty());
  // The failing path must also leave the solving factor running. A suspension that outlived the
  // refusal would affect the actors that remain.
  EXPECT_FALSE(layer.factor->IsSuspended());
  EXPECT_EQ(layer.actors.GetActorCount(), 1);
  EXPECT_EQ(layer.actors.GetCurrentActor(), first);
  EXPECT_EQ(layer.actors.GetActorById(first->GetId()), first);
}

// Whether another thread could take the solver mutex right now.
bool SolverMutexFree(tlcore::solver::ActorSolver& solver) {
  // The attempt is made on another thread because the calling thread may itself hold the mutex:
  // locking it again there is undefined for a plain mutex and would succeed for a recursive one. A
  // successful lock is released at once, and get waits for the answer.
  return std::async(std::launch::async,
                    [&solver] {
                      if (!solver.SolverMutex().try_lock()) return false;
                      solver.SolverMutex().unlock();
                      return true;
                    })
      .get();
}

// Notes, for every notification, whether the solver mutex was free.
class LockProbe : public ActorsManager::IDelegate {
 public:
  explicit LockProbe(tlcore::solver::ActorSolver& solver) : solver_(solver) {}
  void OnCurrentActorChanging(Actor*, Actor*, ActorsManager*) override { Probe("changing"); }
  void OnCurrentActorChanged(Actor*, Actor*, ActorsManager*) override { Probe("changed"); }
  void OnActorDeselected(Actor*, ActorsManager*) override { Probe("deselected"); }
  void OnActorAdded(Actor*, ActorsManager*) override { Probe("added"); }
  void OnActorRemoving(Actor*, ActorsManager*) override { Probe("removing"); }
  void OnActorsLoaded(ActorsManager*) override { Probe("loaded"); }
  void OnAllActorsRemoving(ActorsManager*) override { Probe("all removing"); }
  void OnActorsReloaded(ActorsManager*) override { Probe("reloaded"); }

  // The set proves that each kind of notification really came. Without it, an empty heldDuring
  // could simply mean that nothing was heard.
  std::set<std::string> heard;
  std::vector<std::string> heldDuring;

 private:
  void Probe(const std::string& event) {
    heard.insert(event);
    if (!SolverMutexFree(solver_)) heldDuring.push_back(event);
  }
  tlcore::solver::ActorSolver& solver_;
};

// Two opposite rules are checked. Delegates are called with the solver mutex free, so they can
// call back into the solver without a deadlock, while creating and removing avatars must happen
// with it held.
TEST_F(ActorsLayerTest, NotificationsComeWithNoLockHeldAndLibraryChangesUnderTheSolverMutex) {
  LockProbe probe(layer.actorSolver);
  layer.actors.AddDelegate(&probe);
  std::vector<std::string> freeDuringLibraryCall;
  for (const char* call : {"CkCreateAvatar", "CkRemoveAvatar"}) {
    // The name is captured by value because the hook runs long after the loop variable has gone.
    // The vectors are captured by reference and outlive the library calls below.
    ckdouble::SetHook(call, [&, call] {
      if (SolverMutexFree(layer.actorSolver)) freeDuringLibraryCall.push_back(call);
    });
  }

  // The steps from here to RemoveAllActors are chosen so that together they bring about all eight
  // notifications.
  Actor* a = layer.actors.AddActor(new Actor, true);
  Actor* b = layer.actors.AddActor(new Actor, true);
  layer.actors.SelectActor(b, true);
  layer.actors.RemoveActor(b, true);
  layer.actors.RemoveActor(a, true);
  // The next two calls go straight to the library without the mutex and would be reported as
  // violations, so the hook is removed first. They give the reload avatars to find.
  ckdouble::SetHook("CkCreateAvatar", {});
  CkCreateAvatar();
  CkCreateAvatar();
  layer.actors.ReloadActors();
  layer.actors.RemoveAllActors();

  EXPECT_EQ(probe.heard, std::set<std::string>({"changing", "changed", "deselected", "added",
                                                "removing", "loaded", "all removing", "reloaded"}));
  // The message after the arrows is evaluated only when the expectation fails, so front is not
  // called on an empty vector.
  EXPECT_TRUE(probe.heldDuring.empty()) << probe.heldDuring.front();
  EXPECT_TRUE(freeDuringLibraryCall.empty()) << freeDuringLibraryCall.front();
  // The probe is a local and ends before the layer does, so it has to be taken off the list here.
  layer.actors.RemoveDelegate(&probe);
}

TEST_F(ActorsLayerTest, IdsAreUniqueAndUnknownIdsFindNothing) {
  std::set<std::uint32_t> ids;
  for (int i = 0; i < 5; ++i) ids.insert(layer.actors.AddActor(new Actor, false)->GetId());
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids.count(0), 0u);
  // Looks for the smallest positive number that was not handed out. If the ids were 1 to 5, this
  // would be 6. No particular numbering is assumed.
  std::uint32_t unknown = 1;
  while (ids.count(unknown) != 0) ++unknown;
  EXPECT_EQ(layer.actors.GetActorById(unknown), nullptr);
  for (std::uint32_t id : ids) EXPECT_EQ(layer.actors.GetActorById(id)->GetId(), id);
}

TEST_F(ActorsLayerTest, FileActorsWithoutANameAreNamedAfterTheirAvatarIndex) {
  // The three avatars cover the three cases: index 0 has a blank name, index 1 was never given one
  // and index 2 has a real one. Blank counts as missing, so the first two get names built from
  // their index in two digits.
  CkCreateAvatar();
  CkCreateAvatar();
  CkCreateAvatar();
  CkSetAvatarName(0, " ");
  CkSetAvatarName(2, "Dancer");
  layer.actors.ReloadActors();

  ASSERT_EQ(layer.actors.GetActorCount(), 3);
  EXPECT_EQ(layer.actors.GetActor(0)->GetName(), "Char00");
  EXPECT_EQ(layer.actors.GetActor(1)->GetName(), "Char01");
  EXPECT_EQ(layer.actors.GetActor(2)->GetName(), "Dancer");
  EXPECT_EQ(layer.actors.GetActor(1)->GetKind(), Actor::kFileActor);
  // Only the two generated names are announced as renames, and they come before the load notice,
  // so delegates see final names. The first actor then becomes current, with no actor before it.
  EXPECT_EQ(log.Events(),
            std::vector<std::string>({"renamed Char00", "renamed Char01", "loaded", "reloaded",
                                      "changing Char00 <- -", "changed Char00 <- -"}));
}

TEST_F(ActorsLayerTest, AFileActorKnowsItsFingerSensors) {
  CkCreateAvatar();
  CkCreateAvatar();
  // The sensor is bound for avatar 1 only. The avatar at index 0 serves as the counterexample with
  // no finger bone bound.
  CkBindSensor(1, 30, 102);  // RightHandIndex1
  layer.actors.ReloadActors();
  const auto* bare = dynamic_cast<VTLocalFileActor*>(layer.actors.GetActor(0));
  const auto* gloved = dynamic_cast<VTLocalFileActor*>(layer.actors.GetActor(1));
  ASSERT_NE(bare, nullptr);
  ASSERT_NE(gloved, nullptr);
  EXPECT_FALSE(bare->HasFingerSensors());
  EXPECT_TRUE(gloved->HasFingerSensors());
}

TEST_F(ActorsLayerTest, ReceivingRatesArePerUnitOfPlaySpeed) {
  Actor* actor = layer.actors.AddActor(new Actor, false);
  const struct {
    float speed;
    float rate;  // the library reports 1.0 for every bone
  } cases[] = {{1.0f, 1.0f}, {2.0f, 0.5f}, {0.0f, 1.0f}, {-1.0f, 1.0f}};
  // The library's rate is divided by the play speed, so 1.0 at double speed becomes 0.5. For zero
  // and negative speeds the rate is passed through unchanged, which also avoids a division by
  // zero.
  for (const auto& c : cases) {
    layer.controller.SetSpeed(c.speed);
    float rates[255];
    actor->GetSensorReceivingStatus(rates);
    EXPECT_FLOAT_EQ(rates[0], c.rate) << c.speed;
    EXPECT_FLOAT_EQ(rates[166], c.rate) << c.speed;
    // The array has more slots than there are bones with a rate. Slot 166 is still filled, while
    // slot 200 must be set to zero and not left with whatever was in the array.
    EXPECT_FLOAT_EQ(rates[200], 0.0f) << c.speed;
  }
}

TEST_F(ActorsLayerTest, LeavingLiveWorkDropsTheSelectionSilentlyAndResetsEveryActor) {
  struct ResetCounter : Actor {
    void Reset() override { ++resets; }
    int resets = 0;
  };
  auto* a = static_cast<ResetCounter*>(layer.actors.AddActor(new ResetCounter, false));
  layer.actors.SelectActor(a, false);
  // Entering live work is the control: no actor is reset and the selection stands. The log is then
  // emptied so that only the way out is judged.
  layer.core.SetRunningMode(tlcore::solver::CoreSolver::kLive, true);
  EXPECT_EQ(a->resets, 0);
  EXPECT_TRUE(a->IsSelected());
  log.Take();

  // Leaving live mode resets the actor once and drops its selection, both on the actor and in the
  // manager's count. No delegate hears of it, so code that follows the selection through
  // notifications will not notice.
  layer.core.SetRunningMode(tlcore::solver::CoreSolver::kRecording, true);
  EXPECT_EQ(a->resets, 1);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(layer.actors.GetSelectedActorCount(), 0);
  EXPECT_TRUE(log.Events().empty());
}

}  // namespace
