// The files and stored-frame answers of one whole session stay byte for byte what they were: a
// live session writes its BVH, calculation data, raw recording and calibration files; the
// recording is opened and pre-calculated, its stored frames' contacts are edited (which writes
// the ".fcd" frame-state file) and queried, and it is played back. Rework of the solver that
// is meant to keep every result must keep these checksums; a change that is meant to change
// results updates them and says why.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CkLib.h"
#include "e2e/playback.h"
#include "e2e/scenario.h"
#include "e2e/session.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

// The raw recording's start time: 8 bytes from offset 11, different in every run.
constexpr std::size_t kRawTimeOffset = 11;
constexpr std::size_t kRawTimeSize = 8;

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t crcOf(const void* data, std::size_t size) {
  return static_cast<std::uint32_t>(
      crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

struct Checksum {
  std::uint32_t crc = 0;
  std::size_t size = 0;
};

Checksum fileChecksum(const std::string& path, bool skipRawTime = false) {
  std::vector<unsigned char> bytes = readFile(path);
  if (skipRawTime && bytes.size() >= kRawTimeOffset + kRawTimeSize)
    std::fill_n(bytes.begin() + kRawTimeOffset, kRawTimeSize, 0);
  return {crcOf(bytes.data(), bytes.size()), bytes.size()};
}

// The first entry of the folder whose name starts with prefix.
std::string findFile(const testsupport::TempFolder& folder, const std::string& prefix) {
  for (const std::string& name : folder.Entries())
    if (name.rfind(prefix, 0) == 0) return folder / name;
  return {};
}

class SessionFiles : public CkLibTest {
 protected:
  testsupport::TempFolder folder_{"ck_e2e_session_files"};
};

TEST_F(SessionFiles, EveryFileAndStoredFrameAnswerKeepsItsBytes) {
  const suitsim::Recording rec =
      suitsim::simulate(suitsim::clipPath("01_01.bvh"), e2e::scenarioOptions(true, 0, 4.0));
  e2e::SessionOptions options;
  options.outputFolder = folder_.Path();
  options.exportBvh = options.exportCalculation = options.exportRaw = true;
  const e2e::SessionResult live = e2e::runSession(rec, options);
  ASSERT_EQ(live.error, "");

  // Contact edits of the pre-calculated recording, each of which rewrites the frame-state file.
  CkSetRunningMode(1);
  ASSERT_EQ(CkOpenRawDataFile(live.rawPath.c_str()), 1) << CkGetLastErrorMessage();
  const int frames = CkPreCalculateRawFile(0);
  ASSERT_GT(frames, 200);
  EXPECT_EQ(CkEditContact(0, 40, 3, 1), 0);
  EXPECT_EQ(CkBatchEditContact(0, 100, 140, 6, 0), 0);
  EXPECT_EQ(CkBatchEditContact(0, 150, 160, 10, 1), 0);
  EXPECT_EQ(CkResetContactEditStatus(0, 120, 6), 0);
  EXPECT_EQ(CkCalculateFrames(0, 170, 200), 0);
  std::vector<std::int32_t> answers;
  for (int frame = 0; frame < frames; ++frame) {
    for (int bone : {0, 3, 6, 10, 14}) {
      int state = -1;
      answers.push_back(CkGetContactStatus(0, frame, bone, &state));
      answers.push_back(state);
    }
  }
  CkCloseRawDataFile();
  CkSetRunningMode(0);

  // Playback of the recording as it was made (the edits are not read back without the file).
  // The recording starts with the device frame after the one that opened it.
  const int firstSample = 2 * (e2e::clipSegment(rec).firstSample / 2 + 1);
  const e2e::SessionResult played = e2e::playRawRecording(live.rawPath, firstSample);
  ASSERT_EQ(played.error, "");

  struct Expected {
    const char* what;
    Checksum actual;
    Checksum expected;
  };
  const Expected table[] = {
      {"BVH file", fileChecksum(live.bvhPath), {0xa461b83du, 1337552}},
      {"calculation data file", fileChecksum(live.calculationPath), {0x0631fd69u, 2629200}},
      {"raw recording", fileChecksum(live.rawPath, true), {0x9d049974u, 2162221}},
      {"calibration file",
       fileChecksum(findFile(folder_, "Calibration_Avatar00")),
       {0x95d7ee6eu, 6163}},
      {"frame-state file",
       fileChecksum(live.rawPath.substr(0, live.rawPath.size() - 3) + "fcd"),
       {0x71c89764u, 1212051}},
      {"stored frames' contact answers",
       {crcOf(answers.data(), answers.size() * sizeof(answers[0])),
        answers.size() * sizeof(answers[0])},
       {0xccb85e71u, 15440}},
      {"played BVH data frames",
       {crcOf(played.bvhChannels.data(), played.bvhChannels.size() * sizeof(float)),
        played.bvhChannels.size() * sizeof(float)},
       {0x889de4dbu, 546576}},
  };
  for (const Expected& e : table) {
    EXPECT_GT(e.actual.size, 0u) << e.what;
    EXPECT_EQ(e.actual.crc, e.expected.crc) << e.what << std::hex << ": crc 0x" << e.actual.crc
                                            << std::dec << ", " << e.actual.size << " bytes";
    EXPECT_EQ(e.actual.size, e.expected.size) << e.what;
  }
}

}  // namespace
