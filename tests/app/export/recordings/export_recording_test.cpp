// The three writers against the real library: a recording of two simulated suits, opened through
// the play controller and exported with BaseExporter::Export into a temporary folder. Assimp, an
// independent reader, reads the BVH files back.
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bvh_text/bvh_document.h"
#include "export/biped_bvh_exporter.h"
#include "export/center_of_mass_exporter.h"
#include "export/custom_bvh_exporter.h"
#include "fixtures/biped_roads.h"
#include "recordings/export_recording_rig.h"
#include "tlcore/solver/data_frame_reader.h"

namespace {

namespace ts = tlcore::solver;
using appsolvertest::EventLog;
using exporttest::ExportRecordingRig;
using testsupport::AssimpMotion;
using testsupport::degreesBetween;
using testsupport::readAssimpMotion;
using testsupport::readFileText;
using Events = std::vector<std::string>;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The words of each frame line of a BVH file.
std::vector<std::vector<std::string>> frameLines(const std::string& path) {
  std::vector<std::vector<std::string>> frames;
  bool motion = false;
  for (const std::string& line : linesOf(readFileText(path))) {
    if (motion) {
      std::istringstream words(line);
      frames.emplace_back();
      for (std::string word; words >> word;) frames.back().push_back(word);
      if (frames.back().empty()) frames.pop_back();
    }
    motion = motion || line.rfind("Frame Time:", 0) == 0;
  }
  return frames;
}

std::string declaredFrames(const std::string& path) {
  for (const std::string& line : linesOf(readFileText(path))) {
    if (line.rfind("Frames:", 0) == 0) return line;
  }
  return "";
}

// Every joint's rotation in every frame of two files agree within the angle; the joints of
// 'except' are left out.
void expectSameRotations(const AssimpMotion& a, const AssimpMotion& b, double degrees,
                         const std::set<std::string>& except = {}) {
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(b.error, "");
  ASSERT_EQ(a.joints, b.joints);
  ASSERT_EQ(a.frames, b.frames);
  for (const std::string& joint : a.joints) {
    if (except.count(joint) != 0) continue;
    for (std::size_t f = 0; f < a.frames; ++f) {
      ASSERT_LT(degreesBetween(a.rotations.at(joint).at(f), b.rotations.at(joint).at(f)), degrees)
          << joint << " frame " << f;
    }
  }
}

class ExportRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.opened); }

  std::string File(const std::string& name) { return rig.rig.folder.File(name); }

  ExportRecordingRig rig;
};

// ---- Centre of mass ----

// The centre-of-mass report of each frame of an avatar while the controller plays the range. A
// frame's report comes just before its BVH data frame, which tells the frame's index.
std::map<int, std::string> playedCenterOfMass(ExportRecordingRig& rig, int avatar, int first,
                                              int last) {
  std::mutex mutex;
  std::map<int, std::string> lines;
  std::string report;
  ts::OutputPipe::Listener* listener = rig.pipe.CreateListener(0);
  listener->SetCenterOfMassHandler([&](int from, float* xyz) {
    if (from != avatar) return;
    std::lock_guard<std::mutex> lock(mutex);
    report = QString("%1 %2 %3")
                 .arg(static_cast<double>(xyz[0]))
                 .arg(static_cast<double>(xyz[1]))
                 .arg(static_cast<double>(xyz[2]))
                 .toStdString();
  });
  listener->SetBvhDataHandler([&](const _tagBVH_PIPE_DATA_FRAME* frame, int bytes) {
    const std::optional<ts::DataFrameInfo> info = ts::readBvhDataFrame(frame, bytes);
    if (!info || info->avatar != avatar) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!report.empty()) lines.emplace(info->frameIndex, report);
    report.clear();
  });
  EventLog log;
  ts::PlayController& controller = rig.rig.layer.controller;
  controller.AddDelegate(&log);
  controller.SetPlayRange(first, last);
  controller.SetPlayingPosition(first);
  controller.Play(true);
  EXPECT_TRUE(log.WaitUntil(
      [](const Events& events) { return !events.empty() && events.back() == "pause"; }));
  controller.RemoveDelegate(&log);
  rig.pipe.DestroyListener(listener);
  std::lock_guard<std::mutex> lock(mutex);
  return lines;
}

TEST_F(ExportRecordingTest, CentreOfMassHasOneLinePerFrameOfTheRangeForTheTargetOnly) {
  const std::map<int, std::string> played = playedCenterOfMass(rig, 1, 10, 19);
  std::vector<std::string> expected;
  for (int frame = 10; frame <= 19; ++frame) expected.push_back(played.at(frame));
  CenterOfMassExporter exporter(&rig.rig.layer.core, &rig.rig.layer.controller,
                                &rig.rig.layer.player, &rig.pipe);
  ASSERT_TRUE(rig.Export(exporter, {{rig.Actor(1), File("second.txt")}}, 10, 19));
  EXPECT_EQ(linesOf(readFileText(File("second.txt"))), expected);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(File("first.txt"))));
  EXPECT_EQ(rig.owner.Finals(), 1);
  // The two suits move differently: the lines are the second actor's.
  EXPECT_NE(playedCenterOfMass(rig, 0, 10, 19), played);
}

// ---- Processed BVH ----

TEST_F(ExportRecordingTest, ProcessedBvhAddsTheTPoseFramesOfEachMode) {
  const struct {
    std::uint32_t mode;
    std::size_t frames;
    bool head;
    bool tail;
  } cases[] = {
      {0, 20, false, false}, {1, 21, true, false}, {2, 21, false, true}, {3, 22, true, true}};
  CustomBvhExporter exporter(&rig.rig.layer.core, &rig.rig.layer.controller, &rig.rig.layer.player,
                             &rig.rig.layer.settings, &rig.rig.layer.actorSolver, &rig.pipe);
  exporter.SetBvhFormat(false, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    exporter.SetTPoseMode(c.mode);
    const std::string path = File("processed" + std::to_string(c.mode) + ".bvh");
    ASSERT_TRUE(rig.Export(exporter, {{rig.Actor(0), path}}, 5, 24));
    const auto frames = frameLines(path);
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(declaredFrames(path), "Frames: " + std::to_string(c.frames));
    // A T-pose frame: the root at its offset, every rotation 0.
    const auto isTPose = [](const std::vector<std::string>& words) {
      for (std::size_t i = 3; i < words.size(); ++i) {
        if (words[i] != "0") return false;
      }
      return words.size() == 180;
    };
    EXPECT_EQ(isTPose(frames.front()), c.head);
    EXPECT_EQ(isTPose(frames.back()), c.tail);
    for (std::size_t f = c.head ? 1 : 0; f < frames.size() - (c.tail ? 1 : 0); ++f) {
      EXPECT_FALSE(isTPose(frames[f])) << f;
    }
  }
}

// Header lines end in a line feed, value lines in a blank, a carriage return and a line feed;
// the hierarchy is indented with TABs.
TEST_F(ExportRecordingTest, ProcessedBvhHasItsTabAndLineEndLayout) {
  CustomBvhExporter exporter(&rig.rig.layer.core, &rig.rig.layer.controller, &rig.rig.layer.player,
                             &rig.rig.layer.settings, &rig.rig.layer.actorSolver, &rig.pipe);
  exporter.SetBvhFormat(true, 2);
  exporter.SetTPoseMode(3);
  const std::string path = File("layout.bvh");
  ASSERT_TRUE(rig.Export(exporter, {{rig.Actor(1), path}}, 0, 9));
  const std::string text = readFileText(path);
  const std::size_t motion = text.find("MOTION\nFrames: 12\nFrame Time: 0.0104167\n");
  ASSERT_NE(motion, std::string::npos);
  const std::string header = text.substr(0, motion);
  EXPECT_EQ(header.find('\r'), std::string::npos);
  EXPECT_EQ(header.find("    "), std::string::npos) << "no blanks for indentation";
  EXPECT_NE(header.find("\n\t\t\tJOINT RightFoot\n\t\t\t{\n\t\t\t\tOFFSET "), std::string::npos);
  EXPECT_NE(header.find("\tCHANNELS 6 Xposition Yposition Zposition Xrotation Yrotation "
                        "Zrotation \n"),
            std::string::npos);
  const std::vector<std::string> values = linesOf(text.substr(text.find("Frame Time:")));
  ASSERT_EQ(values.size(), 13u);
  for (std::size_t i = 1; i < values.size(); ++i) {
    ASSERT_GE(values[i].size(), 2u);
    EXPECT_EQ(values[i].substr(values[i].size() - 2), " \r") << i;
  }
}

// The processed file holds the rotations of the library's own BVH export of the same range, to
// the precision they are printed with; only the joints the library writes are compared.
TEST_F(ExportRecordingTest, ProcessedBvhHasTheLibrarysRotationsInEveryFrame) {
  for (const int order : {1, 4}) {
    SCOPED_TRACE(order);
    const std::string library = rig.LibraryBvh(rig.Actor(0), 30, 59, true, order,
                                               "library" + std::to_string(order) + ".bvh");
    CustomBvhExporter exporter(&rig.rig.layer.core, &rig.rig.layer.controller,
                               &rig.rig.layer.player, &rig.rig.layer.settings,
                               &rig.rig.layer.actorSolver, &rig.pipe);
    exporter.SetBvhFormat(true, static_cast<std::uint32_t>(order));
    const std::string processed = File("processed" + std::to_string(order) + ".bvh");
    ASSERT_TRUE(rig.Export(exporter, {{rig.Actor(0), processed}}, 30, 59));
    const AssimpMotion expected = readAssimpMotion(library);
    const AssimpMotion read = readAssimpMotion(processed);
    ASSERT_EQ(read.frames, 30u);
    EXPECT_NEAR(read.ticksPerSecond, 96.0, 0.01);
    expectSameRotations(read, expected, 0.01);
    for (const std::string& joint : read.joints) {
      for (std::size_t f = 0; f < read.frames; ++f) {
        const aiVector3D difference = read.positions.at(joint)[f] - expected.positions.at(joint)[f];
        ASSERT_LT(difference.Length(), 0.01f) << joint << " frame " << f;
      }
    }
  }
}

TEST_F(ExportRecordingTest, ProcessedBvhGivesTheOutputSettingsBackAfterTheFinishAndACancel) {
  ts::OutputSettings& settings = rig.rig.layer.settings;
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "finished");
    settings.SetBvhDataFormat(true, 5);
    settings.SetBvhDataWithReference(true);
    CustomBvhExporter exporter(&rig.rig.layer.core, &rig.rig.layer.controller,
                               &rig.rig.layer.player, &rig.rig.layer.settings,
                               &rig.rig.layer.actorSolver, &rig.pipe);
    exporter.SetBvhFormat(false, 0);
    exporter.SetTPoseMode(2);
    const std::string path = File(cancel ? "cancelled.bvh" : "finished.bvh");
    if (cancel) {
      ASSERT_TRUE(exporter.Export({{rig.Actor(0), path}}, &rig.owner, 0, 40));
      exporter.Cancel();
      EXPECT_FALSE(exporter.IsExporting());
    } else {
      ASSERT_TRUE(rig.Export(exporter, {{rig.Actor(0), path}}, 0, 40));
    }
    EXPECT_TRUE(settings.IsWithDisplacement());
    EXPECT_EQ(settings.GetRotationOrder(), 5);
    EXPECT_TRUE(settings.IsWithReference());
    // Whenever the cancel came, the file says what it holds and readers take it.
    const auto frames = frameLines(path);
    EXPECT_EQ(declaredFrames(path), "Frames: " + std::to_string(frames.size()));
    const AssimpMotion read = readAssimpMotion(path);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.frames, frames.size());
    if (!cancel) {
      EXPECT_EQ(frames.size(), 42u);
    }
  }
  settings.SetBvhDataWithReference(false);
}

// ---- 3ds max biped ----

class BipedRecordingTest : public ExportRecordingTest {
 protected:
  BipedRecordingTest() { QDir().mkpath(QString::fromStdString(temporary)); }

  std::string BipedFile(int actor, int order) {
    return File("biped" + std::to_string(actor) + "_" + std::to_string(order) + ".bvh");
  }
  // Both actors' frames first to last in the rotation order.
  void ExportBoth(int order, int first, int last) {
    BipedBvhExporter exporter(&rig.rig.layer.core, &rig.rig.layer.controller, &rig.rig.layer.player,
                              &rig.rig.layer.settings);
    exporter.SetBvhFormat({false, static_cast<std::uint32_t>(order)});
    ASSERT_TRUE(rig.Export(
        exporter, {{rig.Actor(0), BipedFile(0, order)}, {rig.Actor(1), BipedFile(1, order)}}, first,
        last));
  }

  std::string temporary = File("tmp");
  testsupport::ScopedEnv temporaryFolder{"TMPDIR", temporary.c_str()};
};

TEST_F(BipedRecordingTest, TwoActorsGiveTwoBipedFilesAndTheFinalProgressOnce) {
  ExportBoth(1, 20, 39);
  EXPECT_EQ(rig.owner.Finals(), 1);
  EXPECT_TRUE(QDir(QString::fromStdString(temporary)).isEmpty());
  for (int actor = 0; actor < 2; ++actor) {
    SCOPED_TRACE(actor);
    const std::string path = BipedFile(actor, 1);
    const std::string text = readFileText(path);
    EXPECT_EQ(text.rfind("HIERARCHY\nROOT Hips\n{\n", 0), 0u);
    for (const char* joint : {"JOINT RightHip\n", "JOINT Chest4\n", "JOINT LeftCollar\n",
                              "JOINT LeftShoulder\n", "JOINT RightElbow\n", "JOINT RightWrist\n",
                              "JOINT RightFinger02\n", "JOINT LeftFinger42\n"}) {
      EXPECT_NE(text.find(joint), std::string::npos) << joint;
    }
    EXPECT_EQ(text.find("Nub"), std::string::npos);
    EXPECT_EQ(text.find("Spine"), std::string::npos);
    // 59 joints: 5 tips of each hand's fingers, the feet and the head end in end sites; the
    // eight nubs too (the index to pinky tips beneath them are gone).
    std::size_t endSites = 0;
    for (std::size_t at = text.find("End Site"); at != std::string::npos;
         at = text.find("End Site", at + 1)) {
      ++endSites;
    }
    EXPECT_EQ(endSites, 3u + 2 * 5);
    const auto frames = frameLines(path);
    ASSERT_EQ(frames.size(), 20u);
    for (const auto& frame : frames) ASSERT_EQ(frame.size(), 156u);
    EXPECT_EQ(readAssimpMotion(path).error, "");
  }
  // Two suits, two motions.
  EXPECT_NE(frameLines(BipedFile(0, 1)), frameLines(BipedFile(1, 1)));
}

// The upper arms take the 90 degrees in their Z rotation, the library's value otherwise kept.
TEST_F(BipedRecordingTest, TheUpperArmsZRotationIsTurnedByNinetyDegrees) {
  const std::string library = rig.LibraryBvh(rig.Actor(0), 20, 39, false, 1, "library.bvh");
  ExportBoth(1, 20, 39);
  const BvhDocument before = ReadBvhFile(library);
  const BvhDocument after = ReadBvhFile(BipedFile(0, 1));
  ASSERT_NE(before.root, nullptr);
  ASSERT_NE(after.root, nullptr);
  const auto find = [](const BvhDocument& document, const std::string& name) -> const BvhNode* {
    for (const BvhNode* node : CollectMotionNodes(document.root.get())) {
      if (node->name == name) return node;
    }
    return nullptr;
  };
  const struct {
    const char* system;
    const char* biped;
    float turn;
  } arms[] = {{"RightArm", "RightShoulder", -90}, {"LeftArm", "LeftShoulder", 90}};
  for (const auto& arm : arms) {
    const BvhNode* input = find(before, arm.system);
    const BvhNode* output = find(after, arm.biped);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(output->values.size(), input->values.size());
    for (std::size_t i = 0; i < input->values.size(); ++i) {
      const float expected = input->values[i] + (i % 3 == 2 ? arm.turn : 0.0f);
      // Printed with six significant digits on the way.
      EXPECT_NEAR(output->values[i], expected, 1e-3f * std::max(1.0f, std::fabs(expected)))
          << arm.biped << " value " << i;
    }
  }
}

// The export builds the biped document straight from the library's text: its files are, to the
// last byte, the conversion's text read back and written, in every rotation order.
TEST_F(BipedRecordingTest, TheFilesAreTheConversionsTextReadBackToTheLastByte) {
  for (int order = 0; order < 6; ++order) {
    SCOPED_TRACE(order);
    const std::string library = readFileText(rig.LibraryBvh(
        rig.Actor(0), 20, 39, false, order, "library" + std::to_string(order) + ".bvh"));
    ASSERT_EQ(bipedInputFault(library), "");
    const std::string throughText = exporttest::bipedBytesThroughText(library, temporary);
    ASSERT_GT(throughText.size(), 1000u) << throughText;
    EXPECT_TRUE(throughText == exporttest::bipedBytesStraight(library, temporary));
    ExportBoth(order, 20, 39);
    EXPECT_TRUE(throughText == readFileText(BipedFile(0, order)));
  }
}

// The same frames in all six rotation orders, read by Assimp, turn every joint the same way; the
// upper arms excepted, whose 90 degrees are added to an Euler angle of the order.
TEST_F(BipedRecordingTest, EveryRotationOrderGivesTheSameRotations) {
  for (int order = 0; order < 6; ++order) ExportBoth(order, 40, 55);
  EXPECT_EQ(rig.owner.Finals(), 6);
  for (int actor = 0; actor < 2; ++actor) {
    const AssimpMotion reference = readAssimpMotion(BipedFile(actor, 1));
    ASSERT_EQ(reference.frames, 16u);
    for (int order = 0; order < 6; ++order) {
      SCOPED_TRACE("actor " + std::to_string(actor) + " order " + std::to_string(order));
      expectSameRotations(readAssimpMotion(BipedFile(actor, order)), reference, 0.05,
                          {"RightShoulder", "LeftShoulder"});
    }
  }
}

// A cancelled export stops the library's exports: no file of them is left, and none grows while
// the recording plays on.
TEST_F(BipedRecordingTest, AfterACancelNoLibraryExportRuns) {
  const auto entries = [this] {
    std::set<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(rig.rig.folder.Path()))
                                   .entryList(QDir::Files | QDir::NoDotAndDotDot)) {
      names.insert(name.toStdString());
    }
    return names;
  };
  const std::set<std::string> before = entries();
  BipedBvhExporter exporter(&rig.rig.layer.core, &rig.rig.layer.controller, &rig.rig.layer.player,
                            &rig.rig.layer.settings);
  exporter.SetBvhFormat({false, 1});
  exporttest::CancelAtTheFirstReport canceller;
  ASSERT_TRUE(exporter.Export({{rig.Actor(0), BipedFile(0, 1)}, {rig.Actor(1), BipedFile(1, 1)}},
                              &canceller, 0, 80));
  ASSERT_TRUE(appsolvertest::ProcessEventsUntil([&] { return !exporter.IsExporting(); }));
  EXPECT_EQ(entries(), before);
  EXPECT_TRUE(rig.rig.layer.settings.IsWithDisplacement()) << "the format given back";

  // The recording plays on; nothing is written anywhere.
  EventLog log;
  ts::PlayController& controller = rig.rig.layer.controller;
  controller.AddDelegate(&log);
  controller.SetPlayRange(0, 60);
  controller.SetPlayingPosition(0);
  controller.Play(true);
  EXPECT_TRUE(log.WaitUntil(
      [](const Events& events) { return !events.empty() && events.back() == "pause"; }));
  controller.RemoveDelegate(&log);
  EXPECT_EQ(entries(), before);
  EXPECT_TRUE(QDir(QString::fromStdString(temporary)).isEmpty());
  EXPECT_EQ(canceller.Finals(), 0);
}

}  // namespace
