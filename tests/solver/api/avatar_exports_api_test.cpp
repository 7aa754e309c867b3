// The per-avatar file exports through the C interface: BVH motion, calculation data and one
// sensor's packets as text, fed by the frame pipeline.
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CkLib.h"
#include "support/ck_fixture.h"
#include "support/sensor_samples.h"
#include "support/temp_folder.h"

namespace {

using testsupport::Bytes;
using testsupport::readFileText;

// Keeps empty lines, which the tests index by position, but a newline at the end of the text adds
// no extra element.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Two tabs in a row give an empty field, while a tab at the end of the line adds none: "a", tab,
// "b", tab counts as two fields.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}

// One avatar with sensor 1 on bone 0 and sensor 19 on bone 18, exporting into a temporary folder.
// The folders are set before any export starts, because the tests match paths in that folder and
// count its entries.
class AvatarExports : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkSetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str()), 0);
    ASSERT_EQ(CkCreateAvatar(), 0);
    CkBindSensor(0, 0, 1);
    CkBindSensor(0, 18, 19);
  }
  // Sends one device frame, by default with both bound sensors. The library completes a device
  // frame when the next one arrives, so tests push one more than they expect to be solved.
  void PushFrame(int frameId, const std::vector<std::uint8_t>& sensors = {1, 19}) {
    const Bytes bytes = testsupport::deviceFrame(static_cast<std::uint8_t>(frameId), sensors);
    CkPushData(bytes.data(), static_cast<int>(bytes.size()));
  }
  testsupport::TempFolder folder;
};

// Device frames 1..6 complete five device frames: ten solved frames.
TEST_F(AvatarExports, BvhFileOfSolvedFramesReadsBackInAssimp) {
  const char* opened = CkExportBvhData(0);
  ASSERT_NE(opened, nullptr) << CkGetLastErrorMessage();
  // Copied into a string, so that the path no longer depends on the returned buffer during later
  // library calls.
  const std::string path = opened;
  // Avatar 0 appears as 01 in the name. A four-digit group and five two-digit groups follow, then
  // an optional number.
  EXPECT_TRUE(std::regex_match(
      path, std::regex(folder.WithSlash() + R"(BVHData_WithDisp_01_\d{4}(-\d\d){5}(_\d+)?\.bvh)")))
      << path;
  for (int id = 1; id <= 6; ++id) PushFrame(id);
  CkStopExportBvhData(0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);

  const auto all = lines(readFileText(path));
  EXPECT_EQ(all.front(), "HIERARCHY");
  ASSERT_NE(std::find(all.begin(), all.end(), "MOTION"), all.end());
  const auto frames = std::find(all.begin(), all.end(), "Frames: 10");
  ASSERT_NE(frames, all.end());
  ASSERT_GE(all.end() - frames, 2);
  EXPECT_EQ(*(frames + 1), "Frame Time: 0.0104167");
  // Two lines, the frame count and the frame time, come before the motion, so everything after
  // them must be the ten stated frames.
  EXPECT_EQ(all.end() - frames - 2, 10);
  std::istringstream firstLine(*(frames + 2));
  int values = 0;
  for (float v; firstLine >> v;) ++values;
  // With displacement each of the 59 joints has three position and three rotation values, 354 in a
  // line.
  EXPECT_EQ(values, 59 * 6);

  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumAnimations, 1u);
  // Assimp must find as many position keys as the file states frames, which checks the file with a
  // reader independent of the library.
  EXPECT_EQ(scene->mAnimations[0]->mChannels[0]->mNumPositionKeys, 10u);
}

// In half-frequency mode one frame of each device frame is solved: the file states the frame
// time of the frames it holds, twice the data period.
TEST_F(AvatarExports, HalfFrequencyBvhFileStatesTheTimeOfItsFrames) {
  CkEnableHalfFrequenceCalculationMode(1);
  CkSetDataAcquisitionFrequency(0, 100);
  const std::string path = CkExportBvhData(0);
  // Seven pushes complete six device frames, and one solved frame from each gives "Frames: 6". At
  // 100 Hz the data period is 0.01 s, so the stated time is 0.02 s.
  for (int id = 1; id <= 7; ++id) PushFrame(id);
  CkStopExportBvhData(0);
  const auto all = lines(readFileText(path));
  const auto frames = std::find(all.begin(), all.end(), "Frames: 6");
  ASSERT_NE(frames, all.end());
  EXPECT_EQ(*(frames + 1), "Frame Time: 0.0200000");
  CkEnableHalfFrequenceCalculationMode(0);
  // A second export on the same avatar shows that the stated time follows the mode: back at full
  // frequency it is the plain 0.01 s period.
  const std::string full = CkExportBvhData(0);
  PushFrame(8);
  PushFrame(9);
  CkStopExportBvhData(0);
  const auto fullLines = lines(readFileText(full));
  EXPECT_NE(std::find(fullLines.begin(), fullLines.end(), "Frame Time: 0.0100000"),
            fullLines.end());
}

TEST_F(AvatarExports, BvhWithoutDisplacementNamesAndSizesItsFile) {
  CkSetBvhDataFormat(0, 1);
  const std::string path = CkExportBvhData(0);
  EXPECT_NE(path.find("/BVHData_01_"), std::string::npos) << path;
  for (int id = 1; id <= 3; ++id) PushFrame(id);
  CkStopExportBvhData(0);
  CkStopExportBvhData(0);  // a second stop leaves the finished file alone
  const auto all = lines(readFileText(path));
  std::istringstream lastLine(all.back());
  int values = 0;
  for (float v; lastLine >> v;) ++values;
  // Without displacement only the root keeps its position: 6 values for it and 3 for each of the
  // other 58 joints make 180.
  EXPECT_EQ(values, 59 * 3 + 3);
  EXPECT_EQ(folder.Entries().size(), 1u);
}

TEST_F(AvatarExports, CalculationDataLines) {
  const char* opened = CkExportCalculationData(0);
  ASSERT_NE(opened, nullptr) << CkGetLastErrorMessage();
  const std::string path = opened;
  EXPECT_NE(path.find("/CalculationData_01_"), std::string::npos);
  EXPECT_EQ(path.substr(path.size() - 4), ".txt");
  for (int id = 1; id <= 4; ++id) PushFrame(id);
  CkStopExportCalculationData(0);
  const auto all = lines(readFileText(path));
  // Six header lines, then two lines for each of the three device frames that four pushes
  // complete.
  ASSERT_EQ(all.size(), 6u + 6);
  // rfind with start position 0 is a prefix test: it returns 0 only if the line begins with this
  // text.
  EXPECT_EQ(all[0].rfind("Zd:\t", 0), 0u);
  EXPECT_EQ(all[1], "bones:\t59");
  // The last header line has as many columns as the data lines, so headings and values stay
  // aligned.
  EXPECT_EQ(fields(all[5]).size(), 946u);
  for (std::size_t i = 6; i < all.size(); ++i) EXPECT_EQ(fields(all[i]).size(), 946u);
}

TEST_F(AvatarExports, RawTextOfOneSensor) {
  const char* opened = CkExportRawDataTxt(0, 19);
  ASSERT_NE(opened, nullptr) << CkGetLastErrorMessage();
  const std::string path = opened;
  EXPECT_NE(path.find("/RawData_Txt_Avatar_of_00_SensorId019_"), std::string::npos) << path;
  PushFrame(7, {1, 19, 55});  // sensor 55 is bound nowhere and never written
  // Pushed to complete frame 7. It does not carry sensor 19 and adds no line of its own.
  PushFrame(8, {1});
  CkStopExportRawDataTxt(0);
  const auto all = lines(readFileText(path));
  ASSERT_EQ(all.size(), 6u + 2);
  EXPECT_EQ(all[0], "TXT");
  const std::uint64_t v = CkGetLibVersion();
  // The version packs four 16-bit numbers with the first one in the lowest bits, so the text is
  // built from the low end upwards.
  EXPECT_EQ(all[1], "Lib Version: " + std::to_string(v & 0xFFFF) + "." +
                        std::to_string((v >> 16) & 0xFFFF) + "." +
                        std::to_string((v >> 32) & 0xFFFF) + "." + std::to_string(v >> 48));
  EXPECT_EQ(all[2].rfind("Record time: ", 0), 0u);
  EXPECT_EQ(all[3], "");
  EXPECT_EQ(all[4], "Frame time: 0.010417");
  EXPECT_EQ(all[5],
            "FrameId\tSensorId\tAccX\tAccY\tAccZ\tGyrX\tGyrY\tGyrZ\tQuatW\tQuatX\tQuatY\tQuatZ");
  // Both samples of the device frame are written, each on its own line with the same frame id 7.
  for (int i = 6; i <= 7; ++i) {
    const auto f = fields(all[static_cast<std::size_t>(i)]);
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[0], "7");
    EXPECT_EQ(f[1], "19");
  }
  // Rebuilds the samples sent for sensor 19 in frame 7. Column 8 is QuatW and column 4 is AccZ;
  // the first sample belongs to the first line and the second to the next.
  const tk::SensorFrameSamples sent = testsupport::sensorFrameSamples(19, 7);
  EXPECT_NEAR(std::stof(fields(all[6])[8]), sent.first.quaternion[0], 1e-3);
  EXPECT_NEAR(std::stof(fields(all[7])[8]), sent.second.quaternion[0], 1e-3);
  EXPECT_NEAR(std::stof(fields(all[6])[4]), sent.first.acceleration[2], 0.01);
}

// Sensor 77 is a possible id but is not bound, which gives 303. A missing avatar gives 500, and
// ids 0 and 256, just outside 1 to 255, give 304. A refused export leaves no file behind.
TEST_F(AvatarExports, RawTextErrors) {
  EXPECT_EQ(CkExportRawDataTxt(0, 77), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 303);
  EXPECT_EQ(CkExportRawDataTxt(1, 19), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkExportRawDataTxt(0, 0), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 304);
  EXPECT_EQ(CkExportRawDataTxt(0, 256), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 304);
  EXPECT_TRUE(folder.Entries().empty());
}

// Both an index past the last avatar and a negative one are refused with a null path and error
// 500.
TEST_F(AvatarExports, AvatarIndexIsChecked) {
  EXPECT_EQ(CkExportBvhData(3), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkExportCalculationData(-1), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  CkStopExportBvhData(9);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

// Removing an avatar or releasing the library finishes its running exports.
TEST_F(AvatarExports, RemovingTheAvatarFinishesItsExports) {
  const std::string bvh = CkExportBvhData(0);
  const std::string calc = CkExportCalculationData(0);
  for (int id = 1; id <= 3; ++id) PushFrame(id);
  CkRemoveAvatar(0);
  // No stop call was made, yet the frame count is in the file: three pushes complete two device
  // frames, so four frames.
  EXPECT_NE(readFileText(bvh).find("Frames: 4"), std::string::npos);
  EXPECT_EQ(lines(readFileText(calc)).size(), 6u + 4);
}

}  // namespace
