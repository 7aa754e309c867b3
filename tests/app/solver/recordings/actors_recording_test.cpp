// The actors manager over the real library: the events of adding, removing, selecting and
// reloading actors, in order, as one table.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CkLib.h"
#include "fixtures/event_log.h"
#include "recordings/recording_rig.h"

namespace {

using appsolvertest::EventLog;
using appsolvertest::RecordingRig;
using tlcore::solver::Actor;
using tlcore::solver::CoreSolver;
using Events = std::vector<std::string>;

// Runs a table of scenarios against the actors manager and compares the events it raises with an
// exact list. For each row a new rig and log are made, setUp brings the manager into its starting
// state, the log is emptied, act does the step under test, and check looks at the state left
// behind. In the event texts the new current actor stands left of the arrow and the previous one
// right of it, with a dash for none.
struct Row {
  const char* name;
  // Prepares the rig; its events are not part of the row.
  std::function<void(RecordingRig&)> setUp;
  std::function<void(RecordingRig&)> act;
  // Compared as a whole and in order, so an additional event fails the row just as a missing one
  // does.
  Events expected;
  // Runs even when the events differ, because that comparison does not end the test.
  std::function<void(RecordingRig&)> check;
};

// Looks the actor up at the moment of the call: once Char00 of two actors is removed, index 0
// gives Char01.
Actor* ActorAt(RecordingRig& rig, int i) { return rig.layer.actors.GetActor(i); }

// Opens a copy of the rig's three-actor recording under a name of its own.
void OpenCopy(RecordingRig& rig, const std::string& recording, const std::string& name) {
  // copy_file fails when the target exists, so two copies within one rig need different names.
  const std::string copy = rig.folder.File(name);
  std::filesystem::copy_file(recording, copy);
  ASSERT_TRUE(rig.layer.controller.Open(copy, true));
}

TEST(ActorsWithTheLibrary, EventOrders) {
  // Lives outside the table because the last row's setUp writes the path and its act reads it,
  // both through a reference.
  std::string recording;  // made by the row that needs it
  const Row rows[] = {
      {"the first actor becomes current",
       [](RecordingRig&) {},
       [](RecordingRig& r) { r.layer.actors.AddActor(new Actor, true); },
       {"added Char00", "changing Char00 <- -", "changed Char00 <- -"},
       [](RecordingRig& r) { EXPECT_EQ(r.layer.actors.GetCurrentActor(), ActorAt(r, 0)); }},
      {"a second actor becomes current as well",
       [](RecordingRig& r) { r.layer.actors.AddActor(new Actor, true); },
       [](RecordingRig& r) { r.layer.actors.AddActor(new Actor, true); },
       {"added Char01", "changing Char01 <- Char00", "changed Char01 <- Char00"},
       [](RecordingRig& r) { EXPECT_EQ(r.layer.actors.GetCurrentActor(), ActorAt(r, 1)); }},
      {"removing the current actor of two makes the other current",
       [](RecordingRig& r) {
         // A source is set so that check can tell it survives while an actor is left; the next row
         // shows it dropping to kNoSource with the last one.
         r.layer.core.SetRunningMode(CoreSolver::kLive, true);
         r.layer.actors.AddActor(new Actor, true);
         r.layer.actors.AddActor(new Actor, true);
       },
       [](RecordingRig& r) { r.layer.actors.RemoveActor(ActorAt(r, 1), true); },
       {"removing Char01", "changing Char00 <- Char01", "changed Char00 <- Char01"},
       [](RecordingRig& r) {
         EXPECT_EQ(r.layer.actors.GetActorCount(), 1);
         EXPECT_EQ(r.layer.actors.GetCurrentActor(), ActorAt(r, 0));
         EXPECT_EQ(r.layer.core.GetRunningMode(), CoreSolver::kLive);
       }},
      {"removing the last actor leaves no current actor and no source",
       [](RecordingRig& r) {
         r.layer.core.SetRunningMode(CoreSolver::kLive, true);
         r.layer.actors.AddActor(new Actor, true);
       },
       [](RecordingRig& r) { r.layer.actors.RemoveActor(ActorAt(r, 0), true); },
       {"removing Char00", "changing - <- Char00", "changed - <- Char00"},
       [](RecordingRig& r) {
         EXPECT_EQ(r.layer.actors.GetCurrentActor(), nullptr);
         EXPECT_EQ(r.layer.core.GetRunningMode(), CoreSolver::kNoSource);
         // Asks the library itself, so the avatar must be gone there and not just from the
         // manager's list.
         EXPECT_EQ(CkGetAvatarCount(), 0);
       }},
      {"a selected actor is deselected before it is removed",
       [](RecordingRig& r) {
         r.layer.actors.AddActor(new Actor, true);
         r.layer.actors.AddActor(new Actor, true);
       },
       [](RecordingRig& r) {
         r.layer.actors.SelectActor(ActorAt(r, 0), true);
         // Char01 was added last and is the current actor, so removing Char00 brings no changing
         // or changed event.
         r.layer.actors.RemoveActor(ActorAt(r, 0), true);
       },
       {"selected Char00", "deselected Char00", "removing Char00"},
       [](RecordingRig& r) {
         EXPECT_EQ(r.layer.actors.GetSelectedActorCount(), 0);
         // The remaining actor moves down to avatar index 0 but keeps the name it got as the
         // second one.
         EXPECT_EQ(ActorAt(r, 0)->GetAvatarIndex(), 0);
         EXPECT_EQ(ActorAt(r, 0)->GetName(), "Char01");
       }},
      {"selecting twice selects once",
       [](RecordingRig& r) { r.layer.actors.AddActor(new Actor, true); },
       [](RecordingRig& r) {
         r.layer.actors.SelectActor(ActorAt(r, 0), true);
         // Already selected, so this call must stay silent; the same holds for the second
         // deselection below.
         r.layer.actors.SelectActor(ActorAt(r, 0), true);
         r.layer.actors.DeselectActor(ActorAt(r, 0), true);
         r.layer.actors.DeselectActor(ActorAt(r, 0), true);
       },
       {"selected Char00", "deselected Char00"},
       [](RecordingRig&) {}},
      {"a recording's three avatars are loaded, then reloaded with the next recording",
       [&recording](RecordingRig& r) {
         // Record removes the actors it made before it returns, so the three that act replaces
         // come from opening the first copy.
         recording = r.Record(3);
         OpenCopy(r, recording, "first.raw");
       },
       [&recording](RecordingRig& r) { OpenCopy(r, recording, "second.raw"); },
       {"changing - <- Char00", "changed - <- Char00", "all removing", "loaded", "reloaded",
        "changing Char00 <- -", "changed Char00 <- -"},
       [](RecordingRig& r) {
         ASSERT_EQ(r.layer.actors.GetActorCount(), 3);
         std::set<std::uint32_t> ids;
         for (int i = 0; i < 3; ++i) {
           Actor* actor = ActorAt(r, i);
           EXPECT_EQ(actor->GetAvatarIndex(), i);
           EXPECT_EQ(actor->GetKind(), Actor::kFileActor);
           EXPECT_EQ(actor->GetName(), "Char0" + std::to_string(i));
           EXPECT_EQ(r.layer.actors.GetActorById(actor->GetId()), actor);
           // The set drops duplicates, so a size of 3 at the end proves that the ids differ.
           ids.insert(actor->GetId());
         }
         EXPECT_EQ(ids.size(), 3u);
         EXPECT_EQ(r.layer.actors.GetCurrentActor(), ActorAt(r, 0));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A rig per row starts the naming again at Char00, which the expected texts depend on.
    RecordingRig rig;
    EventLog log;
    rig.layer.actors.AddDelegate(&log);
    row.setUp(rig);
    // Without this, the second row would begin with the events of Char00 from its setUp.
    log.Take();
    row.act(rig);
    EXPECT_EQ(log.Take(), row.expected);
    row.check(rig);
    // The log is destroyed before the rig, so it is detached while both still exist.
    rig.layer.actors.RemoveDelegate(&log);
  }
}

}  // namespace
