// Callbacks run with the frame road lock held by the thread that makes the frame. They may call
// back into the library on that thread (queries, settings, CkPostProcess) while other threads
// call it too; calls that would make or re-solve frames, or change the avatar list, the running
// mode or the open recording, are refused there instead of deadlocking. (The last error is the
// process's, cleared by the other threads meanwhile: the results tell the refusals here.)
#include <string>

#include "hammer.h"
#include "support/raw_recording.h"

namespace hammer {
namespace {

struct Reentry {
  std::atomic<int> notified{0};
  std::atomic<int> postProcessFailures{0};
  std::atomic<int> queryFailures{0};
  std::atomic<int> refusals{0};
  std::atomic<int> wrongRefusals{0};
  std::atomic<int> bvhFrames{0};

  void Refused(bool refused) { (refused ? refusals : wrongRefusals).fetch_add(1); }
};

void onNotify(void* user, int avatar, int frameIndex) {
  auto* r = static_cast<Reentry*>(user);
  r->notified.fetch_add(1);
  if (CkPostProcess(avatar, frameIndex) != 0) r->postProcessFailures.fetch_add(1);
}

void onContacts(void* user, int avatar, const ContactData*) {
  auto* r = static_cast<Reentry*>(user);
  CalculatedData data;
  if (CkGetCalculatedData(avatar, &data) != 0) r->queryFailures.fetch_add(1);
  if (CkGetAvatarCount() < 1) r->queryFailures.fetch_add(1);
  CkSetJointStiffness(avatar, 0.6f);
  CkGetBvhInheritanceTxt(avatar);
  r->Refused(CkCreateAvatar() == -1);
  r->Refused(CkRemoveAvatar(avatar) == -1);
  r->Refused(CkCalcCurrentFrame(avatar) == 30);
  SensorData sample{};
  sample.sensorId = 1;
  sample.quaternion[0] = 1;
  r->Refused(CkPushSensorData(avatar, 0, &sample, 1) == 30);
  // A push would wait for the framer this very thread holds; it is dropped.
  const std::uint8_t byte = 0xFD;
  CkPushData(&byte, 1);
  CkSetRunningMode(1);
  r->Refused(CkGetRunningMode() == 0);
}

void onBvh(void* user, int, const void*, const float*) {
  static_cast<Reentry*>(user)->bvhFrames.fetch_add(1);
}

class CallbackReentry : public HammerTest {
 protected:
  void SetUp() override {
    HammerTest::SetUp();
    CreateActors(2);
  }
  Reentry reentry;
};

TEST_F(CallbackReentry, CallbacksCallBackWhileOtherThreadsCallToo) {
  RegisterCalculatedNotifyCallback(&reentry, onNotify);
  CkRegisterContactDataCallback(&reentry, onContacts);
  CkRegisterBvhDataBoardcastHandle(&reentry, onBvh);
  CkEnableBvhDataBoardcast(1);
  ClipPusher clip(2);
  const Part pusher{[&clip](int) { clip.PushNextFrame(); }, 2};
  const Part settings{[](int round) {
    CkSetBvhDataFormat(round & 1, 1);
    CkSetStepStiffness(round % 2, 0.5f);
    CalculatedData data;
    CkGetCalculatedData(round % 2, &data);
  }};
  RunSideBySide({pusher, settings}, 40);
  EXPECT_GT(reentry.notified.load(), 0);
  EXPECT_EQ(reentry.postProcessFailures.load(), 0);
  EXPECT_EQ(reentry.queryFailures.load(), 0);
  EXPECT_GT(reentry.refusals.load(), 0);
  EXPECT_EQ(reentry.wrongRefusals.load(), 0);
  EXPECT_GT(reentry.bvhFrames.load(), 0) << "CkPostProcess from the callback finished frames";
  EXPECT_EQ(CkGetAvatarCount(), 2);
  EXPECT_EQ(CkGetRunningMode(), 0);
}

struct PlaybackCalls {
  std::atomic<int> closeAttempts{0};
  std::atomic<int> wrongResults{0};
  std::atomic<int> rewinds{0};
  int total = 0;
};

// On the playback thread: a frame's callback may not close the recording (the thread would wait
// for itself); the progress callback, which runs outside the frame, may move the position.
void onPlayedContacts(void* user, int, const ContactData*) {
  auto* calls = static_cast<PlaybackCalls*>(user);
  CkCloseRawDataFile();
  calls->closeAttempts.fetch_add(1);
  if (CkRawDataPlayGetTotalFrames() != calls->total) calls->wrongResults.fetch_add(1);
}

void onProgress(void* user, int done, int total) {
  auto* calls = static_cast<PlaybackCalls*>(user);
  if (done == total - 1 && calls->rewinds.fetch_add(1) < 3) {
    if (CkRawDataPlaySetPlayingPosition(0) != 1) calls->wrongResults.fetch_add(1);
    CkRawDataPlayStart();
  }
}

TEST_F(CallbackReentry, PlaybackCallbacksCallBack) {
  CkLibRelease();
  CkLibInit();
  ASSERT_EQ(CkSetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str()), 0);
  testsupport::RecordingOptions options;
  options.deviceFrames = 30;
  const std::string recording = testsupport::recordSwayingActors(options);
  ASSERT_FALSE(recording.empty());
  CkSetRunningMode(1);
  ASSERT_EQ(CkOpenRawDataFile(recording.c_str()), 1);
  PlaybackCalls calls;
  calls.total = CkPreCalculateRawFile(0);
  ASSERT_GT(calls.total, 0);
  CkRegisterContactDataCallback(&calls, onPlayedContacts);
  CkRegisterRawDataPlayingProgressHandle(&calls, onProgress);
  CkRawDataPlaySetSpeed(50.0f);
  const Part user{[](int round) {
    CalculatedData data;
    CkGetCalculatedData(0, &data);
    if (round % 50 == 0) CkRawDataPlayStart();
  }};
  RunSideBySide({user}, 100);
  EXPECT_TRUE(WaitFor([&calls] { return calls.closeAttempts.load() > 0; }));
  CkRawDataPlayPause();
  EXPECT_GT(calls.closeAttempts.load(), 0);
  EXPECT_EQ(calls.wrongResults.load(), 0);
  EXPECT_EQ(CkRawDataPlayGetTotalFrames(), calls.total) << "the recording stayed open";
}

}  // namespace
}  // namespace hammer
