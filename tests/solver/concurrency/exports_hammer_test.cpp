// Exports start and stop on two threads while a third pushes: every file the library finishes
// is complete, and every raw recording it writes is one it reads back.
#include <cstring>
#include <string>

#include "hammer.h"
#include "support/raw_recording.h"

namespace hammer {
namespace {

class Exports : public HammerTest {
 protected:
  void SetUp() override {
    HammerTest::SetUp();
    CreateActors(2);
  }

  ClipPusher clip{2};
};

void controlExports(int avatar, int round) {
  switch (round % 8) {
    case 0:
      CkExportBvhData(avatar);
      break;
    case 1:
      CkStopExportBvhData(avatar);
      break;
    case 2:
      CkExportCalculationData(avatar);
      break;
    case 3:
      CkStopExportCalculationData(avatar);
      break;
    case 4:
      CkExportRawDataTxt(avatar, 1 + 17 * avatar + round % 17);
      break;
    case 5:
      CkStopExportRawDataTxt(avatar);
      break;
    case 6:
      // A second start while one runs finalises the first.
      CkExportRawData();
      break;
    default:
      if (round % 3 == 0) CkStopExportRawData();
      break;
  }
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Exports, StartAndStopWhileFramesArePushed) {
  const Part pusher{[this](int) { clip.PushNextFrame(); }, 2};
  const Part first{[](int round) { controlExports(round % 2, round); }};
  const Part second{[](int round) { controlExports((round + 1) % 2, round + 3); }};
  RunSideBySide({pusher, first, second}, 16);
  for (int a = 0; a < 2; ++a) {
    CkStopExportBvhData(a);
    CkStopExportCalculationData(a);
    CkStopExportRawDataTxt(a);
  }
  CkStopExportRawData();

  int recordings = 0;
  int bvhFiles = 0;
  for (const std::string& name : folder.Entries()) {
    const std::string path = folder / name;
    EXPECT_FALSE(endsWith(name, ".part")) << name;
    if (endsWith(name, ".bvh")) {
      ++bvhFiles;
      const std::string text = testsupport::readFileText(path);
      EXPECT_EQ(text.compare(0, 9, "HIERARCHY"), 0) << name;
      EXPECT_NE(text.find("Frame Time: "), std::string::npos) << name;
    }
    if (!endsWith(name, ".raw")) continue;
    ++recordings;
    const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
    // A recording stopped before its first packet left no file: every file left reads.
    if (info == nullptr) {
      ADD_FAILURE() << name << ": " << CkGetLastErrorMessage();
    } else {
      EXPECT_EQ(info->avatarCount, 2) << name;
    }
  }
  EXPECT_GT(recordings, 0);
  EXPECT_GT(bvhFiles, 0);
}

}  // namespace
}  // namespace hammer
