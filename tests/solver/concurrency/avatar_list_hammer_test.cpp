// Avatars are removed and created while a thread pushes the stream of all of them, a raw
// recording starts and stops, and a third thread works on avatars by index: no call reaches an
// avatar that is gone, and every recording reads back.
#include <string>

#include "hammer.h"
#include "support/raw_recording.h"

namespace hammer {
namespace {

constexpr int kActors = 3;

class AvatarList : public HammerTest {
 protected:
  void SetUp() override {
    HammerTest::SetUp();
    CreateActors(kActors);
    audit.Register();
  }

  FrameAudit audit;
  ClipPusher clip{kActors};
};

TEST_F(AvatarList, ChangesWhileFramesArePushedAndRecorded) {
  const Part pusher{[this](int) { clip.PushNextFrame(); }, 2};
  const Part list{[&](int round) {
    const int count = CkGetAvatarCount();
    if (round % 2 == 0 && count > 1) {
      // A recording that runs is finalised first, and the removal succeeds.
      EXPECT_EQ(CkRemoveAvatar(round % count), count - 1);
      return;
    }
    // Refused (-1) while a recording runs. The last error is the process's, which the other
    // threads clear meanwhile: single-threaded tests check the codes.
    const int created = CkCreateAvatar();
    if (created >= 0) testsupport::bindBodySensors(created, 1 + 17 * created);
  }};
  const Part recorder{[](int round) {
    if (round % 2 == 0) {
      CkExportRawData();
    } else {
      CkStopExportRawData();
    }
  }};
  const Part user{[](int round) {
    const int avatar = round % (kActors + 1);
    CalculatedData data;
    CkGetCalculatedData(avatar, &data);
    CkSetJointStiffness(avatar, 0.5f);
    CkZeroOutPosition(avatar);
    char name[64];
    CkGetAvatarName(avatar, name, sizeof name);
    CkSetAvatarName(avatar, "Actor");
    CkGetBvhInheritanceTxt(avatar);
    CkSetSensorCombinationMode(avatar, 2);
  }};
  RunSideBySide({pusher, list, recorder, user}, 16);
  CkStopExportRawData();
  EXPECT_EQ(audit.nonFinite.load(), 0);

  for (const std::string& name : folder.Entries()) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".raw") != 0) continue;
    const std::string path = folder / name;
    // A recording that ended before its first packet left no file: every file left reads.
    const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
    if (info == nullptr) {
      ADD_FAILURE() << name << ": " << CkGetLastErrorMessage();
      continue;
    }
    EXPECT_GE(info->avatarCount, 1) << name;
    EXPECT_LE(info->avatarCount, kActors) << name;
  }
}

}  // namespace
}  // namespace hammer
