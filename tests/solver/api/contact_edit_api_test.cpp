/*
 * Checks editing of foot contacts on a recorded take, through the C interface and, where that
 * shows too little, directly on the avatar's stored frames. Most tests record a short take,
 * precalculate it, edit contacts and read back the contact status. An edit is also written to an
 * fcd file beside the recording, and opening the recording again with CkPreCalculateRawFile(1)
 * brings it back. Several tests damage or delete that file and expect error 19 with no edits
 * applied. Others cover the order of argument checks, the optimization level and the separation of
 * live frames from stored ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "support/recording_fixture.h"

namespace {

// These bone numbers double as bit positions in the contact masks: the right foot is bit 3, value
// 8, and the left foot is bit 6, value 64.
constexpr int kRightFoot = 3;
constexpr int kLeftFoot = 6;

class ContactEditApi : public testsupport::RecordingTest {
 protected:
  // A query that fails without writing leaves -1, which matches neither 0 nor 1, so the caller's
  // comparison fails too.
  int Status(int frame, int bone) {
    int state = -1;
    EXPECT_EQ(CkGetContactStatus(0, frame, bone, &state), 0) << frame;
    return state;
  }
  // Swaps the last three characters for "fcd", so it holds for recordings with a three-letter
  // extension. FrameStateFileSitsBesideARecordingOfAnyName covers a longer one.
  std::string FcdPath() const { return recording.substr(0, recording.size() - 3) + "fcd"; }
  bool FcdExists() const { return std::ifstream(FcdPath()).good(); }
  // Goes past the C interface to the library's own avatar, because the edited and computed masks
  // and the solved state are read from its stored frames.
  ck::Avatar& Avatar0() { return *ck::g_manager->AvatarAt(0); }
};

TEST_F(ContactEditApi, ChecksComeInTheirOrder) {
  int state = 0;
  // Real-time mode: the bone check comes first.
  EXPECT_EQ(CkEditContact(0, 0, 15, 1), 22);
  EXPECT_EQ(CkEditContact(0, 0, 3, 1), 704);
  EXPECT_EQ(CkResetContactEditStatus(0, 0, 15), 22);
  EXPECT_EQ(CkCalculateFrames(0, 0, 1), 704);
  EXPECT_EQ(CkResetContactEidt(), 704);
  EXPECT_EQ(CkGetContactStatus(0, 0, 15, &state), 22);
  EXPECT_EQ(CkGetContactStatus(0, 0, 3, &state), 30);
  // A negative bone would shift out of the contact mask.
  EXPECT_EQ(CkEditContact(0, 0, -1, 1), 22);

  // Each device frame yields two stored frames, so 6 recorded frames give 12, numbered 0 to 11.
  // Frame 12 is therefore the first one out of range in the checks below.
  ASSERT_EQ(RecordAndPreCalculate({1, 6}), 12);
  // A missing avatar is reported as 705 by the edit call but as 500 by the status query further
  // down.
  EXPECT_EQ(CkEditContact(9, 0, 3, 1), 705);
  EXPECT_EQ(CkBatchEditContact(0, 10, 5, 3, 1), 703);
  EXPECT_EQ(CkBatchResetContactEditStatus(0, 10, 5, 3), 703);
  EXPECT_EQ(CkCalculateFrames(0, 10, 5), 703);
  EXPECT_EQ(CkEditContact(0, 12, 3, 1), 701);
  EXPECT_EQ(CkEditContact(0, -1, 3, 1), 701);
  // A batch edit refuses an end beyond the last frame, whereas CkCalculateFrames below accepts an
  // end of 200 and clamps it.
  EXPECT_EQ(CkBatchEditContact(0, 5, 12, 3, 1), 701);
  EXPECT_EQ(CkResetContactEditStatus(0, 12, 3), 701);
  EXPECT_EQ(CkGetContactStatus(0, 12, 3, &state), 701);
  EXPECT_EQ(CkGetContactStatus(3, 0, 3, &state), 500);
  EXPECT_EQ(CkGetContactStatus(0, 0, 3, nullptr), 26);
  // A range starting outside the stored frames is refused; its end is clamped.
  EXPECT_EQ(CkCalculateFrames(0, 12, 20), 701);
  EXPECT_EQ(CkCalculateFrames(0, 4, 200), 0);
  // Changing the combination mode after the calculation makes a contact edit that is otherwise
  // valid fail with 705.
  CkSetSensorCombinationMode(0, 1);
  EXPECT_EQ(CkEditContact(0, 0, 3, 1), 705);
}

TEST_F(ContactEditApi, EditChangesTheStatusAndPersistsBesideTheRecording) {
  const int total = RecordAndPreCalculate({1, 10});
  ASSERT_EQ(total, 20);
  const long recordingSize = static_cast<long>(testsupport::readFileBytes(recording).size());
  const int frame = 9;
  const int before = Status(frame, kRightFoot);
  EXPECT_FALSE(FcdExists());
  // Requests the opposite of the current contact, so the edit is a real change whatever the solver
  // computed for this frame.
  EXPECT_EQ(CkEditContact(0, frame, kRightFoot, before == 0 ? 1 : 0), 0);
  EXPECT_EQ(Status(frame, kRightFoot), before == 0 ? 1 : 0);
  ASSERT_TRUE(FcdExists());
  // Header, then per frame the state, three zero blocks of 59 nodes and the two flag words.
  EXPECT_EQ(testsupport::readFileBytes(FcdPath()).size(), 11u + 20u * (1008 + 3 * 59 * 12 + 8));
  EXPECT_EQ(static_cast<long>(testsupport::readFileBytes(recording).size()), recordingSize);

  // Reopened with the frame-state file the edit is back; without it, it is not.
  ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
  ASSERT_EQ(CkPreCalculateRawFile(1), total);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(Status(frame, kRightFoot), before == 0 ? 1 : 0);
  ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
  // Passing 0 calculates the recording without reading the fcd file. The computed contact returns,
  // but the file stays on disk for the next step.
  ASSERT_EQ(CkPreCalculateRawFile(0), total);
  EXPECT_EQ(Status(frame, kRightFoot), before);

  // Dropping every edit deletes the file.
  ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
  ASSERT_EQ(CkPreCalculateRawFile(1), total);
  EXPECT_EQ(CkResetContactEidt(), 0);
  EXPECT_FALSE(FcdExists());
  EXPECT_EQ(Status(frame, kRightFoot), before);
  // A second reset finds no file to drop. It still returns 0, and just the last error code, 19,
  // tells of it.
  EXPECT_EQ(CkResetContactEidt(), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 19);
}

TEST_F(ContactEditApi, ResettingAnEditBringsBackTheComputedContact) {
  ASSERT_EQ(RecordAndPreCalculate({1, 8}), 16);
  // A reference into the stored frames rather than a copy, so the expectations below see each
  // change as the calls make it.
  const ck::StoredFrame& stored = *Avatar0().StoredFrames().StoredFrameAt(5);
  const bool computed = (stored.computedContactFlags >> kLeftFoot) & 1u;
  EXPECT_EQ(CkEditContact(0, 5, kLeftFoot, computed ? 0 : 1), 0);
  EXPECT_EQ((stored.editedContacts >> kLeftFoot) & 1u, 1u);
  // Committing keeps the computed flag of an edited bone.
  Avatar0().StoredFrames().CommitContactFlags(0, 15);
  EXPECT_EQ(((stored.computedContactFlags >> kLeftFoot) & 1u) != 0, computed);
  EXPECT_EQ(CkResetContactEditStatus(0, 5, kLeftFoot), 0);
  EXPECT_EQ((stored.editedContacts >> kLeftFoot) & 1u, 0u);
  EXPECT_EQ(Status(5, kLeftFoot), computed ? 1 : 0);
}

TEST_F(ContactEditApi, BatchEditsCoverTheirRange) {
  ASSERT_EQ(RecordAndPreCalculate({1, 8}), 16);
  EXPECT_EQ(CkBatchEditContact(0, 4, 9, kRightFoot, 0), 0);
  // Both ends of the range belong to it, so frames 4 and 9 must have changed too.
  for (int f = 4; f <= 9; ++f) EXPECT_EQ(Status(f, kRightFoot), 0) << f;
  EXPECT_EQ(CkBatchResetContactEditStatus(0, 4, 9, kRightFoot), 0);
  for (int f = 4; f <= 9; ++f) {
    EXPECT_EQ(Avatar0().StoredFrames().StoredFrameAt(f)->editedContacts, 0u) << f;
  }
  // A reversed range inside the frames changes nothing at the avatar.
  const std::uint32_t flags = Avatar0().StoredFrames().StoredFrameAt(5)->contactFlags;
  // Called on the avatar because the C interface refuses a reversed range with 703 before it gets
  // there. The requested contact is the opposite of the current one, so a write to frame 5 would
  // show in its flags.
  EXPECT_EQ(Avatar0().StoredFrames().BatchEditContact(5, 3, kRightFoot,
                                                      flags & (1u << kRightFoot) ? 0 : 1),
            0);
  EXPECT_EQ(Avatar0().StoredFrames().StoredFrameAt(5)->contactFlags, flags);
}

TEST_F(ContactEditApi, EditingFrameZeroStartsFromTheRecordedState) {
  ASSERT_EQ(RecordAndPreCalculate({1, 6}), 12);
  // Copies the state values, since a pointer into the stored frame would show the new result after
  // the edit and the comparison would prove nothing.
  const std::vector<double> state0(
      Avatar0().StoredFrames().StoredFrameAt(0)->state,
      Avatar0().StoredFrames().StoredFrameAt(0)->state + ck::kStateSize);
  const int current = Status(0, kRightFoot);
  // Editing to the same contact re-solves frame 0 from the integral state: the same result.
  EXPECT_EQ(CkEditContact(0, 0, kRightFoot, current), 0);
  const double* after = Avatar0().StoredFrames().StoredFrameAt(0)->state;
  for (int k = 0; k < ck::kStateSize; ++k) EXPECT_NEAR(after[k], state0[k], 1e-9) << k;
}

TEST_F(ContactEditApi, CalculateFramesDropsEditsWithoutAFrameStateFile) {
  ASSERT_EQ(RecordAndPreCalculate({1, 8}), 16);
  EXPECT_EQ(CkEditContact(0, 6, kRightFoot, 1), 0);
  ASSERT_TRUE(FcdExists());
  // The edit is still in memory when its file is removed. Calculating the frames again takes edits
  // from the file, so without one the call succeeds, reports 19 and drops the edit.
  std::remove(FcdPath().c_str());
  EXPECT_EQ(CkCalculateFrames(0, 0, 15), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 19);
  EXPECT_EQ(Avatar0().StoredFrames().StoredFrameAt(6)->editedContacts, 0u);
}

TEST_F(ContactEditApi, FrameStateFileOfOtherFramesIsRefusedWhole) {
  ASSERT_EQ(RecordAndPreCalculate({1, 8}), 16);
  // Sets the contact to 0 and then to 1, so at least one of the calls changes it whichever value
  // was computed, and the file ends with an edit at frame 6.
  EXPECT_EQ(CkEditContact(0, 6, kRightFoot, 0), 0);
  EXPECT_EQ(CkEditContact(0, 6, kRightFoot, 1), 0);
  {
    // One extra byte makes the size disagree with the 16 stored frames. The recording itself is
    // still calculated in full, and the edits alone are lost.
    std::ofstream grow(FcdPath(), std::ios::app | std::ios::binary);
    grow.put('\0');
  }
  ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
  ASSERT_EQ(CkPreCalculateRawFile(1), 16);
  EXPECT_EQ(CkGetLastErrorCode(), 19);
  EXPECT_EQ(Avatar0().StoredFrames().StoredFrameAt(6)->editedContacts, 0u);
  // A file with another magic is refused as well.
  {
    std::ofstream wrong(FcdPath(), std::ios::binary | std::ios::trunc);
    wrong << "XYZ";
  }
  // Loads the file directly, without reopening the recording, so the refusal can be read from the
  // returned result as well as from the last error code.
  EXPECT_EQ(ck::g_manager->FrameStates().LoadFcdFile().Code(), 19);
  EXPECT_EQ(CkGetLastErrorCode(), 19);
}

// A frame-state file is untrusted too: a state that is no number (or absurdly large), or a
// contact of a bone that has none, makes the file refused whole (19) with nothing applied.
struct FcdSpoil {
  const char* what;
  std::size_t at;  // from the start of the file
  std::vector<std::uint8_t> bytes;
};

// Copies the double in the machine's own byte order, ready to be laid over a state value in the
// file.
std::vector<std::uint8_t> bytesOf(double v) {
  std::vector<std::uint8_t> b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

TEST_F(ContactEditApi, HostileFrameStateFilesAreRefusedWhole) {
  constexpr int kFrames = 16;
  ASSERT_EQ(RecordAndPreCalculate({1, 8}), kFrames);
  EXPECT_EQ(CkEditContact(0, 6, kRightFoot, 0), 0);
  EXPECT_EQ(CkEditContact(0, 6, kRightFoot, 1), 0);
  const std::vector<std::uint8_t> sound = testsupport::readFileBytes(FcdPath());
  // The flag words follow the states and zero blocks of all frames: 11 + 16 * 3132 = 50123. First
  // come 16 words of edited bones, then 16 words of contacts, so the contact word of frame 2 lies
  // 4 * 16 + 4 * 2 = 72 bytes further on.
  const std::size_t flagsAt = 11 + kFrames * (1008 + 3 * 59 * 12);
  // Words are stored lowest byte first, so 1u << 5 in the first byte marks bone 5, and 1u << 4 in
  // the third byte marks bone 16 + 4 = 20. The value 1e200 is a finite number and is there to test
  // the size limit apart from the check for NaN and infinity.
  const std::vector<FcdSpoil> spoils = {
      {"NaN state", 11 + 1008 * 3 + 16, bytesOf(std::numeric_limits<double>::quiet_NaN())},
      {"infinite state", 11 + 40, bytesOf(std::numeric_limits<double>::infinity())},
      {"state of 1e200", 11 + 1008 * 15, bytesOf(1e200)},
      {"edit of bone 5", flagsAt + 4 * 6, {1u << 5, 0, 0, 0}},
      {"contact of bone 20", flagsAt + 4 * kFrames + 4 * 2, {0, 0, 1u << 4, 0}},
  };
  for (const FcdSpoil& spoil : spoils) {
    // Each case starts from the sound bytes again, so a refusal can be put down to a single
    // change.
    std::vector<std::uint8_t> bytes = sound;
    std::copy(spoil.bytes.begin(), spoil.bytes.end(), bytes.begin() + static_cast<long>(spoil.at));
    testsupport::writeFileBytes(FcdPath(), bytes);
    ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
    ASSERT_EQ(CkPreCalculateRawFile(1), kFrames);
    EXPECT_EQ(CkGetLastErrorCode(), 19) << spoil.what;
    EXPECT_EQ(Avatar0().StoredFrames().StoredFrameAt(6)->editedContacts, 0u) << spoil.what;
    for (int f = 0; f < kFrames; ++f) {
      // 126 doubles are the 1008 bytes of one state. Checking all frames shows that no damaged
      // value got in before the file was refused.
      for (int k = 0; k < 126; ++k) {
        ASSERT_TRUE(std::isfinite(Avatar0().StoredFrames().StoredFrameAt(f)->state[k]))
            << spoil.what;
      }
    }
  }
  // The sound file still loads.
  testsupport::writeFileBytes(FcdPath(), sound);
  // Shows that the refusals above came from the altered bytes and not from the way the file is
  // rewritten.
  ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
  ASSERT_EQ(CkPreCalculateRawFile(1), kFrames);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(Avatar0().StoredFrames().StoredFrameAt(6)->editedContacts, 1u << kRightFoot);
}

// Edits of bones that have no contact are never written: the file stays one the library reads.
TEST_F(ContactEditApi, OnlyContactBonesReachTheFrameStateFile) {
  ASSERT_EQ(RecordAndPreCalculate({1, 8}), 16);
  // Editing bone 5 returns 0 although it has no contact. After reopening, just the bit of the left
  // foot is set, so the stray edit neither survives nor makes the file unreadable.
  EXPECT_EQ(CkEditContact(0, 4, 5, 1), 0);
  EXPECT_EQ(CkEditContact(0, 4, kLeftFoot, 1), 0);
  ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
  ASSERT_EQ(CkPreCalculateRawFile(1), 16);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_EQ(Avatar0().StoredFrames().StoredFrameAt(4)->editedContacts, 1u << kLeftFoot);
}

TEST_F(ContactEditApi, FrameStateFileSitsBesideARecordingOfAnyName) {
  const std::string path = testsupport::recordSwayingActors({1, 4});
  // The extension has four letters here, so the library must append ".fcd" to the whole name
  // instead of replacing the ending.
  const std::string renamed = folder / "take.data";
  ASSERT_EQ(std::rename(path.c_str(), renamed.c_str()), 0);
  // This test doesn't go through RecordAndPreCalculate, so it has to choose the running mode
  // itself before opening the file.
  CkSetRunningMode(1);
  ASSERT_EQ(CkOpenRawDataFile(renamed.c_str()), 1);
  ASSERT_EQ(CkPreCalculateRawFile(1), 8);
  EXPECT_EQ(ck::g_manager->FrameStates().FcdFilePath(), renamed + ".fcd");
  const auto size = testsupport::readFileBytes(renamed).size();
  EXPECT_EQ(CkEditContact(0, 2, kRightFoot, 1), 0);
  // The recording must keep its size, which shows that the edit went to the file beside it.
  EXPECT_EQ(testsupport::readFileBytes(renamed).size(), size);
  EXPECT_TRUE(std::ifstream(renamed + ".fcd").good());
}

TEST_F(ContactEditApi, FeetContactLevelIsCheckedAndKept) {
  EXPECT_EQ(CkGetFeetContactOptimizationLevel(), 2);
  // Level 11 is refused with 702 and the default of 2 stays in force, while 0 is accepted as a
  // valid level.
  CkSetFeetContactOptimizationLevel(11);
  EXPECT_EQ(CkGetLastErrorCode(), 702);
  EXPECT_EQ(CkGetFeetContactOptimizationLevel(), 2);
  CkSetFeetContactOptimizationLevel(0);
  EXPECT_EQ(CkGetFeetContactOptimizationLevel(), 0);
}

TEST_F(ContactEditApi, TestLevelIsStoredUncheckedAndReSolvesEverything) {
  EXPECT_EQ(Ck_TEST_FeetConstraintOptimization(0, 3), 30);
  ASSERT_EQ(RecordAndPreCalculate({1, 6}), 12);
  EXPECT_EQ(CkEditContact(0, 4, kRightFoot, 0), 0);
  // Stores level 20, although the ordinary setter already refuses 11. Solving everything again
  // also discards the edit made at frame 4, so no frame may have an edited bone afterwards.
  EXPECT_EQ(Ck_TEST_FeetConstraintOptimization(0, 20), 0);
  EXPECT_EQ(CkGetFeetContactOptimizationLevel(), 20);
  for (int f = 0; f < 12; ++f)
    EXPECT_EQ(Avatar0().StoredFrames().StoredFrameAt(f)->editedContacts, 0u) << f;
  EXPECT_EQ(Ck_TEST_FeetConstraintOptimization(4, 2), 500);
}

TEST_F(ContactEditApi, LiveFramesNeverWriteIntoTheStoredFrames) {
  ASSERT_EQ(RecordAndPreCalculate({1, 6}), 12);
  const std::vector<double> before(
      Avatar0().StoredFrames().StoredFrameAt(3)->state,
      Avatar0().StoredFrames().StoredFrameAt(3)->state + ck::kStateSize);
  // Live packets with a device frame id whose half-frames would be 2 and 3.
  for (int f = 1; f < 4; ++f) {
    const testsupport::Bytes frame =
        testsupport::swayingDeviceFrame(static_cast<std::uint8_t>(f), f + 40, 1);
    CkPushData(frame.data(), static_cast<int>(frame.size()));
  }
  const double* after = Avatar0().StoredFrames().StoredFrameAt(3)->state;
  // Compares exactly, without the tolerance used for a re-solved frame, because live packets must
  // not touch the stored state at all.
  for (int k = 0; k < ck::kStateSize; ++k) EXPECT_EQ(after[k], before[k]) << k;
}

}  // namespace
