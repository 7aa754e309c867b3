// The actor solver against the library's test double: what reaches the library, what is kept on
// the actor, and what the listeners hear.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/scripted_player.h"
#include "fixtures/solver_layer.h"

namespace {

using appsolvertest::ScriptedPlayer;
using appsolvertest::SolverLayer;
using tlcore::solver::Actor;
using tlcore::solver::ActorSolver;
using tlcore::solver::KalmanParameters;
using tlcore::solver::VTLocalFileActor;

// What the listeners hear, in order.
class HeardLog : public ActorSolver::ISolvingFactorsListener {
 public:
  // Of the whole record only constrainHands goes into the log, read while the call lasts. The
  // pointer is not kept, so later changes to the record cannot alter what was heard.
  void OnKalmanParametersChanged(const KalmanParameters* p, Actor*) override {
    heard.push_back("kalman hands " + std::to_string(p->constrainHands));
  }
  void OnSmoothFilterEnabled(bool on, Actor*) override {
    heard.push_back("smooth " + std::to_string(on));
  }
  void OnBoneDimensionsChanged(Actor*) override { heard.push_back("dimensions"); }
  void OnSensorCombinationModeChanged(int mode, Actor*) override {
    heard.push_back("mode " + std::to_string(mode));
  }
  void OnFramesRecalculating(int start, int end, Actor*) override {
    heard.push_back("recalculating " + std::to_string(start) + " " + std::to_string(end));
  }
  void OnFramesRecalculated(int start, int end, Actor*) override {
    heard.push_back("recalculated " + std::to_string(start) + " " + std::to_string(end));
  }
  void OnKalmanFlagChanged(int kind, bool value, Actor*) override {
    heard.push_back("flag " + std::to_string(kind) + " " + std::to_string(value));
  }
  std::vector<std::string> heard;
};

// Everything one case works on. Members are built in the order they are declared and destroyed in
// reverse, so the double is in place before the layer and outlives it, and the solver reference is
// bound to a layer that already exists.
struct Rig {
  Rig() {
    // The listener goes in before the actors, and both logs are emptied at the end, so whatever
    // adding the actors caused cannot show up in a case's expectations.
    layer.actorSolver.AddSolvingFactorsListener(&listener);
    // The order of these two calls matters: the first actor answers to avatar index 0 in the
    // library and the second to index 1. The tests that fire library callbacks rely on these
    // indexes.
    actor = layer.actors.AddActor(new Actor, false);
    fileActor = layer.actors.AddActor(new VTLocalFileActor, false);
    ckdouble::ClearCalls();
    listener.heard.clear();
  }
  // Library calls by name since the rig was made.
  std::vector<std::string> Library() { return ckdouble::CallNames(); }
  // Keeps the library's call order and repeats, whatever the order of the names passed in.
  // Comparing the result with a list therefore checks which calls were made, how often and in what
  // sequence, while other library calls are ignored.
  std::vector<std::string> LibraryCallsTo(std::initializer_list<const char*> names) {
    std::vector<std::string> found;
    for (const std::string& call : ckdouble::CallNames()) {
      for (const char* name : names) {
        if (call == name) found.push_back(call);
      }
    }
    return found;
  }

  ckdouble::FreshDouble fresh;
  SolverLayer<ScriptedPlayer> layer;
  HeardLog listener;
  Actor* actor = nullptr;
  Actor* fileActor = nullptr;
  ActorSolver& solver = layer.actorSolver;
};

// Each row is a scenario with its own body. The rows share no state because the loop at the end
// makes a new Rig for each.
TEST(ActorSolverTest, EdgeCases) {
  const struct {
    const char* name;
    std::function<void(Rig&)> run;
  } cases[] = {
      {"a device actor's mode is undetermined until set, and 5 reaches no library",
       [](Rig& r) {
         // A device actor that was never given a mode reads as 5. Setting 5 explicitly is still
         // announced to the listener, but there is no library call for it.
         EXPECT_EQ(r.solver.GetSensorCombinationMode(r.actor), 5);
         r.solver.SetSensorCombinationMode(5, r.actor);
         EXPECT_TRUE(ckdouble::CallsTo("CkSetSensorCombinationMode").empty());
         r.solver.SetSensorCombinationMode(4, r.actor);
         // The layer and the library number this mode differently: 4 here goes out as 0. The file
         // actor case below shows the way back, where the library's 0 is read as 4. The other zero
         // is the index of the first avatar.
         EXPECT_EQ(ckdouble::CallsTo("CkSetSensorCombinationMode").at(0).args,
                   std::vector<double>({0, 0}));
         EXPECT_EQ(r.solver.GetSensorCombinationMode(r.actor), 4);
         EXPECT_EQ(r.listener.heard, std::vector<std::string>({"mode 5", "mode 4"}));
       }},
      {"a refused mode is kept and heard all the same",
       [](Rig& r) {
         // The answer 0 means the library turned the mode down. The layer does not roll back: the
         // actor keeps mode 2 and the listener hears it just as after a success.
         ckdouble::SetAnswer("CkSetSensorCombinationMode", 0);
         r.solver.SetSensorCombinationMode(2, r.actor);
         EXPECT_EQ(r.solver.GetSensorCombinationMode(r.actor), 2);
         EXPECT_EQ(r.listener.heard, std::vector<std::string>({"mode 2"}));
       }},
      {"a file actor's mode is the library's",
       [](Rig& r) {
         // No mode is set on the file actor first. The 4 can only come from asking the library and
         // translating its 0, unlike the device actor above, which answers from what was stored on
         // it.
         ckdouble::SetAnswer("CkGetSensorCombinationMode", 0);
         EXPECT_EQ(r.solver.GetSensorCombinationMode(r.fileActor), 4);
       }},
      {"SetKalmanFlag writes back the whole record with one switch changed",
       [](Rig& r) {
         // These values are put into the library's record beforehand so that an update built from
         // defaults would be noticed. Writing a new record with just the hand switch would lose
         // the 123.5 and clear the feet and hip contacts.
         ckdouble::KalmanRecord().aERR = 123.5f;
         ckdouble::KalmanRecord().feetContacts = 1;
         ckdouble::KalmanRecord().handContacts = 1;
         ckdouble::KalmanRecord().hipContact = 1;
         // Kind 1 is the hands switch, so handContacts alone drops from 1 to 0. The layer has to
         // read the current record, change that one field and write everything back.
         r.solver.SetKalmanFlag(1, false, r.actor);
         EXPECT_FLOAT_EQ(ckdouble::KalmanRecord().aERR, 123.5f);
         EXPECT_EQ(ckdouble::KalmanRecord().feetContacts, 1);
         EXPECT_EQ(ckdouble::KalmanRecord().handContacts, 0);
         EXPECT_EQ(ckdouble::KalmanRecord().hipContact, 1);
         // One flag change is heard twice: first as a change of the whole record, then as the
         // single flag with its kind and value. Listeners can count on that order.
         EXPECT_EQ(r.listener.heard, std::vector<std::string>({"kalman hands 0", "flag 1 0"}));
         EXPECT_FALSE(r.solver.GetKalmanFlag(ActorSolver::kHands, r.actor));
         EXPECT_TRUE(r.solver.GetKalmanFlag(ActorSolver::kHip, r.actor));
       }},
      {"a Kalman flag of an unknown kind is false and changes nothing",
       [](Rig& r) {
         // The feet switch starts at 1, so a kind that fell through to the first switch would be
         // caught: clearing it would leave 0.
         ckdouble::KalmanRecord().feetContacts = 1;
         EXPECT_FALSE(r.solver.GetKalmanFlag(3, r.actor));
         r.solver.SetKalmanFlag(3, false, r.actor);
         EXPECT_EQ(ckdouble::KalmanRecord().feetContacts, 1);
         // An unknown kind is not dropped silently. The record keeps its values, yet both
         // notifications go out, and the second carries the kind 3 as it was passed in.
         EXPECT_EQ(r.listener.heard, std::vector<std::string>({"kalman hands 0", "flag 3 0"}));
       }},
      {"the actor's own step constraint overrides the library's",
       [](Rig& r) {
         // The three outputs come from two places. Before a step constraint is set, all are the
         // library's. Afterwards the constraint is the actor's 0.7, while the joint stiffness is
         // still the library's 0.25.
         float joint = 0, step = 0, constraint = 0;
         r.solver.GetStiffnessPercent(&joint, &step, &constraint, r.actor);
         EXPECT_FLOAT_EQ(constraint, 0.75f);  // the double's value
         r.solver.SetStepConstraint(0.7, r.actor);
         r.solver.GetStiffnessPercent(&joint, &step, &constraint, r.actor);
         EXPECT_FLOAT_EQ(constraint, 0.7f);
         EXPECT_FLOAT_EQ(joint, 0.25f);
         // Keeping the value on the actor does not replace telling the library. The setter does
         // both, and reading the percentages twice adds no further call.
         EXPECT_EQ(ckdouble::CallsTo("CkSetStepConstraint").size(), 1u);
       }},
      {"upper body needs an arm, the upper back and the hips",
       [](Rig& r) {
         // Bones 11 to 14 and 18 provide the arm and the upper back but not the hips, so mode 1 is
         // still refused. Binding bone 0 completes the set, and nothing else changes between the
         // two checks.
         for (int bone : {11, 12, 13, 14, 18}) r.solver.BindSensor(bone, 1, r.actor);
         EXPECT_FALSE(r.solver.HasSensorsForCombination(1, r.actor));
         r.solver.BindSensor(0, 1, r.actor);
         EXPECT_TRUE(r.solver.HasSensorsForCombination(1, r.actor));
         // No mode was set in this case, so the answer for mode 1 follows from the bound bones
         // rather than from a stored mode. The same bones are not enough for mode 2, the full
         // body.
         EXPECT_TRUE(r.solver.IsSensorCombinationMode(1, r.actor));
         EXPECT_FALSE(r.solver.IsSensorCombinationMode(2, r.actor));
         EXPECT_TRUE(r.solver.HasSensorsForCombination(7, r.actor));  // a mode without bones
       }},
      {"switching down to an arm from full body needs one arm's forearm",
       [](Rig& r) {
         // Mode 2 is the full body and mode 0 the single arm. Without sensors the switch is
         // refused, and bone 13, one forearm, is enough to allow it; the other arm may stay
         // unbound.
         r.solver.SetSensorCombinationMode(2, r.actor);
         EXPECT_FALSE(r.solver.CanSwitchCombinationMode(0, r.actor));
         r.solver.BindSensor(13, 1, r.actor);
         EXPECT_TRUE(r.solver.CanSwitchCombinationMode(0, r.actor));
         // Staying in the current mode does not count as a switch, and neither does an unknown
         // mode such as 9.
         EXPECT_FALSE(r.solver.CanSwitchCombinationMode(2, r.actor));
         EXPECT_FALSE(r.solver.CanSwitchCombinationMode(9, r.actor));
         // From the undetermined mode 5 the switch to mode 1 is refused as well. The test sets 5
         // explicitly because the actor was in mode 2 until here.
         r.solver.SetSensorCombinationMode(5, r.actor);
         EXPECT_FALSE(r.solver.CanSwitchCombinationMode(1, r.actor));
       }},
      {"recalculating while paused leaves the player paused",
       [](Rig& r) {
         // The hook runs inside the library call and writes into the listener's own log. One list
         // then shows that the start was announced before the library worked and the end only
         // after it returned.
         ckdouble::SetHook("CkCalculateFrames", [&r] { r.listener.heard.push_back("library"); });
         r.solver.CalculateFrames(3, 9, r.fileActor);
         // Nothing was opened or played in this rig, so the recalculation has no playback to
         // interrupt and must not touch the player at all.
         EXPECT_TRUE(r.layer.player.Calls().empty());
         EXPECT_EQ(r.listener.heard,
                   std::vector<std::string>({"recalculating 3 9", "library", "recalculated 3 9"}));
       }},
      {"recalculating while playing pauses the player and resumes it",
       [](Rig& r) {
         r.layer.controller.Open("take.raw", true);
         // Playing in reverse makes the check stricter than playing forward: after the pause and
         // the resume the controller must still report state 2. A resume that always went forward
         // would be caught.
         r.layer.controller.ReversePlay(true);
         r.layer.player.ClearCalls();
         // Checked while the library is at work: the pause has already been issued and the play
         // has not. The final list alone could not show on which side of the library call each of
         // them fell.
         ckdouble::SetHook("CkCalculateFrames", [&r] {
           EXPECT_EQ(r.layer.player.Calls(), std::vector<std::string>({"pause"}));
         });
         r.solver.CalculateFrames(3, 9, r.fileActor);
         EXPECT_EQ(r.layer.player.Calls(), std::vector<std::string>({"pause", "play"}));
         EXPECT_EQ(r.layer.controller.GetPlayState(), 2);
       }},
      {"zeroing a paused file actor steps back twice and forward twice around the library",
       [](Rig& r) {
         // The recording is opened and then paused because the stepping applies to a paused
         // player. Clearing the calls afterwards leaves only those that zeroing makes.
         r.layer.controller.Open("take.raw", true);
         r.layer.controller.Pause(true);
         r.layer.player.ClearCalls();
         // At the moment of the library call both backward steps are done and no forward step has
         // been made. The two forward steps that follow bring the player back to the frame it
         // started on.
         ckdouble::SetHook("CkZeroOutPosition", [&r] {
           EXPECT_EQ(r.layer.player.Calls(), std::vector<std::string>({"prev", "prev"}));
         });
         r.solver.ZeroOutPosition(r.fileActor);
         EXPECT_EQ(r.layer.player.Calls(),
                   std::vector<std::string>({"prev", "prev", "next", "next"}));
         r.layer.player.ClearCalls();
         // The hook has to go before the second call. A device actor causes no steps, so the
         // hook's expectation of two backward steps would fail there.
         ckdouble::SetHook("CkZeroOutPosition", {});
         r.solver.ZeroOutPosition(r.actor);
         EXPECT_TRUE(r.layer.player.Calls().empty());
         // Two library calls in total, one for each actor. The device actor is zeroed too; it only
         // skips the stepping around the call.
         EXPECT_EQ(ckdouble::CallsTo("CkZeroOutPosition").size(), 2u);
       }},
      {"clearing a binding removes prop sensors, then every binding once",
       [](Rig& r) {
         // The library hears of a prop sensor only if the bone is listed among the actor's prop
         // bones. Bone 160 is listed and bone 5 is not, so two bindings lead to a single
         // CkPropBindSensor.
         r.actor->PropBones().push_back(160);
         r.solver.BindPropSensor(160, 161, r.actor);
         r.solver.BindPropSensor(5, 6, r.actor);
         EXPECT_EQ(r.LibraryCallsTo({"CkPropBindSensor"}).size(), 1u);
         ckdouble::ClearCalls();
         // Two bindings exist at this point, but only bone 160 was bound as a prop in the library.
         // Clearing therefore makes one removal call, and then a single reset for the whole
         // mapping rather than one for each bone.
         r.solver.ClearSensorBinding(r.actor);
         EXPECT_TRUE(r.actor->GetSensorBinding().empty());
         EXPECT_EQ(r.LibraryCallsTo({"CkPropRemoveSensor", "CkResetBoneMapping"}),
                   std::vector<std::string>({"CkPropRemoveSensor", "CkResetBoneMapping"}));
         EXPECT_EQ(ckdouble::CallsTo("CkPropRemoveSensor").at(0).args.at(1), 0.0);
       }},
      {"binding a bone that is no prop of the actor stays in the layer",
       [](Rig& r) {
         // The same bone as above, but without being added to the prop bones first. The call still
         // reports success and the binding is stored on the actor, while the library's log stays
         // empty.
         EXPECT_TRUE(r.solver.BindPropSensor(160, 161, r.actor));
         EXPECT_EQ(r.actor->GetSensorBinding().at(160), 161);
         EXPECT_TRUE(r.Library().empty());
       }},
      {"settings the library cannot report are kept on the actor",
       [](Rig& r) {
         const double rotation[3] = {90, 10, -5};
         // The getters below must return what was set here from the actor itself, since the
         // library offers no way to read these settings back.
         r.solver.SetActorRotation(rotation, r.actor);
         r.solver.SetMagneticImmunity(2, r.actor);
         r.solver.EnableClimbContact(true, r.actor);
         r.solver.SetCalibrated(r.actor);
         double read[3] = {};
         r.solver.GetActorRotation(read, r.actor);
         EXPECT_EQ(read[0], 90);
         EXPECT_EQ(read[2], -5);
         EXPECT_EQ(r.solver.GetMagneticImmunity(r.actor), 2);
         EXPECT_TRUE(r.solver.IsClimbContactEnabled(r.actor));
         EXPECT_TRUE(r.solver.IsCalibrated(r.actor));
         // The calibrated mark belongs to one actor. Setting it on the device actor leaves the
         // file actor without it.
         EXPECT_FALSE(r.solver.IsCalibrated(r.fileActor));
         // Three setters lead to four library calls, because a rotation is passed on in two steps:
         // the face direction first, then the model.
         EXPECT_EQ(r.LibraryCallsTo({"CkRotateFaceDirection", "CkRotateModel",
                                     "CkEnableMagneticImmune", "CkEnableClimbContact"}),
                   std::vector<std::string>({"CkRotateFaceDirection", "CkRotateModel",
                                             "CkEnableMagneticImmune", "CkEnableClimbContact"}));
       }},
      {"refreshing writes the library's own dimensions back and is heard",
       [](Rig& r) {
         // Nothing is changed by the caller, yet the dimensions are read and then written again,
         // and the listener is told as if they had changed.
         r.solver.RefreshBoneDimensions(r.actor);
         EXPECT_EQ(r.LibraryCallsTo({"CkGetBoneDimensions", "CkSetBoneDimensions"}),
                   std::vector<std::string>({"CkGetBoneDimensions", "CkSetBoneDimensions"}));
         r.solver.EnableSmoothFilter(true, r.actor);
         EXPECT_EQ(r.listener.heard, std::vector<std::string>({"dimensions", "smooth 1"}));
       }},
      {"no header text yet: no joint tree",
       [](Rig& r) {
         // The string starts out filled so that an empty result proves the call cleared it. Had it
         // begun empty, a call that left it alone would look the same.
         std::string text = "left over";
         r.solver.GetBvhHeaderText(r.actor, &text);
         EXPECT_TRUE(text.empty());
         EXPECT_EQ(r.solver.GetBvhHierarchy(r.actor), nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each row resets the double, the actors and both logs, so a hook or a canned
    // answer from one case does not reach the next. The trace above puts the case's name into any
    // failure.
    Rig rig;
    c.run(rig);
  }
}

// Records calibration progress and prop data, which arrive on the solving thread.
class SolvingThreadListener : public ActorSolver::ICalibrationDelegate,
                              public ActorSolver::IPropDataListener {
 public:
  void OnCalibrationProgress(Actor* actor, double progress) override {
    calibration.emplace_back(actor, progress);
  }
  // Stores the pointer without reading through it, so the test may pass any address and compare it
  // afterwards.
  void OnPropData(Actor* actor, const PropData* data) override { props.emplace_back(actor, data); }
  std::vector<std::pair<Actor*, double>> calibration;
  std::vector<std::pair<Actor*, const PropData*>> props;
};

// The library identifies an actor by its avatar index, and the layer has to turn that into the
// Actor before it tells anyone. Index 1 must arrive as the file actor and index 0 as the device
// actor.
TEST(ActorSolverTest, CalibrationProgressAndPropDataReachTheirListenersWithTheActor) {
  Rig rig;
  SolvingThreadListener first, second;
  rig.solver.AddCalibrationDelegate(&first);
  rig.solver.AddCalibrationDelegate(&second);
  rig.solver.AddPropDataListener(&first);
  ckdouble::FireCalibrationProgress(1, 0, 0.5f);
  // The data is never looked into, either here or in the listener. Any distinct address will do,
  // because only its identity is checked at the end.
  const PropData* data = reinterpret_cast<const PropData*>(&rig);
  ckdouble::FirePropData(0, data);
  ckdouble::FirePropData(7, data);  // no such actor
  // Removed between the two reports, so the first delegate keeps one entry and the second gets
  // both. This shows that removing one delegate does not disturb the other.
  rig.solver.RemoveCalibrationDelegate(&first);
  ckdouble::FireCalibrationProgress(0, 0, 1.0f);

  ASSERT_EQ(first.calibration.size(), 1u);
  EXPECT_EQ(first.calibration[0].first, rig.fileActor);
  EXPECT_DOUBLE_EQ(first.calibration[0].second, 0.5);
  EXPECT_EQ(second.calibration.size(), 2u);
  ASSERT_EQ(first.props.size(), 1u);
  EXPECT_EQ(first.props[0].first, rig.actor);
  EXPECT_EQ(first.props[0].second, data);
  // The second listener was registered for calibration only. Prop data has its own list of
  // listeners, so nothing may arrive here.
  EXPECT_TRUE(second.props.empty());
}

}  // namespace
