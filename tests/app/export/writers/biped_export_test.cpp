// The 3ds max biped export over the library's test double: the library's BVH files are files in
// its layout with values the test chooses, so that every column rule shows exactly; files of any
// other layout are left as the library wrote them; a cancel stops the library's exports and leaves
// nothing behind; the conversion's files live in a private temporary folder.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bvh_text/bvh_document.h"
#include "export/biped_bvh_exporter.h"
#include "fixtures/double_rig.h"
#include "fixtures/library_layout.h"
#include "fixtures/message_log.h"

namespace {

namespace ts = tlcore::solver;

using exporttest::DoubleRig;
using exporttest::LibraryFile;
using exporttest::libraryText;
using exporttest::MessageLog;
using exporttest::ProgressLog;
using exporttest::rotationColumn;
using testsupport::readFileText;

// Two frames whose every value tells its column and frame apart: column c of frame f holds
// c + 0.25 + 200 f.
LibraryFile chosenValues(int rotationOrder) {
  LibraryFile file;
  file.rotationOrder = rotationOrder;
  for (int f = 0; f < 2; ++f) {
    std::vector<float> frame;
    for (int c = 0; c < exporttest::kLibraryLineValues; ++c) {
      frame.push_back(static_cast<float>(c) + 0.25f + 200.0f * static_cast<float>(f));
    }
    file.frames.push_back(frame);
  }
  return file;
}

float chosenValue(int column, int frame) {
  return static_cast<float>(column) + 0.25f + 200.0f * static_cast<float>(frame);
}

const BvhNode* findNode(const BvhDocument& document, const std::string& name) {
  std::vector<const BvhNode*> open{document.root.get()};
  while (!open.empty()) {
    const BvhNode* node = open.back();
    open.pop_back();
    if (node->name == name) return node;
    open.insert(open.end(), node->children.begin(), node->children.end());
  }
  return nullptr;
}

// The rotation of a node in a frame, X, Y, Z.
std::array<float, 3> rotationOf(const BvhNode& node, int frame) {
  const std::size_t first = node.positionOrder != kNoChannels ? 6 * frame + 3 : 3 * frame;
  return {node.values.at(first), node.values.at(first + 1), node.values.at(first + 2)};
}

// The rotation of a joint in the library's file, X, Y, Z, from its columns in the file's order.
std::array<float, 3> inputRotation(const std::string& joint, int rotationOrder, int frame) {
  const std::array<int, 3> axes = exporttest::rotationAxes(rotationOrder);
  std::array<float, 3> xyz{};
  for (int i = 0; i < 3; ++i) xyz[axes[i]] = chosenValue(rotationColumn(joint) + i, frame);
  return xyz;
}

std::vector<std::string> motionLineWordCounts(const std::string& text) {
  std::vector<std::string> counts;
  std::istringstream lines(text.substr(text.find("Frame Time:")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    int count = 0;
    for (std::string word; words >> word;) ++count;
    counts.push_back(std::to_string(count));
  }
  return counts;
}

class BipedExportTest : public ::testing::Test {
 protected:
  BipedExportTest() {
    QDir().mkpath(QString::fromStdString(temporary));
    exporter.SetBvhFormat({false, 1});
  }

  // Exports frames 0 and 1 of both actors into a.bvh and b.bvh of the rig's folder.
  void ExportBoth() {
    ASSERT_TRUE(exporter.Export(Targets(), &progress, 0, 1));
    rig.Player().Report(1);
  }
  ts::BaseExporter::Targets Targets() {
    return {{rig.actors[0], Target(0)}, {rig.actors[1], Target(1)}};
  }
  std::string Target(int actor) { return rig.folder.File(actor == 0 ? "a.bvh" : "b.bvh"); }

  DoubleRig rig;
  std::string temporary = rig.folder.File("tmp");
  testsupport::ScopedEnv temporaryFolder{"TMPDIR", temporary.c_str()};
  BipedBvhExporter exporter{&rig.layer.core, &rig.layer.controller, &rig.layer.player,
                            &rig.layer.settings};
  ProgressLog progress;
};

TEST_F(BipedExportTest, TheColumnRulesOfTheOrderYXZ) {
  LibraryFile file = chosenValues(1);
  // An upper-arm Z rotation of 10 on both sides in frame 0, and a finger offset (x, 0, 0).
  file.frames[0][rotationColumn("RightArm") + 2] = 10;
  file.frames[0][rotationColumn("LeftArm") + 2] = 10;
  file.offsets["RightHandIndex1"] = {-2.5f, 0, 0};
  file.offsets["LeftHandIndex1"] = {2.5f, 0, 0};
  rig.PutLibraryFile(0, libraryText(file));
  rig.PutLibraryFile(1, libraryText(chosenValues(1)));
  ExportBoth();
  EXPECT_EQ(progress.Progress().back(), 1.0);
  EXPECT_EQ(progress.Finals(), 1);

  const BvhDocument document = ReadBvhFile(Target(0));
  ASSERT_NE(document.root, nullptr);
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    // Right forearm section (a, b, c) in the order Y X Z: -a, b, c under X, Y, Z.
    for (const auto& [biped, system] :
         std::map<std::string, std::string>{{"RightElbow", "RightForeArm"},
                                            {"RightWrist", "RightHand"},
                                            {"RightFinger11", "RightHandIndex1"},
                                            {"RightFinger42", "RightHandPinky2"}}) {
      const int column = rotationColumn(system);
      EXPECT_EQ(rotationOf(*findNode(document, biped), f),
                (std::array<float, 3>{-chosenValue(column, f), chosenValue(column + 1, f),
                                      chosenValue(column + 2, f)}))
          << biped;
    }
    // Left: a, -b, c.
    for (const auto& [biped, system] : std::map<std::string, std::string>{
             {"LeftElbow", "LeftForeArm"}, {"LeftFinger02", "LeftHandThumb3"}}) {
      const int column = rotationColumn(system);
      EXPECT_EQ(rotationOf(*findNode(document, biped), f),
                (std::array<float, 3>{chosenValue(column, f), -chosenValue(column + 1, f),
                                      chosenValue(column + 2, f)}))
          << biped;
    }
    // Outside the sections the rotations stay.
    EXPECT_EQ(rotationOf(*findNode(document, "LeftHip"), f), inputRotation("LeftUpLeg", 1, f));
    EXPECT_EQ(rotationOf(*findNode(document, "Chest4"), f), inputRotation("Spine3", 1, f));
  }
  // The upper arms: only the 90 degrees in Z.
  EXPECT_EQ(rotationOf(*findNode(document, "RightShoulder"), 0)[2], -80.0f);
  EXPECT_EQ(rotationOf(*findNode(document, "LeftShoulder"), 0)[2], 100.0f);
  EXPECT_EQ(rotationOf(*findNode(document, "RightShoulder"), 1)[2],
            chosenValue(rotationColumn("RightArm") + 2, 1) - 90.0f);
  EXPECT_EQ(rotationOf(*findNode(document, "RightShoulder"), 1)[0],
            chosenValue(rotationColumn("RightArm") + 1, 1));

  // The finger offset (x, 0, 0) becomes (-0, -|x|, 0) on both sides, the negative zero kept.
  const std::string text = readFileText(Target(0));
  const std::string fingerOffset = "OFFSET -0.00000000 -2.50000000 0.0000000000\n";
  EXPECT_EQ(text.find(fingerOffset, text.find("JOINT RightFinger11")),
            text.find("OFFSET", text.find("JOINT RightFinger11")));
  EXPECT_EQ(text.find(fingerOffset, text.find("JOINT LeftFinger11")),
            text.find("OFFSET", text.find("JOINT LeftFinger11")));
  EXPECT_TRUE(std::signbit(findNode(document, "LeftFinger11")->offset[0]));
}

TEST_F(BipedExportTest, TheFinalFilesHaveTheBipedsNamesAndEndSitesForTheNubs) {
  rig.PutLibraryFile(0, libraryText(chosenValues(1)));
  rig.PutLibraryFile(1, libraryText(chosenValues(1)));
  ExportBoth();
  for (int actor = 0; actor < 2; ++actor) {
    SCOPED_TRACE(actor);
    const std::string text = readFileText(Target(actor));
    EXPECT_EQ(text.rfind("HIERARCHY\nROOT Hips\n{\n", 0), 0u);
    const BvhDocument document = ReadBvhFile(Target(actor));
    ASSERT_NE(document.root, nullptr);
    std::vector<std::string> names;
    for (const BvhNode* node : CollectMotionNodes(document.root.get())) names.push_back(node->name);
    std::vector<std::string> expected = {
        "Hips",  "RightHip", "RightKnee", "RightAnkle", "LeftHip", "LeftKnee", "LeftAnkle",
        "Chest", "Chest2",   "Chest3",    "Chest4",     "Neck",    "Head"};
    for (const std::string side : {"Right", "Left"}) {
      for (const char* joint :
           {"Collar", "Shoulder", "Elbow", "Wrist", "Finger0", "Finger01", "Finger02", "Finger1",
            "Finger11", "Finger12", "Finger2", "Finger21", "Finger22", "Finger3", "Finger31",
            "Finger32", "Finger4", "Finger41", "Finger42"}) {
        expected.push_back(side + joint);
      }
    }
    EXPECT_EQ(names, expected);
    // Each nub is an end site where its joint stood: under the finger's second joint, at the
    // nub's own offset (1, 2, 3 in the fixture), and the finger tip beneath it is gone.
    const BvhNode* finger = findNode(document, "RightFinger12");
    ASSERT_EQ(finger->children.size(), 1u);
    EXPECT_TRUE(finger->children[0]->isEndSite);
    EXPECT_EQ(finger->children[0]->offset[2], 3.0f);
    // The thumbs keep their tips.
    const BvhNode* thumb = findNode(document, "LeftFinger02");
    ASSERT_EQ(thumb->children.size(), 1u);
    EXPECT_TRUE(thumb->children[0]->isEndSite);
    EXPECT_EQ(text.find("Nub"), std::string::npos);
    EXPECT_EQ(motionLineWordCounts(text), std::vector<std::string>({"156", "156"}));
  }
}

// Whatever the order, the column named X rotation receives the old Y value (negated on the
// right) and the column named Y rotation the old X value (negated on the left); Z stays. The order
// Z X Y gets its own names, "Zrotation Yrotation Xrotation", not those of Z Y X.
TEST_F(BipedExportTest, InEveryOrderXReceivesYAndYReceivesX) {
  const char* const converted[] = {
      "Yrotation Zrotation Xrotation", "Xrotation Yrotation Zrotation",
      "Yrotation Xrotation Zrotation", "Xrotation Zrotation Yrotation",
      "Zrotation Yrotation Xrotation", "Zrotation Xrotation Yrotation"};
  for (int order = 0; order < 6; ++order) {
    SCOPED_TRACE(order);
    rig.PutLibraryFile(0, libraryText(chosenValues(order)));
    rig.PutLibraryFile(1, libraryText(chosenValues(order)));
    exporter.SetBvhFormat({false, static_cast<std::uint32_t>(order)});
    ExportBoth();
    const std::string text = readFileText(Target(0));
    const std::size_t elbow = text.find("JOINT RightElbow");
    ASSERT_NE(elbow, std::string::npos);
    EXPECT_EQ(text.substr(text.find("CHANNELS", elbow), 40),
              std::string("CHANNELS 3 ") + converted[order]);
    const BvhDocument document = ReadBvhFile(Target(0));
    ASSERT_NE(document.root, nullptr);
    for (int f = 0; f < 2; ++f) {
      const std::array<float, 3> right = inputRotation("RightHandMiddle2", order, f);
      EXPECT_EQ(rotationOf(*findNode(document, "RightFinger22"), f),
                (std::array<float, 3>{-right[1], right[0], right[2]}));
      const std::array<float, 3> left = inputRotation("LeftForeArm", order, f);
      EXPECT_EQ(rotationOf(*findNode(document, "LeftElbow"), f),
                (std::array<float, 3>{left[1], -left[0], left[2]}));
      // The upper arm keeps its names and takes the offset in its Z value.
      const std::array<float, 3> arm = inputRotation("RightArm", order, f);
      EXPECT_EQ(rotationOf(*findNode(document, "RightShoulder"), f),
                (std::array<float, 3>{arm[0], arm[1], arm[2] - 90.0f}));
    }
  }
}

// A file of another layout is not cut by line numbers: it reaches its target as the library wrote
// it, the reason is logged, and the other actor's file is converted all the same.
TEST_F(BipedExportTest, AFileOfAnotherLayoutStaysAsTheLibraryWroteIt) {
  const std::string good = libraryText(chosenValues(1));
  const auto withFile = [](auto change) {
    LibraryFile file = chosenValues(1);
    change(file);
    return libraryText(file);
  };
  std::string otherOrder = good;
  const std::size_t elbowChannels = otherOrder.find("CHANNELS", otherOrder.find("RightForeArm"));
  otherOrder.replace(otherOrder.find("Yrotation Xrotation", elbowChannels), 19,
                     "Xrotation Yrotation");
  std::string shortChannels = good;
  shortChannels.replace(shortChannels.find(" Zrotation", elbowChannels), 10, "");
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"no fingers", withFile([](LibraryFile& f) { f.withoutFingers = true; }), "is not where"},
      {"a prop", withFile([](LibraryFile& f) { f.extraJoints = {"Prop1"}; }), "props"},
      {"displacement", withFile([](LibraryFile& f) { f.withDisplacement = true; }), "displacement"},
      {"a short frame line", withFile([](LibraryFile& f) { f.frames[1].pop_back(); }),
       "frame line 1 holds 179 values"},
      {"a long frame line", withFile([](LibraryFile& f) { f.frames[0].push_back(1); }),
       "frame line 0 holds 181 values"},
      {"a joint in another order", otherOrder, "rotation orders differ"},
      {"a short CHANNELS line", shortChannels, "three rotations"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MessageLog log;
    rig.PutLibraryFile(0, c.text);
    rig.PutLibraryFile(1, good);
    const int finals = progress.Finals();
    ExportBoth();
    EXPECT_EQ(progress.Finals(), finals + 1) << "the final progress comes once";
    EXPECT_EQ(readFileText(Target(0)), c.text);
    EXPECT_EQ(log.Count("Not converted"), 1);
    EXPECT_EQ(log.Count(c.reason), 1);
    ASSERT_NE(ReadBvhFile(Target(1)).root, nullptr);
    EXPECT_NE(readFileText(Target(1)).find("JOINT RightElbow"), std::string::npos);
  }
}

TEST_F(BipedExportTest, ACancelStopsTheLibrarysExportsAndLeavesNothing) {
  rig.PutLibraryFile(0, libraryText(chosenValues(1)));
  rig.PutLibraryFile(1, libraryText(chosenValues(1)));
  rig.layer.settings.SetBvhDataFormat(true, 4);
  ASSERT_TRUE(exporter.Export(Targets(), &progress, 0, 5));
  EXPECT_EQ(rig.layer.settings.GetRotationOrder(), 1) << "the export's format while it runs";
  rig.Player().Report(1);
  rig.Player().Report(2);
  ckdouble::ClearCalls();
  exporter.Cancel();

  EXPECT_EQ(ckdouble::CallsTo("CkStopExportBvhData").size(), 2u);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target(0))));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target(1))));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.LibraryFile(0))));
  EXPECT_TRUE(QDir(QString::fromStdString(temporary)).isEmpty());
  EXPECT_EQ(progress.Finals(), 0);
  EXPECT_TRUE(rig.layer.settings.IsWithDisplacement());
  EXPECT_EQ(rig.layer.settings.GetRotationOrder(), 4);
  // A late final report converts nothing.
  exporter.OnExportProgress(1.0);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target(0))));
  EXPECT_EQ(progress.Finals(), 0);
}

// The files wait for their conversion in a folder of the export's own, readable by its owner
// alone; a link planted in the shared temporary folder under the files' names is not followed.
TEST_F(BipedExportTest, TheConversionsFilesLiveInAPrivateFolder) {
  const std::string victim = rig.folder.File("victim.txt");
  testsupport::writeFileBytes(victim, {'k', 'e', 'e', 'p'});
  std::filesystem::create_symlink(victim, temporary + "/avatar0_tmp_bipe.bvh");
  rig.PutLibraryFile(0, libraryText(chosenValues(1)));
  rig.PutLibraryFile(1, libraryText(chosenValues(1)));
  // When the second export stops, the first one's file has been taken aside.
  std::vector<std::string> seen;
  ckdouble::SetHook("CkStopExportBvhData", [&] {
    if (ckdouble::CallsTo("CkStopExportBvhData").size() != 2) return;
    for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
      if (!entry.is_directory()) continue;
      struct stat status {};
      stat(entry.path().c_str(), &status);
      seen.push_back(std::to_string(status.st_mode & 0777));
      for (const auto& file : std::filesystem::directory_iterator(entry.path())) {
        seen.push_back(file.path().filename().string());
      }
    }
  });
  ExportBoth();
  EXPECT_EQ(seen, std::vector<std::string>({std::to_string(0700), "avatar0_tmp_bipe.bvh"}));
  EXPECT_EQ(readFileText(victim), "keep");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>({"avatar0_tmp_bipe.bvh"})) << "only the planted link";
  EXPECT_NE(ReadBvhFile(Target(0)).root, nullptr);
}

// Without a temporary folder the files are converted where the library's move puts them.
TEST_F(BipedExportTest, WithoutATemporaryFolderTheTargetsAreConvertedInPlace) {
  // A temporary "folder" that is a file.
  const std::string file = rig.folder.File("not_a_folder");
  testsupport::writeFileBytes(file, {'x'});
  const testsupport::ScopedEnv notAFolder("TMPDIR", file.c_str());
  rig.PutLibraryFile(0, libraryText(chosenValues(1)));
  rig.PutLibraryFile(1, libraryText(chosenValues(1)));
  MessageLog log;
  ExportBoth();
  EXPECT_EQ(log.Count("No temporary folder"), 1);
  EXPECT_EQ(progress.Finals(), 1);
  const BvhDocument document = ReadBvhFile(Target(1));
  ASSERT_NE(document.root, nullptr);
  EXPECT_NE(findNode(document, "RightElbow"), nullptr);
}

// A library export that wrote no file leaves its actor without a target; the others convert.
TEST_F(BipedExportTest, AnActorWithoutALibraryFileIsSkipped) {
  rig.PutLibraryFile(1, libraryText(chosenValues(1)));
  MessageLog log;
  ExportBoth();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target(0))));
  EXPECT_NE(ReadBvhFile(Target(1)).root, nullptr);
  EXPECT_EQ(progress.Finals(), 1);
}

}  // namespace
