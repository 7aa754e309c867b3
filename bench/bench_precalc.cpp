// Pre-calculation of a raw recording: how many frames per second the library solves and stores
// when a 10-minute single-avatar recording is opened, and how much memory the stored frames
// take (KB_per_frame_x_before, peak_x_before: how many times less than before stored frames were
// packed); then the same number of frames spread over four avatars of 2.5 minutes each. Each case
// runs twice: every avatar solved on the calling thread (lanes:0, the former road) and each
// avatar parsed and solved on a lane of its own (lanes:1). Each prints the ratio of the time
// before pre-calculation was made parallel to its time now (x_before), the second also the ratio
// of the first's time in this run to its own (x_one_thread). The recordings are made here, in a
// temporary folder deleted at the end.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/multi_avatar_manager.h"
#include "suit_recording.h"

namespace {

// Seconds of a pre-calculation before it was made parallel: best of several runs on the shared
// 8-core machine, 2026-12-17.
constexpr struct {
  int avatars;
  int seconds;  // length of the recording
  double beforeSeconds;
} kCases[] = {{1, 600, 5.79}, {4, 150, 5.76}};

// One recording per case, in the order of kCases.
std::vector<std::string> g_recordings;
// Seconds of each case on the calling thread alone, in this run.
std::vector<double> g_oneThreadSeconds(std::size(kCases), 0.0);

// Memory per stored frame and peak of the single-avatar case before stored frames were packed.
constexpr double kKilobytesPerFrameBefore = 29.45;
constexpr double kPeakMegabytesBefore = 1682;

bool makeRecording(int avatars, int seconds) {
  CkSetRunningMode(0);
  const std::string path = bench::makeSuitRecording(avatars, seconds);
  if (path.empty()) return false;
  g_recordings.push_back(path);
  // Recordings of the same second must not share a file name.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  return true;
}

// Arguments: the index of the case in kCases, its avatar count, its length in seconds, and
// whether the avatars solve on lanes of their own.
void BM_PreCalculate(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  const auto& thisCase = kCases[index];
  const std::string& recording = g_recordings[index];
  const bool lanes = state.range(3) != 0;
  CkSetRunningMode(1);
  ck::g_manager->Playback().SetSolvingLanes(lanes);
  int frames = 0;
  double storedMegabytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (CkOpenRawDataFile(recording.c_str()) != thisCase.avatars) {
      state.SkipWithError("cannot open the recording");
      break;
    }
    const double before = bench::residentMegabytes();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    frames = CkPreCalculateRawFile(0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    storedMegabytes = bench::residentMegabytes() - before;
    CkCloseRawDataFile();
    // The freed frames go back to the system, so that the next case starts from the same ground.
    malloc_trim(0);
    state.ResumeTiming();
  }
  CkSetRunningMode(0);
  ck::g_manager->Playback().SetSolvingLanes(true);
  if (seconds > 0) {
    state.counters["x_before"] = thisCase.beforeSeconds / seconds;
    if (!lanes) g_oneThreadSeconds[index] = seconds;
    if (lanes && g_oneThreadSeconds[index] > 0) {
      state.counters["x_one_thread"] = g_oneThreadSeconds[index] / seconds;
    }
  }
  state.counters["frames"] = frames;
  // Frames of all avatars.
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames) * thisCase.avatars,
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["stored_MB"] = storedMegabytes;
  const double perFrame = frames > 0 ? storedMegabytes * 1e3 / (frames * thisCase.avatars) : 0;
  const double peak = bench::peakResidentMegabytes();
  state.counters["KB_per_frame"] = perFrame;
  state.counters["peak_MB"] = peak;
  if (index == 0 && !lanes) {
    state.counters["KB_per_frame_x_before"] =
        perFrame > 0 ? kKilobytesPerFrameBefore / perFrame : 0;
    state.counters["peak_x_before"] = peak > 0 ? kPeakMegabytesBefore / peak : 0;
  }
}
BENCHMARK(BM_PreCalculate)
    ->ArgNames({"case", "avatars", "seconds", "lanes"})
    ->Args({0, kCases[0].avatars, kCases[0].seconds, 0})
    ->Args({0, kCases[0].avatars, kCases[0].seconds, 1})
    ->Args({1, kCases[1].avatars, kCases[1].seconds, 0})
    ->Args({1, kCases[1].avatars, kCases[1].seconds, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::runOverRecordings(argc, argv, "ck_bench_precalc", [] {
    for (const auto& thisCase : kCases) {
      if (!makeRecording(thisCase.avatars, thisCase.seconds)) return false;
    }
    return true;
  });
}
