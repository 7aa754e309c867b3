// A recording plays while threads control the playback, edit and read contacts, read frames and
// push live packets, and another opens, pre-calculates and closes recordings: no crash, no race,
// no hang.
#include <string>

#include "hammer.h"
#include "support/raw_recording.h"

namespace hammer {
namespace {

// Each test starts with two recorded actors reopened and pre-calculated, so playback and contact
// edits have stored frames to work on. The assertions matter beyond the setup itself: total is
// later used as a divisor and as an upper bound for frame numbers, and it must not be zero.
class Playback : public HammerTest {
 protected:
  void SetUp() override {
    HammerTest::SetUp();
    testsupport::RecordingOptions options;
    options.avatars = 2;
    options.deviceFrames = 24;
    recording = testsupport::recordSwayingActors(options);
    ASSERT_FALSE(recording.empty()) << CkGetLastErrorMessage();
    CkSetRunningMode(1);
    ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 2) << CkGetLastErrorMessage();
    total = CkPreCalculateRawFile(0);
    ASSERT_GT(total, 10) << CkGetLastErrorMessage();
    // The audit is registered last, so it counts only calculation data broadcast after this point,
    // not the frames made by the pre-calculation above.
    audit.Register();
  }

  std::string recording;
  int total = 0;
  FrameAudit audit;
};

// With 12 rounds each command runs once and the first three run a second time.
void controlPlayback(int round, int total) {
  switch (round % 9) {
    case 0:
      CkRawDataPlayStart();
      break;
    case 1:
      // Round 1 asks for 20 and round 10 for 5, since 10 % 4 is 2.
      CkRawDataPlaySetSpeed(round % 4 == 1 ? 20.0f : 5.0f);
      break;
    case 2:
      CkRawDataPlaySetPlayingPosition(round % total);
      break;
    case 3:
      CkRawDataPlaySetToNext();
      break;
    case 4:
      CkRawDataPlaySetToPrev();
      break;
    case 5:
      CkRawDataEnableReversePlay(round % 2);
      break;
    case 6:
      CkRawDataPlayPause();
      break;
    case 7:
      CkRawDataPlayGetPlayingPosition();
      CkRawDataPlayGetTotalFrames();
      break;
    default:
      // Stop is followed at once by a start, so later rounds again act on a started playback.
      CkRawDataPlayStop();
      CkRawDataPlayStart();
      break;
  }
}

// The multiplier 7 scatters the edited frames while the remainder keeps them in 0 to total - 1.
// Because 6 is even, avatar 0 gets the even cases and avatar 1 the odd ones.
void editContacts(int round, int total) {
  const int avatar = round % 2;
  const int frame = (round * 7) % total;
  int state = 0;
  switch (round % 6) {
    case 0:
      CkEditContact(avatar, frame, 3, round & 1);
      break;
    case 1:
      // Halving the frame gives a first frame that is never behind the last, even when frame is 0.
      CkBatchEditContact(avatar, frame / 2, frame, 6, 1);
      break;
    case 2:
      CkResetContactEditStatus(avatar, frame, 3);
      break;
    case 3:
      CkGetContactStatus(avatar, frame, 6, &state);
      break;
    case 4:
      CkCalculateFrames(avatar, 0, frame);
      break;
    default:
      CkBatchResetContactEditStatus(avatar, 0, total - 1, 6);
      break;
  }
}

TEST_F(Playback, ControlEditAndReadWhilePlayingAndPushing) {
  ClipPusher live(2);
  const int frames = total;
  const Part controller{[frames](int round) { controlPlayback(round, frames); }};
  const Part editor{[frames](int round) { editContacts(round, frames); }};
  const Part reader{[](int round) {
    CalculatedData data;
    CkGetCalculatedData(round % 2, &data);
    ContactData contacts;
    CkGetContactData(round % 2, &contacts);
    float rates[CK_BONE_COUNT];
    CkGetSensorReceivingStatus(round % 2, rates);
  }};
  // Two calls per step give 24 device frames over the 12 steps.
  const Part pusher{[&live](int) { live.PushNextFrame(); }, 2};
  const Part recorder{[](int round) {
    // Rounds run from 0 to 11, so the last one stops the export and none is left running when the
    // threads end.
    if (round % 2 == 0) {
      CkExportRawData();
    } else {
      CkStopExportRawData();
    }
  }};
  // Every edit re-solves frames and rewrites the frame-state file: fewer rounds are enough.
  RunSideBySide({controller, editor, reader, pusher, recorder}, 12);
  CkRawDataPlayPause();
  EXPECT_EQ(audit.nonFinite.load(), 0);
  EXPECT_EQ(CkRawDataPlayGetTotalFrames(), total);
}

TEST_F(Playback, OpenPreCalculateAndCloseWhilePlaying) {
  const int frames = total;
  const Part controller{[frames](int round) { controlPlayback(round, frames); }};
  // Rounds 1, 5 and 9 close the recording and the round after each opens it again, so the other
  // threads also call in while nothing is open. Round 11 ends with the recording open and
  // pre-calculated.
  const Part lifecycle{[this](int round) {
    switch (round % 4) {
      case 0:
        CkPreCalculateRawFile(round % 8 == 0 ? 1 : 0);
        break;
      case 1:
        CkCloseRawDataFile();
        break;
      case 2:
        CkOpenRawDataFile(recording.c_str());
        break;
      default:
        CkPreCalculateRawFile(0);
        break;
    }
  }};
  const Part user{[](int round) {
    CalculatedData data;
    CkGetCalculatedData(round % 2, &data);
    CkSetJointStiffness(round % 2, 0.4f);
    CkGetAvatarCount();
  }};
  RunSideBySide({controller, lifecycle, user}, 12);
  EXPECT_EQ(audit.nonFinite.load(), 0);
  // Back to real time: the live avatars return, every thread of the playback is gone.
  CkSetRunningMode(0);
  EXPECT_EQ(CkGetAvatarCount(), 2);
}

}  // namespace
}  // namespace hammer
