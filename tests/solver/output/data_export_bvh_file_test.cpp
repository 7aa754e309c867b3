/*
 * Exercises the export of motion frames to a .bvh file on disk. Folder, hierarchy source, channel
 * count and frame time are set first, OpenBvh starts the export, PushValues adds one line per call
 * and Close finishes it. While the export runs the motion lines go to a .txt file; the finished
 * .bvh holds the hierarchy, the frame count, the frame time and then those lines, and the .txt is
 * gone. The frame count is known only at the end, so the file is complete only after Close.
 */
#include "ck/output/data_export_bvh_file.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/failure_capture.h"
#include "support/temp_folder.h"

namespace {

using testsupport::readFileText;
using testsupport::TempFolder;

// A root with position and rotation channels and one child with rotations: 9 channels.
const char* kHierarchy =
    "HIERARCHY\n"
    "ROOT Hips\n"
    "{\n"
    "\tOFFSET 0.000000 0.000000 0.000000\n"
    "\tCHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation Zrotation\n"
    "\tJOINT Spine\n"
    "\t{\n"
    "\t\tOFFSET 0.000000 10.000000 0.000000\n"
    "\t\tCHANNELS 3 Yrotation Xrotation Zrotation\n"
    "\t\tEnd Site\n"
    "\t\t{\n"
    "\t\t\tOFFSET 0.000000 10.000000 0.000000\n"
    "\t\t}\n"
    "\t}\n"
    "}\n"
    "MOTION\n";

// Gives each test a fresh folder and an exporter that writes there with the nine-channel
// hierarchy. A test that needs another hierarchy replaces the source before it opens the export.
class BvhExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exporter.SetFolder(folder.WithSlash().c_str());
    exporter.SetHierarchySource([] { return std::string(kHierarchy); });
  }
  // Values are multiples of one half, which a float holds exactly, so the printed text is
  // predictable: channel 3 of frame 2 is 2 * 10 + 3 * 0.5 = 21.5.
  std::vector<float> Frame(int channels, int frame) {
    std::vector<float> v(static_cast<std::size_t>(channels));
    for (int i = 0; i < channels; ++i) v[static_cast<std::size_t>(i)] = frame * 10.0f + i * 0.5f;
    return v;
  }
  testsupport::FailureCapture failures;  // first: it outlives the exporter
  // Declared before the exporter and therefore destroyed after it, so the folder still exists
  // while the exporter shuts down.
  TempFolder folder;
  ck::DataExportBvhFile exporter;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(BvhExportTest, ThreeFramesOfSixChannelsAt96Hz) {
  exporter.SetHierarchySource([] { return std::string("HIERARCHY\nMOTION\n"); });
  exporter.SetChannelCount(6);
  exporter.SetFrameTime(1.0 / 96);
  const char* opened = exporter.OpenBvh("BVHData_01");
  // A std::string must not be built from null, so this has to stop the test first.
  ASSERT_NE(opened, nullptr);
  const std::string bvhPath = opened;
  const std::string txtPath = exporter.Path();
  // Dropping three characters removes only the extension; both files share folder, stem and dot.
  EXPECT_EQ(bvhPath.substr(0, bvhPath.size() - 3), txtPath.substr(0, txtPath.size() - 3));
  EXPECT_EQ(txtPath.substr(txtPath.size() - 4), ".txt");
  EXPECT_EQ(bvhPath.substr(bvhPath.size() - 4), ".bvh");
  // The vector is a temporary that dies at the end of the statement, so PushValues has to be done
  // with the pointer when it returns.
  for (int f = 0; f < 3; ++f) exporter.PushValues(Frame(6, f).data(), 6);
  exporter.Close();

  // 1/96 is written as 0.0104167, and each motion line ends with a space before its newline.
  EXPECT_EQ(readFileText(bvhPath),
            "HIERARCHY\nMOTION\nFrames: 3\nFrame Time: 0.0104167\n"
            "0.000000 0.500000 1.000000 1.500000 2.000000 2.500000 \n"
            "10.000000 10.500000 11.000000 11.500000 12.000000 12.500000 \n"
            "20.000000 20.500000 21.000000 21.500000 22.000000 22.500000 \n");
  EXPECT_FALSE(platform::pathExists(txtPath.c_str())) << "the motion lines moved into the .bvh";
  EXPECT_EQ(folder.Entries().size(), 1u);
  EXPECT_EQ(failures.LastCode(), 0);
}

TEST_F(BvhExportTest, NoFrameGivesFramesZero) {
  exporter.SetChannelCount(9);
  const std::string path = exporter.OpenBvh("BVHData");
  exporter.Close();
  // No frame time was set here, so 0.0104167 is the exporter's default.
  EXPECT_EQ(readFileText(path), std::string(kHierarchy) + "Frames: 0\nFrame Time: 0.0104167\n");
}

TEST_F(BvhExportTest, AssimpReadsTheFileWithItsFrameCount) {
  exporter.SetChannelCount(9);
  exporter.SetFrameTime(1.0 / 96);
  // Room for 5 frames of 9 floats, 180 bytes; 23 frames fill it four times and leave 3 for Close
  // to write.
  exporter.SetBufferSize(9 * 4 * 5);  // several writer threads for 23 frames
  const std::string path = exporter.OpenBvh("BVHData_WithDisp_01");
  for (int f = 0; f < 23; ++f) exporter.PushValues(Frame(9, f).data(), 9);
  exporter.Close();

  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumAnimations, 1u);
  const aiAnimation* animation = scene->mAnimations[0];
  // The reader takes the inverse of the frame time: 1 / 0.0104167 is about 95.9997, within the
  // tolerance. A frame time cut to 0.01 would give 100.
  EXPECT_NEAR(animation->mTicksPerSecond, 96.0, 0.01);  // not 100 Hz from a rounded frame time
  ASSERT_GE(animation->mNumChannels, 2u);
  for (unsigned c = 0; c < animation->mNumChannels; ++c) {
    EXPECT_EQ(animation->mChannels[c]->mNumRotationKeys, 23u);
  }
  EXPECT_EQ(exporter.FrameCount(), 23);
}

TEST_F(BvhExportTest, StoppingTwiceLeavesTheFinishedFileAlone) {
  exporter.SetChannelCount(9);
  const std::string path = exporter.OpenBvh("BVHData");
  exporter.PushValues(Frame(9, 1).data(), 9);
  exporter.Close();
  const std::string finished = readFileText(path);
  // The second Close must neither write to the finished file nor create another nor report a
  // failure.
  exporter.Close();
  EXPECT_EQ(readFileText(path), finished);
  EXPECT_EQ(folder.Entries().size(), 1u);
  EXPECT_EQ(failures.LastCode(), 0);
}

// The avatar changes its BVH format while an export runs: the export keeps the channels its
// hierarchy was taken with, so every line still matches the header.
TEST_F(BvhExportTest, ChannelCountChangeDuringAnExportKeepsLinesWhole) {
  exporter.SetChannelCount(9);
  const std::string path = exporter.OpenBvh("BVHData");
  exporter.PushValues(Frame(9, 0).data(), 9);
  exporter.SetChannelCount(4);
  // The short frame is filled up to nine values and the one with twelve further down is cut to
  // nine.
  exporter.PushValues(Frame(4, 1).data(), 4);
  exporter.SetChannelCount(12);
  exporter.PushValues(Frame(12, 2).data(), 12);
  exporter.Close();
  const auto all = lines(readFileText(path));
  // Two more lines for the frame count and frame time, then one per pushed frame.
  ASSERT_EQ(all.size(), lines(kHierarchy).size() + 2 + 3);
  for (std::size_t i = all.size() - 3; i < all.size(); ++i) {
    std::istringstream in(all[i]);
    int values = 0;
    for (float v; in >> v;) ++values;
    EXPECT_EQ(values, 9) << all[i];
  }
  EXPECT_EQ(exporter.ChannelCount(), 12) << "the next export takes the new count";
}

TEST_F(BvhExportTest, HugeValuesStayOnTheirLine) {
  exporter.SetChannelCount(9);
  const std::string path = exporter.OpenBvh("BVHData");
  // Each value prints with 39 digits before the point, far longer than an ordinary angle, so a
  // line buffer sized for usual values would not hold it.
  std::vector<float> v(9, -3.0e38f);
  exporter.PushValues(v.data(), 9);
  exporter.Close();
  const auto all = lines(readFileText(path));
  std::istringstream in(all.back());
  int values = 0;
  for (std::string word; in >> word;) ++values;
  EXPECT_EQ(values, 9);
}

// A file that took the final name while the export ran is not replaced.
TEST_F(BvhExportTest, ExistingBvhFileIsNotReplaced) {
  exporter.SetChannelCount(9);
  const std::string path = exporter.OpenBvh("BVHData");
  // The path from OpenBvh is only the intended name. If it is taken by the time of Close, the
  // export gets a different name, and FinalPath tells which; callers must ask it after Close.
  testsupport::writeFileBytes(path, {'k', 'e', 'e', 'p'});
  exporter.PushValues(Frame(9, 0).data(), 9);
  exporter.Close();
  EXPECT_EQ(readFileText(path), "keep");
  EXPECT_NE(std::string(exporter.FinalPath()), path);
  // rfind with position 0 tests only the start of the text.
  EXPECT_EQ(readFileText(exporter.FinalPath()).rfind("HIERARCHY", 0), 0u);
  EXPECT_EQ(folder.Entries().size(), 2u);
}

// A long export whose lines fill many write blocks and several writer threads' buffers, with
// values of every kind: the file is exactly what printf's "%f " makes of each value.
TEST_F(BvhExportTest, LongExportIsPrintfsTextLineForLine) {
  constexpr int kChannels = 354;
  constexpr int kFrames = 300;
  exporter.SetHierarchySource([] { return std::string("HIERARCHY\nMOTION\n"); });
  exporter.SetChannelCount(kChannels);
  // Room for 70 frames: 300 frames fill it four times and leave 20, so both full and partly filled
  // buffers have to land in the right order.
  exporter.SetBufferSize(kChannels * 4 * 70);
  const std::string path = exporter.OpenBvh("BVHData_WithDisp_01");
  ASSERT_FALSE(path.empty());
  // Cases where a hand-written formatter goes astray: negative zero, an exact tie at the seventh
  // decimal, rounding up to 1.000000, a tiny negative that prints as -0.000000, and a number with
  // 39 digits.
  const float specials[] = {-0.0f, 0.0078125f, 0.9999999f, -1e-9f, 3.0e38f, -123.456f};
  std::string expected = "HIERARCHY\nMOTION\nFrames: 300\nFrame Time: 0.0104167\n";
  std::vector<float> values(kChannels);
  for (int f = 0; f < kFrames; ++f) {
    for (int c = 0; c < kChannels; ++c) {
      // Counts through all values of the export. Since 354 is no multiple of 97, the special
      // values fall on changing channels from frame to frame.
      const float v = (f * kChannels + c) % 97 == 0
                          ? specials[(f + c) % 6]
                          : static_cast<float>(180.0 * std::sin(0.37 * f + 1.3 * c));
      values[static_cast<std::size_t>(c)] = v;
      char text[64];
      std::snprintf(text, sizeof text, "%f ", static_cast<double>(v));
      expected += text;
    }
    expected += '\n';
    exporter.PushValues(values.data(), kChannels);
  }
  exporter.Close();
  EXPECT_EQ(exporter.FrameCount(), kFrames);
  // Compared as a bool because EXPECT_EQ would print both texts, each about a megabyte, on a
  // mismatch.
  EXPECT_TRUE(readFileText(path) == expected) << "the file differs from printf's text";
}

}  // namespace
