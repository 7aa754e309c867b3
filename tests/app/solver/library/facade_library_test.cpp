// The facade's edge cases through the real library.
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library_rig.h"
#include "tlcore/solver/output_pipe_private.h"
#include "tlcore/solver/raw_play_controller.h"
#include "tlcore/solver/stageplay_factor.h"

namespace {

using appsolvertest::LibraryRig;
using tlcore::solver::BaseActor;

// A Qt message handler is a plain function pointer and cannot capture anything, so the lines it
// catches have to go to a global. Clear it before each use.
std::vector<std::string> g_debugLines;
void CatchDebug(QtMsgType, const QMessageLogContext&, const QString& text) {
  g_debugLines.push_back(text.toStdString());
}

// Leaves an error in the library's last-error record: a call that is made clears it.
void LeaveAnError() {
  CkGetSensorId(99, 0);
  ASSERT_EQ(CkGetLastErrorCode(), 500);
}

// Copies the states during the callback, so a test can look at them after the trampoline has
// returned, whatever becomes of the array it was given.
class RecordingEditor : public tlcore::solver::ContactEditorBase {
 public:
  using ContactEditorBase::ContactEditorBase;
  void OnContactData(const tlcore::solver::ContactState* states, int count, int frame,
                     BaseActor* actor) override {
    received.assign(states, states + count);
    lastFrame = frame;
    lastActor = actor;
  }
  std::vector<tlcore::solver::ContactState> received;
  int lastFrame = -1;
  BaseActor* lastActor = nullptr;
};

// The text labels a failure through SCOPED_TRACE. Each run gets a rig of its own, so avatars and
// settings do not carry over between cases.
struct Case {
  const char* what;
  std::function<void(LibraryRig&)> run;
};

TEST(FacadeThroughTheLibrary, EdgeCases) {
  const std::vector<Case> cases = {
      {"avatars are named one above the highest listed index",
       [](LibraryRig& rig) {
         EXPECT_EQ(rig.actors.AddActor(new BaseActor)->GetName(), "Char00");
         rig.actors.AddActor(new BaseActor);
         EXPECT_EQ(rig.actors.AddActor(new BaseActor)->GetName(), "Char02");
       }},
      {"removing the middle actor renumbers the last one",
       [](LibraryRig& rig) {
         for (int i = 0; i < 3; ++i) rig.actors.AddActor(new BaseActor);
         // The pointer stays good across the removal: the actor object is kept and just its avatar
         // index changes, from 2 to 1.
         BaseActor* last = rig.actors.GetActor(2);
         rig.actors.RemoveActor(rig.actors.GetActor(1));
         EXPECT_EQ(CkGetAvatarCount(), 2);
         EXPECT_EQ(last->GetAvatarIndex(), 1);
         EXPECT_EQ(last->GetName(), "Char02");  // the library moved the same avatar down
       }},
      {"removing all actors empties the library, also with an empty list",
       [](LibraryRig& rig) {
         for (int i = 0; i < 3; ++i) rig.actors.AddActor(new BaseActor);
         rig.actors.RemoveAllActors();
         EXPECT_EQ(CkGetAvatarCount(), 0);
         // These avatars have no actors in the list, so the removal has to go by the library's
         // count. Taken lowest first, removing 0 renumbers the others to 0 and 1, removing 1
         // leaves one at 0, and index 2 is then gone.
         for (int i = 0; i < 3; ++i) CkCreateAvatar();
         rig.actors.RemoveAllActors();  // highest first: lowest first would leave one behind
         EXPECT_EQ(CkGetAvatarCount(), 0);
       }},
      {"accelerometer ranges",
       [](LibraryRig& rig) {
         BaseActor* actor = rig.actors.AddActor(new BaseActor);
         BaseActor stranger;  // not in the library: the library answers type 3
         EXPECT_EQ(rig.solver.GetSensorAcceleratorType(0, &stranger), 25);
         rig.solver.SetSensorAcceleratorType(4, 16, actor);
         EXPECT_EQ(rig.solver.GetSensorAcceleratorType(4, actor), 16);
         LeaveAnError();
         // 12 is turned down before the library is reached. The 500 left above would have been
         // cleared by a call, and the range set earlier stays at 16.
         rig.solver.SetSensorAcceleratorType(4, 12, actor);
         EXPECT_EQ(CkGetLastErrorCode(), 500) << "12 g made a library call";
         EXPECT_EQ(rig.solver.GetSensorAcceleratorType(4, actor), 16);
       }},
      {"the right arm is the library's arm mode; undetermined logs the last error",
       [](LibraryRig& rig) {
         BaseActor* actor = rig.AddSuitActor();
         rig.solver.SetSensorCombinationMode(4, actor);
         // The library is given 0 while the facade answers 4, so the facade has to remember which
         // arm was chosen.
         EXPECT_EQ(CkGetSensorCombinationMode(0), 0);
         EXPECT_EQ(rig.solver.GetSensorCombinationMode(actor), 4);
         g_debugLines.clear();
         const QtMessageHandler previous = qInstallMessageHandler(CatchDebug);
         LeaveAnError();
         // Mode 5 logs whatever error is on record, here the one just left behind, which gives the
         // first caught line.
         rig.solver.SetSensorCombinationMode(5, actor);
         rig.solver.ResetBoneMapping(actor);
         rig.solver.SetSensorCombinationMode(2, actor);  // refused: no sensors
         // The handler is put back before the ASSERT below, which would otherwise leave the case
         // with CatchDebug still installed.
         qInstallMessageHandler(previous);
         ASSERT_EQ(g_debugLines.size(), 2u);
         EXPECT_EQ(g_debugLines[0], "Avatar index error.");
         EXPECT_NE(g_debugLines[1].find("sensor binding"), std::string::npos) << g_debugLines[1];
       }},
      {"a BVH rotation order out of range is kept, not sent",
       [](LibraryRig& rig) {
         LeaveAnError();
         rig.settings.SetBvhDataFormat(true, 7);
         EXPECT_EQ(CkGetLastErrorCode(), 500) << "order 7 made a library call";
         EXPECT_EQ(rig.settings.GetRotationOrder(), 7);
       }},
      {"receiving rates past the library's 167 bones are zeroed",
       [](LibraryRig& rig) {
         BaseActor* actor = rig.AddSuitActor();
         float rates[255];
         // Starting from -1 shows that every entry is written: the first 167 must come back as 0
         // or more, and the rest as exactly 0.
         std::fill(std::begin(rates), std::end(rates), -1.0f);
         EXPECT_EQ(rig.solver.GetSensorReceivingStatus(rates, actor), 167);
         for (int i = 0; i < 167; ++i) EXPECT_GE(rates[i], 0.0f) << i;
         for (int i = 167; i < 255; ++i) EXPECT_EQ(rates[i], 0.0f) << i;
       }},
      {"a BVH frame of 360 floats is 1504 bytes",
       [](LibraryRig& rig) {
         int size = 0;
         auto* listener = rig.pipe.CreateListener(0);
         // The handler writes to size by reference, so the listener is destroyed while size still
         // exists.
         listener->SetBvhDataHandler([&](auto, int bytes) { size = bytes; });
         std::uint8_t frame[64 + 4 * 360] = {};
         const std::uint16_t count = 360;
         // The float count sits at byte 6 of the 64-byte header. The trampoline is given no
         // length, so the size has to follow from this count: 64 + 4 * 360 = 1504.
         std::memcpy(frame + 6, &count, sizeof count);
         tlcore::solver::OutputPipeBase::BvhDataTrampoline(
             rig.pipe.GetPrivate(), 0, frame, reinterpret_cast<const float*>(frame + 64));
         rig.pipe.DestroyListener(listener);
         EXPECT_EQ(size, 1504);
       }},
      {"a contact record becomes five inverted contact states",
       [](LibraryRig& rig) {
         BaseActor* actor = rig.actors.AddActor(new BaseActor);
         RecordingEditor editor(&rig.actors);
         ContactData record{};
         record.frameIndex = 8;
         const int bones[5] = {0, 3, 6, 10, 14};
         // The second number arrives as edited and the third, inverted, as invertedContact: bones
         // 0 and 3 carry 1 and arrive as 0, the other three carry 0 and arrive as 1. Just bone 14
         // is marked edited.
         for (int i = 0; i < 5; ++i) record.contacts[i] = {bones[i], i == 4 ? 1 : 0, i < 2 ? 1 : 0};
         tlcore::solver::ContactEditorBase::ContactDataTrampoline(&editor, 0, &record);
         ASSERT_EQ(editor.received.size(), 5u);
         EXPECT_EQ(editor.lastFrame, 8);
         EXPECT_EQ(editor.lastActor, actor);
         for (int i = 0; i < 5; ++i) {
           EXPECT_EQ(editor.received[i].joint, bones[i]);
           EXPECT_EQ(editor.received[i].invertedContact, i < 2 ? 0 : 1);
           EXPECT_EQ(editor.received[i].edited, i == 4);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built and released once per case, so the library is started afresh each time. A failed
    // ASSERT inside a case leaves that lambda alone, and the loop goes on.
    LibraryRig rig;
    c.run(rig);
  }
}

TEST(FacadeThroughTheLibrary, BatchEditingSetsTheContactOfEachFrameOfTheRange) {
  LibraryRig rig;
  rig.AddSuitActor();
  const std::string recording = rig.RecordRawFile();
  ASSERT_FALSE(recording.empty());

  tlcore::solver::internal::StageplayFactor factor;
  // The player is given a pointer to the factor, so it is declared after it and destroyed before
  // it.
  tlcore::solver::internal::RawPlayController player(&factor);
  rig.core.SetRunningMode(tlcore::solver::CoreSolver::kRecording, true);
  ASSERT_TRUE(player.Open(recording));
  rig.actors.DeleteActors();
  rig.actors.LoadActors();
  ASSERT_GT(rig.core.PreCalculateRawFile(false), 20);
  // Fetched anew because the list was emptied and refilled above; the actor made for recording
  // must not be used any more.
  BaseActor* actor = rig.actors.GetActor(0);
  RecordingEditor editor(&rig.actors);

  constexpr int kRightFoot = 3;
  editor.BatchEditContact(kRightFoot, 1, 8, 9, actor);  // clear 8 to 16 first
  // Checked right after the edit, since the next library call would clear the error.
  ASSERT_EQ(CkGetLastErrorCode(), 0) << CkGetLastErrorMessage();
  // The arguments are a first frame and a count: 10 and 5 cover frames 10 to 14, leaving 8, 9, 15
  // and 16 cleared on either side to show both edges.
  editor.BatchEditContact(kRightFoot, 0, 10, 5, actor);
  ASSERT_EQ(CkGetLastErrorCode(), 0) << CkGetLastErrorMessage();
  for (int frame = 8; frame <= 16; ++frame) {
    const bool inContact = frame >= 10 && frame <= 14;
    // The status is inverted like the edit value: true means no contact.
    EXPECT_EQ(editor.GetContactStatus(kRightFoot, frame, actor), !inContact) << frame;
  }
  player.Close();
}

TEST(FacadeThroughTheLibrary, ShutdownInOrderMakesNoCallAfterTheRelease) {
  {
    // The inner block ends the rig's life, so its destructor has released the pipe and the core
    // before the checks below run.
    LibraryRig rig(true);
    BaseActor* actor = rig.AddSuitActor();
    auto* listener = rig.pipe.CreateListener(0);
    listener->SetBvhDataHandler([](auto, int) {});
    rig.Push(actor, 0, 2);
    rig.pipe.DestroyListener(listener);
    EXPECT_EQ(CkGetAvatarCount(), 1);
  }
  // The release clears the last error; a call that needs the library afterwards sets one.
  EXPECT_EQ(CkGetLastErrorCode(), 0) << CkGetLastErrorMessage();
  // Has to come after the error check, as this failing call sets an error itself.
  EXPECT_LT(CkCreateAvatar(), 0) << "the library still answers after its release";

  // A second start in the same process begins with no avatars and counts from index 0 again.
  LibraryRig again;
  EXPECT_EQ(CkGetAvatarCount(), 0);
  EXPECT_EQ(again.actors.AddActor(new BaseActor)->GetAvatarIndex(), 0);
}

}  // namespace
