// The files of a session: the BVH file, the calculation data file and the raw recording of the
// clip, each read back and held against what the library handed out live.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "CkLib.h"
#include "e2e/bvh_file.h"
#include "e2e/scenario.h"
#include "e2e/session.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

// Runs one three-second session with all three exports on, then reads each file back and compares
// it with the values the session kept in memory. SetUp runs the simulation and the session anew
// for every test, and a fatal failure there keeps the test body from running. The comparisons rest
// on one mapping: frame f of a file is live frame clipFirstFrame + f, because the live arrays also
// hold what was solved before the clip.
class FileExports : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    rec_ = suitsim::simulate(suitsim::clipPath("01_01.bvh"), e2e::scenarioOptions(false, 0, 3.0));
    e2e::SessionOptions options;
    options.outputFolder = folder_.Path();
    options.exportBvh = options.exportCalculation = options.exportRaw = true;
    session_ = e2e::runSession(rec_, options);
    ASSERT_EQ(session_.error, "");
    ASSERT_GT(session_.clipSolvedFrames, 0);
  }

  // The channels lie in one flat array, a row of channelCount values per live frame. With
  // clipFirstFrame 100 and 10 channels, clip frame 2 starts at index 1020. The frame must lie
  // below clipSolvedFrames, and the pointer leads into session_.
  const float* LiveChannels(int clipFrame) const {
    return &session_.bvhChannels[static_cast<size_t>(session_.clipFirstFrame + clipFrame) *
                                 static_cast<size_t>(session_.channelCount)];
  }

  testsupport::TempFolder folder_{"ck_e2e_files"};
  suitsim::Recording rec_;
  e2e::SessionResult session_;
};

TEST_F(FileExports, BvhFileImportsWithEveryJointAndFrameAt96Hz) {
  const e2e::BvhImport bvh = e2e::importBvh(session_.bvhPath);
  ASSERT_EQ(bvh.error, "");
  EXPECT_EQ(bvh.jointCount, 59);
  EXPECT_EQ(bvh.frameCount, session_.clipSolvedFrames);
  EXPECT_NEAR(bvh.framesPerSecond, 96.0, 0.01);
  // The clip's samples from its first whole device frame on, each solved once.
  const suitsim::Segment& clip = e2e::clipSegment(rec_);
  // A device frame carries two samples, so the start is rounded down to an even one. A clip of 50
  // samples from sample 101 gives 101 + 50 - 100 = 51 frames, one from before the clip; from
  // sample 100 it gives 50.
  EXPECT_EQ(session_.clipSolvedFrames,
            clip.firstSample + clip.sampleCount - clip.firstSample / 2 * 2);
}

TEST_F(FileExports, BvhFileHoldsTheLiveDataFrames) {
  const e2e::BvhText bvh = e2e::readBvhText(session_.bvhPath);
  ASSERT_EQ(bvh.error, "");
  EXPECT_EQ(bvh.hierarchy, session_.hierarchy);
  ASSERT_EQ(bvh.frames, session_.clipSolvedFrames);
  ASSERT_EQ(static_cast<int>(bvh.values.size()), bvh.frames);
  for (int f = 0; f < bvh.frames; ++f) {
    ASSERT_EQ(static_cast<int>(bvh.values[static_cast<size_t>(f)].size()), session_.channelCount);
    const float* live = LiveChannels(f);
    // The tolerance has a fixed part, half a unit of the sixth decimal, for values near zero and a
    // relative part for large ones: at 100 it is about 0.0001.
    for (int c = 0; c < session_.channelCount; ++c)
      ASSERT_NEAR(bvh.values[static_cast<size_t>(f)][static_cast<size_t>(c)], live[c],
                  5e-7 + 1e-6 * std::fabs(live[c]))
          << "frame " << f << " channel " << c;
  }
}

TEST_F(FileExports, CalculationFileHasALinePerFrameWithItsContacts) {
  std::ifstream in(session_.calculationPath);
  ASSERT_TRUE(in) << session_.calculationPath;
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // Checked first because lines[1] is read next and the unsigned subtraction below would wrap on a
  // shorter file.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[1], "bones:\t59");
  const size_t firstData = 6;  // Zd, bones, three empty lines, column names
  ASSERT_EQ(static_cast<int>(lines.size() - firstData), session_.clipSolvedFrames);
  for (size_t i = firstData; i < lines.size(); ++i) {
    std::istringstream values(lines[i]);
    std::vector<float> row;
    // Parsing stops at the first token that is not a number, so stray text leaves a short row and
    // fails the size check.
    for (float v; values >> v;) row.push_back(v);
    ASSERT_EQ(row.size(), 59u * 16 + 2) << "line " << i;
    const e2e::SolvedFrame& frame =
        session_.frames[static_cast<size_t>(session_.clipFirstFrame) + i - firstData];
    // Contacts are a bit mask indexed by bone, and the shift binds tighter than the mask. The two
    // flags stand inside the row, not at its end: 336 is 21 * 16, and the 608 values after them
    // are 38 * 16.
    EXPECT_EQ(row[336] != 0, (frame.contacts >> ck::kLeftFoot & 1u) != 0) << "line " << i;
    EXPECT_EQ(row[337] != 0, (frame.contacts >> ck::kRightFoot & 1u) != 0) << "line " << i;
  }
}

TEST_F(FileExports, RawRecordingDescribesTheCalibratedAvatar) {
  const RawFileInfo* info = CkGetRawFileInfo(session_.rawPath.c_str());
  ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
  EXPECT_EQ(info->frequency, 96);
  ASSERT_EQ(info->avatarCount, 1);
  // Counts device frames inclusively, from the one after the clip's first to the last. With 200
  // device frames and first sample 101 that is 200 - 51 + 1 = 150, hence 300 raw frames at two
  // samples each.
  const int recordedFrames =
      rec_.deviceFrameCount() - (e2e::clipSegment(rec_).firstSample / 2 + 1) + 1;
  EXPECT_EQ(info->frameCount, 2 * recordedFrames);
  const RawAvatarInfo& avatar = info->avatars[0];
  EXPECT_EQ(avatar.combinationMode, 2);
  for (const suitsim::SensorBinding& s : rec_.sensors)
    EXPECT_EQ(avatar.sensorIds[s.bone], s.sensorId) << ck::standardBoneName(s.bone);
  // The calibration found the actor's facing.
  const double heading = e2e::kScenarioHeadingDeg * M_PI / 180;
  // Heading 0 faces along +y and 90 degrees along -x. For a unit vector, 0.02 allows an error of
  // roughly one degree.
  EXPECT_NEAR(avatar.bodyDirection.x, -std::sin(heading), 0.02);
  EXPECT_NEAR(avatar.bodyDirection.y, std::cos(heading), 0.02);
}

}  // namespace
