// Exporters of a recording driving a scripted player: progress, the player given back as it was,
// the output formats of an export, the library's files moved into place, and Finish called from
// the playback thread.
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/process_events.h"
#include "fixtures/scripted_player.h"
#include "fixtures/solver_layer.h"
#include "support/temp_folder.h"
#include "tlcore/solver/bvh_exporter.h"
#include "tlcore/solver/calc_exporter.h"
#include "tlcore/solver/origin_exporter.h"

namespace {

using appsolvertest::ProcessEventsUntil;
using appsolvertest::ScriptedPlayer;
using appsolvertest::SolverLayer;
using tlcore::solver::Actor;
using tlcore::solver::BaseExporter;
using tlcore::solver::BvhExporter;
using tlcore::solver::CalcExporter;
using tlcore::solver::OutputSettings;
using Calls = std::vector<std::string>;

// Keeps the progress reports; optionally finishes the export when it reaches 1.
class ProgressLog : public BaseExporter::IDelegate {
 public:
  void OnExportProgress(BaseExporter* exporter, double progress) override {
    progress_.push_back(progress);
    // The thread is kept with each report because progress may arrive on the playback thread, and
    // one test depends on which it was.
    threads.push_back(QThread::currentThread());
    // Finishes from inside the callback, on whatever thread delivered the report. The exporter
    // must cope with being ended while it is still reporting.
    if (finishAtEnd && progress >= 1.0) exporter->Finish();
  }
  std::vector<double> progress_;
  std::vector<QThread*> threads;
  bool finishAtEnd = false;
};

// Notes what the output settings announce, and on which thread.
class SettingsLog : public OutputSettings::IDelegate {
 public:
  void OnBvhDataFormatChanged(bool withDisplacement, int order) override {
    Add("bvh " + std::to_string(withDisplacement) + " " + std::to_string(order));
  }
  void OnCalculatedQuaternionDataTypeChanged(int type) override {
    Add("quaternion " + std::to_string(type));
  }
  void OnCalculatedAccelerationDataTypeChanged(int type) override {
    Add("acceleration " + std::to_string(type));
  }
  void OnCalculatedGyroDataTypeChanged(int type) override { Add("gyro " + std::to_string(type)); }
  void Add(const std::string& change) {
    heard.push_back(change);
    threads.push_back(QThread::currentThread());
    // Runs in the middle of the announcement, after the change was noted, so a test can look at
    // the outside world at that exact moment.
    if (onChange) onChange();
  }
  std::vector<std::string> heard;
  std::vector<QThread*> threads;
  std::function<void()> onChange;
};

class ExportersTest : public ::testing::Test {
 protected:
  // Opens the recording that the exports replay. Both call logs are cleared last, so the tests see
  // only what they cause themselves.
  ExportersTest() {
    actor = layer.actors.AddActor(new Actor, false);
    EXPECT_TRUE(layer.controller.Open("/data/take.raw", true));
    layer.settings.AddDelegate(&settingsLog);
    ckdouble::ClearCalls();
    player().ClearCalls();
  }
  // The log is declared after the layer and is therefore destroyed before it. It has to leave the
  // settings while both still exist.
  ~ExportersTest() override { layer.settings.RemoveDelegate(&settingsLog); }

  ScriptedPlayer& player() { return layer.player; }
  // The player's calls from the first that matches on.
  Calls CallsFrom(const std::string& first) {
    // One copy is kept so that both iterators belong to the same vector. If the call never occurs,
    // the result is empty.
    const Calls calls = player().Calls();
    return Calls(std::find(calls.begin(), calls.end(), first), calls.end());
  }

  ckdouble::FreshDouble fresh;
  SolverLayer<ScriptedPlayer> layer;
  Actor* actor = nullptr;
  ProgressLog progress;
  SettingsLog settingsLog;
};

// Progress counts frames that are done, including the current one. For frames 10 to 19, frame 10
// gives 1/10 and frame 19 gives 10/10, so it never reports 0.
TEST_F(ExportersTest, ProgressRunsFromTheFirstFrameToTheLastAndThePlayerStopsThere) {
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  ASSERT_TRUE(exporter.Export({{actor, "/nowhere/a.bvh"}}, &progress, 10, 19));
  EXPECT_TRUE(exporter.IsExporting());
  for (int frame = 10; frame <= 19; ++frame) player().Report(frame);
  ASSERT_EQ(progress.progress_.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(progress.progress_[i], (i + 1) / 10.0);
  // The exporter pauses the player itself at the last frame. Nobody has called Finish yet, so
  // without this the replay would run past the end of the range.
  EXPECT_EQ(player().Calls().back(), "pause");
  EXPECT_FALSE(player().IsPlaying());
  // While it runs, the position the rest of the application sees stays where it was.
  EXPECT_EQ(player().GetPlayingPosition(), 0);
}

// The library's export has to be running before the first frame is replayed, or the start of the
// range would be missing from the file. The player is first paused, turned forward and set to its
// top speed.
TEST_F(ExportersTest, TheLibrarysExportsStartBeforeTheSeekToTheFirstFrame) {
  Calls atExportStart;
  // Copies the player's calls at the moment the library's export begins, which shows that neither
  // the seek nor the play had been issued by then.
  ckdouble::SetHook("CkExportBvhData", [&] { atExportStart = player().Calls(); });
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  ASSERT_TRUE(exporter.Export({{actor, "/nowhere/a.bvh"}}, &progress, 10, 19));
  const std::string fastest = "speed " + std::to_string(std::numeric_limits<float>::max());
  EXPECT_EQ(atExportStart, Calls({"pause", "reverse off", fastest}));
  EXPECT_EQ(player().Calls(), Calls({"pause", "reverse off", fastest, "seek 10", "play"}));
  // While the export runs, the exporter has taken the controller's place as the player's delegate,
  // so frame reports do not reach the controller.
  EXPECT_NE(player().GetDelegate(),
            static_cast<tlcore::solver::IPlayControllerBase::IDelegate*>(&layer.controller));
}

TEST_F(ExportersTest, ASingleFrameIsCompleteAtOnceWithoutPlayingOn) {
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  progress.finishAtEnd = true;
  // The test reports no frame. With first and last both 7, Export itself reports 1.0, and the log
  // finishes the export from inside that call, so it has already ended when Export returns.
  ASSERT_TRUE(exporter.Export({{actor, "/nowhere/a.bvh"}}, &progress, 7, 7));
  EXPECT_EQ(progress.progress_, std::vector<double>({1.0}));
  EXPECT_FALSE(exporter.IsExporting());
  const Calls calls = player().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "play"), 0);
}

// Both refusals must happen before anything is touched, hence the empty call logs of player and
// library. The last valid frame is 99, so 90 to 99 is accepted while 90 to 100 is not.
TEST_F(ExportersTest, RangesThatCannotCompleteAreRefusedUntouched) {
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  EXPECT_FALSE(exporter.Export({{actor, "a.bvh"}}, &progress, 20, 10));
  EXPECT_FALSE(exporter.Export({{actor, "a.bvh"}}, &progress, 90, 100));  // 100 frames: 0 to 99
  EXPECT_TRUE(player().Calls().empty());
  EXPECT_TRUE(ckdouble::CallsTo("CkExportBvhData").empty());
  ASSERT_TRUE(exporter.Export({{actor, "a.bvh"}}, &progress, 90, 99));
  EXPECT_FALSE(exporter.Export({{actor, "a.bvh"}}, &progress, 0, 9));  // one at a time
  exporter.Cancel();
  EXPECT_FALSE(exporter.IsExporting());
}

// The rows run on one layer, so each sets speed, position and direction itself. The way an export
// ends must make no difference: Cancel gives the player back just as Finish does.
TEST_F(ExportersTest, ThePlayerComesBackAsItWas) {
  const struct {
    const char* name;
    bool playing;
    bool reverse;
    bool cancel;
  } cases[] = {{"paused, finished", false, false, false},
               {"playing in reverse, finished", true, true, false},
               {"playing forward, cancelled", true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layer.controller.SetSpeed(0.5f);
    layer.controller.SetPlayingPosition(42);
    if (c.playing) {
      if (c.reverse) {
        layer.controller.ReversePlay(true);
      } else {
        layer.controller.Play(true);
      }
    } else {
      layer.controller.Pause(true);
    }
    // Read before the export and compared afterwards, so the test does not depend on how the
    // states are numbered.
    const int state = layer.controller.GetPlayState();
    player().ClearCalls();

    BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
    ASSERT_TRUE(exporter.Export({{actor, "/nowhere/a.bvh"}}, &progress, 10, 12));
    player().Report(11);
    player().Report(12);
    if (c.cancel) {
      exporter.Cancel();
    } else {
      exporter.Finish();
    }
    EXPECT_EQ(player().GetDelegate(), &layer.controller);
    // The replay went to frames 11 and 12, so 42 can only be there because the exporter remembered
    // it and moved back.
    EXPECT_EQ(player().GetPlayingPosition(), 42);
    EXPECT_EQ(player().Speed(), 0.5f);
    EXPECT_EQ(player().IsPlaying(), c.playing);
    EXPECT_EQ(player().IsReverse(), c.reverse);
    EXPECT_EQ(layer.controller.GetPlayState(), state);
    // The order in which the player is given back: position, speed, then direction and play. A
    // player that was paused gets only the first two, so it does not start to move.
    Calls expected = {"seek 42", "speed 0.500000"};
    if (c.playing) {
      expected.push_back(c.reverse ? "reverse on" : "reverse off");
      expected.push_back("play");
    }
    // Starting at the seek to 42 leaves out the export's own calls, and nothing may follow the
    // expected ones.
    EXPECT_EQ(CallsFrom("seek 42"), expected);
  }
}

TEST_F(ExportersTest, TheBvhFormatOfTheExportHoldsOnlyWhileItRuns) {
  layer.settings.SetBvhDataFormat(true, 1);
  settingsLog.heard.clear();
  ckdouble::ClearCalls();
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  // A new exporter starts from the format in the settings, here displacement with order 1. A
  // caller that sets no format exports with what the application already uses.
  EXPECT_TRUE(exporter.GetBvhFormat().withDisplacement);
  EXPECT_EQ(exporter.GetBvhFormat().rotationOrder, 1u);
  exporter.SetBvhFormat({false, 2});
  ASSERT_TRUE(exporter.Export({{actor, "/nowhere/a.bvh"}}, &progress, 0, 1));
  // SetBvhFormat alone announced nothing. The format enters the shared settings when the export
  // starts and is taken out when it ends, so the log holds exactly these two changes.
  EXPECT_FALSE(layer.settings.IsWithDisplacement());
  EXPECT_EQ(layer.settings.GetRotationOrder(), 2);
  player().Report(1);
  exporter.Finish();
  EXPECT_TRUE(layer.settings.IsWithDisplacement());
  EXPECT_EQ(layer.settings.GetRotationOrder(), 1);
  EXPECT_EQ(settingsLog.heard, Calls({"bvh 0 2", "bvh 1 1"}));
  const auto formats = ckdouble::CallsTo("CkSetBvhDataFormat");
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].args, std::vector<double>({0, 2}));
  EXPECT_EQ(formats[1].args, std::vector<double>({1, 1}));
  // BVH: the format is restored after the exports are stopped.
  const Calls names = ckdouble::CallNames();
  const auto stop = std::find(names.begin(), names.end(), "CkStopExportBvhData");
  EXPECT_LT(stop - names.begin(),
            std::find(stop, names.end(), "CkSetBvhDataFormat") - names.begin());
}

// Without targets there is nothing for the library to write or stop, yet the player still runs
// through the range. Frame 4 of 3 to 4 is the second of two, so the only report is 1.0.
TEST_F(ExportersTest, AnEmptyTargetMapStillReplaysTheRange) {
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  ASSERT_TRUE(exporter.Export({}, &progress, 3, 4));
  player().Report(4);
  exporter.Finish();
  EXPECT_EQ(progress.progress_, std::vector<double>({1.0}));
  EXPECT_TRUE(ckdouble::CallsTo("CkExportBvhData").empty());
  EXPECT_TRUE(ckdouble::CallsTo("CkStopExportBvhData").empty());
  const Calls calls = player().Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "seek 3"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "play"), calls.end());
}

// Here the shared types go back before the files are moved. The hook notes at each announcement
// whether the target exists already, which makes this order visible.
TEST_F(ExportersTest, CalcExporterRestoresItsTypesBeforeItMovesTheFiles) {
  testsupport::TempFolder folder("calc-export");
  const std::string libraryFile = folder.File("CalcData_1.txt");
  const std::string target = folder.File("walk.calc");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the exporter tries to move it.
  std::ofstream(libraryFile) << "calculated\n";
  ckdouble::SetFileAnswer("CkExportCalculationData", libraryFile);
  layer.settings.SetCalculatedQuaternionDataType(1);
  settingsLog.heard.clear();
  std::vector<bool> targetExisted;
  settingsLog.onChange = [&] { targetExisted.push_back(std::filesystem::exists(target)); };

  CalcExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  EXPECT_EQ(exporter.GetCalcDataTypes().quaternionType, 1u);
  exporter.SetCalcDataTypes({3, 1, 1});
  ASSERT_TRUE(exporter.Export({{actor, target}}, &progress, 0, 1));
  player().Report(1);
  exporter.Finish();

  // Acceleration, gyro and quaternion are set in this order and restored in the same order. The
  // restored values are those from before the export: 0, 0 and the 1 set above.
  EXPECT_EQ(settingsLog.heard, Calls({"acceleration 1", "gyro 1", "quaternion 3", "acceleration 0",
                                      "gyro 0", "quaternion 1"}));
  // Six announcements, three at the start and three at the end, and the target was absent at every
  // one of them.
  EXPECT_EQ(targetExisted, std::vector<bool>(6, false));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(libraryFile));
  EXPECT_EQ(ckdouble::CallsTo("CkStopExportCalculationData").size(), 1u);
}

// The playback thread reports the last frame and calls Finish there, but the settings and the
// player must be restored on the GUI thread. Finish therefore has to be handed over, and it
// completes only once events are processed.
TEST_F(ExportersTest, FinishOnThePlaybackThreadRunsOnTheGuiThread) {
  layer.controller.SetPlayingPosition(42);
  layer.controller.Pause(true);
  layer.settings.SetBvhDataFormat(true, 1);
  settingsLog.threads.clear();
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  exporter.SetBvhFormat({true, 4});
  progress.finishAtEnd = true;
  ASSERT_TRUE(exporter.Export({{actor, "/nowhere/a.bvh"}}, &progress, 10, 19));
  std::thread playback([this] {
    // As the library's playback thread: frames until the player is paused.
    for (int frame = 11; frame <= 25 && player().IsPlaying(); ++frame) player().Report(frame);
  });
  playback.join();
  // The playback thread has ended, but the export has not until the GUI thread handles the queued
  // call. Without processing events here it would stay in progress.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !exporter.IsExporting(); }));

  EXPECT_DOUBLE_EQ(progress.progress_.back(), 1.0);
  // Frames 11 to 19 were reported, which makes nine. Frame 10 was only the target of the seek and
  // did not produce a report of its own.
  EXPECT_EQ(progress.progress_.size(), 9u);
  EXPECT_NE(progress.threads.back(), QThread::currentThread());
  // Two announcements: the export's format at the start and the old one at the end. The first
  // comes from Export on this thread, so the second is the one that shows the handover.
  ASSERT_EQ(settingsLog.threads.size(), 2u);
  for (QThread* thread : settingsLog.threads) EXPECT_EQ(thread, QThread::currentThread());
  EXPECT_EQ(layer.settings.GetRotationOrder(), 1);
  EXPECT_EQ(player().GetPlayingPosition(), 42);
  EXPECT_EQ(player().GetDelegate(), &layer.controller);
  EXPECT_FALSE(player().IsPlaying());
}

TEST_F(ExportersTest, CallsFromOtherThreadsRunInCallOrderAndOnlyForTheirOwnExport) {
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  ASSERT_TRUE(exporter.Export({{actor, "/nowhere/a.bvh"}}, &progress, 10, 19));
  // Both calls are queued from one thread. Finish comes first and ends the export, so the Cancel
  // behind it finds nothing left to do and the library is stopped only once.
  std::thread other([&] {
    exporter.Finish();
    exporter.Cancel();
  });
  other.join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !exporter.IsExporting(); }));
  // Finish ran: the exports stopped before the player went back.
  const Calls names = ckdouble::CallNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "CkStopExportBvhData"), 1);

  // A call queued for an export that has ended leaves the next one alone.
  std::thread late([&] { exporter.Cancel(); });
  late.join();
  exporter.Finish();  // nothing runs: the export has ended already
  ASSERT_TRUE(exporter.Export({{actor, "/nowhere/a.bvh"}}, &progress, 10, 19));
  // Delivers the late call now, so the check below sees its effect, if there were one.
  QCoreApplication::processEvents();
  EXPECT_TRUE(exporter.IsExporting());
  exporter.Cancel();
}

// The library's file names are turned into strings. An empty name stays an empty string, and the
// calls accept a null argument.
TEST(OriginExporterTest, FileNamesComeBackAsTextAndEmptyWhenThereIsNone) {
  ckdouble::FreshDouble fresh;
  tlcore::solver::internal::OriginExporter exporter;
  ckdouble::SetFileAnswer("CkExportRawData", "/work/RawData_2024.raw");
  EXPECT_EQ(exporter.ExportRawData(), "/work/RawData_2024.raw");
  ckdouble::SetFileAnswer("CkExportBvhData", "");
  EXPECT_EQ(exporter.ExportBvhData(nullptr), "");
  // No answer was set for this call, so the text is the one the double gives by itself.
  EXPECT_EQ(exporter.ExportCalculationData(nullptr), "calc");
  exporter.StopExportRawData();
  EXPECT_EQ(ckdouble::CallsTo("CkStopExportRawData").size(), 1u);
}

}  // namespace
