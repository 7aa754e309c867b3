// The writers while a replay thread plays the range and the GUI thread cancels along the way: at
// every point of the range, up to the final report, an export ends either finished or cancelled,
// never between, and its files are whole. Run under ThreadSanitizer too.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bvh_text/bvh_document.h"
#include "export/biped_bvh_exporter.h"
#include "export/center_of_mass_exporter.h"
#include "export/custom_bvh_exporter.h"
#include "fixtures/double_rig.h"
#include "fixtures/library_layout.h"

namespace {

namespace ts = tlcore::solver;
using exporttest::DoubleRig;
using exporttest::ProgressLog;
using testsupport::readFileText;

// Lets the GUI thread wait until the replay thread has passed a frame.
class FrameLatch {
 public:
  void Passed(int frame) {
    // The frame is stored under the mutex that WaitFor holds while testing it, so no wake-up falls
    // between its test and its sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    passed_ = frame;
    changed_.notify_all();
  }
  void WaitFor(int frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The test is "at least", not "equal": the replay thread runs on while the waiter wakes, so
    // passed_ may already be 5 when frame 3 was asked for. A frame passed before the call returns
    // at once.
    changed_.wait(lock, [&] { return passed_ >= frame; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Below every frame, so even WaitFor(0) blocks until a first frame has been played; with a
  // replay from 0 that is frame 1.
  int passed_ = -1;
};

// Plays frames first + 1 to last on a thread of its own, as the library's playback thread does:
// before each report, the frame's broadcast.
template <typename Broadcast>
std::thread startReplay(DoubleRig& rig, int first, int last, FrameLatch& latch,
                        Broadcast broadcast) {
  // The rig and the latch are captured by reference and must outlive the thread, so it has to be
  // joined before either goes; the broadcast is copied in.
  return std::thread([&rig, first, last, &latch, broadcast] {
    for (int f = first + 1; f <= last; ++f) {
      broadcast(f);
      rig.Player().Report(f);
      // Marked only after Report has returned, so a cancel released by frame f can meet the work
      // of frame f + 1 at any point.
      latch.Passed(f);
    }
  });
}

// Waits for the replay thread while the GUI thread's queue runs (a finish asked for on the replay
// thread is queued there).
void joinWhileProcessingEvents(std::thread& replay, ts::BaseExporter& exporter) {
  // A join runs no events, so a finish queued by the replay thread is carried out only in the wait
  // below, which gives up after 60 seconds.
  replay.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !exporter.IsExporting(); }, 60000));
}

constexpr int kLast = 12;

TEST(ExportersThreads, AProcessedBvhFileIsWholeWhereverTheCancelComes) {
  DoubleRig rig;
  std::string skeleton =
      "HIERARCHY\nROOT Hips\n{\nOFFSET 0 90 0\nCHANNELS 6 Xposition Yposition Zposition "
      "Yrotation Xrotation Zrotation\nEnd Site\n{\nOFFSET 0 10 0\n}\n}\nMOTION\n";
  rig.layer.factor->SetHeaderText(skeleton.c_str(), 0);
  // One round per point of cancelling: 0 to 12 cancel once that frame has passed, and 13 lets the
  // export run to its end.
  for (int cancelAt = 0; cancelAt <= kLast + 1; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    // Set anew in each round, so that the check after the export shows the setting standing at
    // true, cancelled or not.
    rig.layer.settings.SetBvhDataWithReference(true);
    CustomBvhExporter exporter(&rig.layer.core, &rig.layer.controller, &rig.layer.player,
                               &rig.layer.settings, &rig.layer.actorSolver, &rig.pipe);
    exporter.SetBvhFormat(true, 3);
    exporter.SetTPoseMode(3);
    ProgressLog progress;
    const std::string path = rig.folder.File("processed" + std::to_string(cancelAt) + ".bvh");
    ASSERT_TRUE(exporter.Export({{rig.actors[0], path}}, &progress, 0, kLast));
    // The replay starts at frame 1, so frame 0 is broadcast here, before the second thread exists.
    rig.FireBvhFrame(0, {0, 0, 0, 0, 0, 0});
    FrameLatch latch;
    std::thread replay = startReplay(rig, 0, kLast, latch, [&rig](int f) {
      rig.FireBvhFrame(0, std::vector<float>(6, static_cast<float>(f)));
    });
    if (cancelAt <= kLast) {
      latch.WaitFor(cancelAt);
      exporter.Cancel();
    }
    joinWhileProcessingEvents(replay, exporter);

    // A cancelled export of this kind also gives its final report, exactly once.
    EXPECT_EQ(progress.Finals(), 1);
    EXPECT_TRUE(rig.layer.settings.IsWithReference());
    std::istringstream lines(readFileText(path));
    std::string line;
    std::size_t declared = 0;
    std::size_t values = 0;
    bool motion = false;
    while (std::getline(lines, line)) {
      if (line.rfind("Frames: ", 0) == 0) declared = std::stoul(line.substr(8));
      // Counted before the flag is updated, so the "Frame Time:" line itself is left out: "Frames:
      // 5" must be followed by exactly five lines after it.
      if (motion) ++values;
      motion = motion || line.rfind("Frame Time:", 0) == 0;
    }
    EXPECT_EQ(values, declared);
    EXPECT_GE(values, 3u);  // the head and tail T-pose frames and the seek's frame at least
  }
}

TEST(ExportersThreads, ABipedExportIsConvertedWholeOrLeavesNothing) {
  DoubleRig rig;
  exporttest::LibraryFile file;
  file.frames.assign(2, std::vector<float>(exporttest::kLibraryLineValues, 1.5f));
  const std::string text = exporttest::libraryText(file);
  const std::string temporary = rig.folder.File("tmp");
  std::filesystem::create_directory(temporary);
  // Points the conversion's temporary folder into the rig's, where the emptiness check below sees
  // whatever a round leaves behind.
  const testsupport::ScopedEnv temporaryFolder("TMPDIR", temporary.c_str());
  int converted = 0;
  for (int cancelAt = 0; cancelAt <= kLast + 1; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    // Put back in every round, because a cancelled export removes the library's files.
    rig.PutLibraryFile(0, text);
    rig.PutLibraryFile(1, text);
    BipedBvhExporter exporter(&rig.layer.core, &rig.layer.controller, &rig.layer.player,
                              &rig.layer.settings);
    exporter.SetBvhFormat({false, 1});
    ProgressLog progress;
    const std::string a = rig.folder.File("a" + std::to_string(cancelAt) + ".bvh");
    const std::string b = rig.folder.File("b" + std::to_string(cancelAt) + ".bvh");
    ASSERT_TRUE(exporter.Export({{rig.actors[0], a}, {rig.actors[1], b}}, &progress, 0, kLast));
    FrameLatch latch;
    std::thread replay = startReplay(rig, 0, kLast, latch, [](int) {});
    if (cancelAt <= kLast) {
      latch.WaitFor(cancelAt);
      exporter.Cancel();
    }
    joinWhileProcessingEvents(replay, exporter);

    // A cancel after the last frame may come before or after the queued finish, so the outcome is
    // read from the final report instead of predicted; both targets must then agree with it.
    const bool finished = progress.Finals() == 1;
    ASSERT_LE(progress.Finals(), 1);
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(a)), finished);
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(b)), finished);
    if (finished) {
      ++converted;
      EXPECT_NE(ReadBvhFile(a).root, nullptr);
      // The library calls this joint RightForeArm, so the name RightElbow shows that the second
      // file was converted too.
      EXPECT_NE(readFileText(b).find("JOINT RightElbow"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
    EXPECT_EQ(rig.layer.settings.GetRotationOrder(), 1);
    // The export was given false for displacement, so true here shows that the earlier setting
    // came back.
    EXPECT_TRUE(rig.layer.settings.IsWithDisplacement());
  }
  EXPECT_GE(converted, 1) << "the export that nobody cancels converts";
}

TEST(ExportersThreads, CentreOfMassLinesAreWholeWhereverTheCancelComes) {
  DoubleRig rig;
  for (int cancelAt = 0; cancelAt <= kLast + 1; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    CenterOfMassExporter exporter(&rig.layer.core, &rig.layer.controller, &rig.layer.player,
                                  &rig.pipe);
    ProgressLog progress;
    const std::string path = rig.folder.File("mass" + std::to_string(cancelAt) + ".txt");
    ASSERT_TRUE(exporter.Export({{rig.actors[1], path}}, &progress, 0, kLast));
    FrameLatch latch;
    std::thread replay = startReplay(rig, 0, kLast, latch, [](int f) {
      const std::string report = "AID1-vect_Mass:" + std::to_string(f) + ".500 1.000 2.000 ||";
      ckdouble::FireCenterOfMass(1, report.c_str());
      // The other actor's values, broadcast after each frame, must not reach the file, as only
      // actor 1 is exported.
      ckdouble::FireCenterOfMass(0, "AID0-vect_Mass:9.000 9.000 9.000 ||");
    });
    if (cancelAt <= kLast) {
      latch.WaitFor(cancelAt);
      exporter.Cancel();
    }
    joinWhileProcessingEvents(replay, exporter);
    std::istringstream lines(readFileText(path));
    // Line n must hold frame n, so a gap, a repeat or a cut line fails: frame 3 is sent as 3.500
    // 1.000 2.000 and written as "3.5 1 2". A cancelled round may stop after any whole line.
    int expected = 1;
    for (std::string line; std::getline(lines, line); ++expected) {
      EXPECT_EQ(line, std::to_string(expected) + ".5 1 2");
    }
    if (cancelAt > kLast) {
      // The counter ends one past the lines read: 12 lines leave it at 13.
      EXPECT_EQ(expected, kLast + 1);
    }
  }
}

}  // namespace
