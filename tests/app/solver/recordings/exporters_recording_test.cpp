// Exporting a range of a recording of the simulated suit through the library: the BVH file holds
// exactly the frames of the range, as they come out when the range plays, and the owner may
// finish the export from the playback thread.
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/event_log.h"
#include "fixtures/process_events.h"
#include "recordings/recording_rig.h"
#include "tlcore/solver/bvh_exporter.h"
#include "tlcore/solver/output_pipe.h"

namespace {

using appsolvertest::EventLog;
using appsolvertest::ProcessEventsUntil;
using appsolvertest::RecordingRig;
using tlcore::solver::Actor;
using tlcore::solver::BaseExporter;
using tlcore::solver::BvhExporter;
using tlcore::solver::OutputPipe;
using tlcore::solver::OutputSettings;
using Events = std::vector<std::string>;

// The floats of each BVH data frame, by the frame index in its header.
class PlayedFrames {
 public:
  // Expects at least the 64 header bytes; a smaller length would wrap around in the unsigned
  // subtraction. The frame is copied into locals first, so the lock is held just for storing it. A
  // repeated index replaces the earlier floats, which makes the map's size a count of distinct
  // frames.
  void Add(const _tagBVH_PIPE_DATA_FRAME* frame, int bytes) {
    const auto* header = reinterpret_cast<const std::uint8_t*>(frame);
    std::int32_t index = 0;
    // Offset 46 is not a multiple of four, so the index is copied out and not read through an
    // integer pointer.
    std::memcpy(&index, header + 46, sizeof index);
    // A frame of 96 bytes, for example, holds (96 - 64) / 4 = 8 floats.
    std::vector<float> values(static_cast<std::size_t>(bytes - 64) / sizeof(float));
    std::memcpy(values.data(), header + 64, values.size() * sizeof(float));
    std::lock_guard<std::mutex> lock(mutex_);
    frames_[index] = std::move(values);
  }
  // Returns a copy made under the lock, so the caller can walk it without holding up Add.
  std::map<int, std::vector<float>> Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  std::mutex mutex_;
  std::map<int, std::vector<float>> frames_;
};

// Finishes the export from inside its own progress callback, on whichever thread reports the end,
// and keeps that thread for the test to compare with its own.
class FinishAtTheEnd : public BaseExporter::IDelegate {
 public:
  void OnExportProgress(BaseExporter* exporter, double progress) override {
    last = progress;
    if (progress >= 1.0) {
      finishedOn = QThread::currentThread();
      exporter->Finish();
    }
  }
  double last = 0;
  QThread* finishedOn = nullptr;
};

// Notes on which thread each change of the BVH data format is announced; the test expects two
// during the export, both on its own thread.
class SettingsThreads : public OutputSettings::IDelegate {
 public:
  void OnBvhDataFormatChanged(bool, int) override { threads.push_back(QThread::currentThread()); }
  std::vector<QThread*> threads;
};

// The motion lines of a BVH file, each split into its words, and the frame count it declares.
std::vector<std::vector<std::string>> MotionLines(const std::string& path, int* declared) {
  // Declared is written only when a frame count is found, so the caller's -1 shows a file without
  // one.
  std::ifstream file(path);
  std::vector<std::vector<std::string>> lines;
  bool motion = false;
  for (std::string line; std::getline(file, line);) {
    // Searching backwards from position 0 matches at the start of the line only. For "Frames: 10"
    // the text after the 7 characters is " 10", and stoi skips the blank.
    if (line.rfind("Frames:", 0) == 0) *declared = std::stoi(line.substr(7));
    if (line.rfind("Frame Time:", 0) == 0) {
      motion = true;
      continue;
    }
    // A blank line would otherwise count as a frame without values.
    if (!motion || line.empty()) continue;
    std::istringstream words(line);
    lines.emplace_back();
    for (std::string word; words >> word;) lines.back().push_back(word);
  }
  return lines;
}

// Gives six decimals, so 1.5 becomes 1.500000, and the file can be compared word by word as text.
// The buffer is ample: the largest float needs 39 digits, a point, six decimals and perhaps a
// sign.
std::string AsWritten(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

TEST(ExportersWithTheLibrary, TheBvhFileHoldsTheRangeAsItPlays) {
  RecordingRig rig;
  auto& layer = rig.layer;
  OutputPipe pipe;
  pipe.Initialize();
  layer.settings.SetBvhDataFormat(true, 1);
  layer.settings.SetBvhDataWithReference(false);
  const std::string recording = rig.Record(1);
  ASSERT_TRUE(layer.controller.Open(recording, true));
  Actor* actor = layer.actors.GetActor(0);

  // The range played by the controller.
  PlayedFrames played;
  OutputPipe::Listener* listener = pipe.CreateListener(0);
  listener->SetBvhDataHandler([&](const auto* frame, int bytes) { played.Add(frame, bytes); });
  EventLog log;
  layer.controller.AddDelegate(&log);
  // Both ends belong to the range, so 10 to 19 are ten frames.
  layer.controller.SetPlayRange(10, 19);
  layer.controller.SetPlayingPosition(10);
  layer.controller.Play(true);
  // The pause as latest event marks the end of the range; the listener has to stay until then to
  // get the last frames.
  ASSERT_TRUE(log.WaitUntil(
      [](const Events& events) { return !events.empty() && events.back() == "pause"; }));
  layer.controller.RemoveDelegate(&log);
  pipe.DestroyListener(listener);
  const std::map<int, std::vector<float>> frames = played.Frames();
  ASSERT_EQ(frames.size(), 10u);
  ASSERT_EQ(frames.begin()->first, 10);
  // Kept to show later that the export puts the player back where it was.
  const int position = layer.player.GetPlayingPosition();

  // The same range exported, finished from the playback thread.
  SettingsThreads settingsThreads;
  layer.settings.AddDelegate(&settingsThreads);
  const std::string target = rig.folder.File("walk.bvh");
  FinishAtTheEnd owner;
  BvhExporter exporter(&layer.core, &layer.controller, &layer.player, &layer.settings);
  ASSERT_TRUE(exporter.Export({{actor, target}}, &owner, 10, 19));
  // Waits for the exporter itself and not for the owner's call to Finish, which comes from another
  // thread.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !exporter.IsExporting(); }));
  layer.settings.RemoveDelegate(&settingsThreads);

  EXPECT_DOUBLE_EQ(owner.last, 1.0);
  EXPECT_NE(owner.finishedOn, QThread::currentThread());
  ASSERT_EQ(settingsThreads.threads.size(), 2u);
  for (QThread* thread : settingsThreads.threads) EXPECT_EQ(thread, QThread::currentThread());
  EXPECT_EQ(layer.player.GetDelegate(), &layer.controller);
  EXPECT_EQ(layer.player.GetPlayingPosition(), position);

  int declared = -1;
  const auto lines = MotionLines(target, &declared);
  EXPECT_EQ(declared, 10);
  ASSERT_EQ(lines.size(), 10u);
  int frame = 10;
  for (const auto& line : lines) {
    SCOPED_TRACE(frame);
    // The file's lines carry no index, so the first is matched with played frame 10, the second
    // with 11 and so on; at throws if the playback left a gap.
    const std::vector<float>& values = frames.at(frame++);
    ASSERT_EQ(line.size(), values.size());
    // Stops at the first differing word, since one shifted value would make the rest of the line
    // differ too.
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(line[i], AsWritten(values[i])) << i;
  }
  pipe.Release();
}

}  // namespace
