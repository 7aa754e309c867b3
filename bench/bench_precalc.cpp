// Pre-calculation of a raw recording: how many frames per second the library solves and stores
// when a 10-minute single-avatar recording is opened, and how much memory the stored frames
// take, with the ratio of the memory figures to those before stored frames were packed
// (x_before: how many times less). The recording is made here, in a temporary folder deleted at
// the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "CkLib.h"
#include "suit_recording.h"

namespace {

constexpr int kMinutes = 10;
// Memory per stored frame and peak of this benchmark before stored frames were packed.
constexpr double kKilobytesPerFrameBefore = 29.45;
constexpr double kPeakMegabytesBefore = 1682;

std::string g_folder;
std::string g_recording;

void BM_PreCalculateTenMinutes(benchmark::State& state) {
  CkSetRunningMode(1);
  int frames = 0;
  double storedMegabytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (CkOpenRawDataFile(g_recording.c_str()) != 1) {
      state.SkipWithError("cannot open the recording");
      break;
    }
    const double before = bench::residentMegabytes();
    state.ResumeTiming();
    frames = CkPreCalculateRawFile(0);
    state.PauseTiming();
    storedMegabytes = bench::residentMegabytes() - before;
    CkCloseRawDataFile();
    state.ResumeTiming();
  }
  CkSetRunningMode(0);
  state.counters["frames"] = frames;
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["stored_MB"] = storedMegabytes;
  const double perFrame = frames > 0 ? storedMegabytes * 1e3 / frames : 0;
  const double peak = bench::peakResidentMegabytes();
  state.counters["KB_per_frame"] = perFrame;
  state.counters["KB_per_frame_x_before"] = perFrame > 0 ? kKilobytesPerFrameBefore / perFrame : 0;
  state.counters["peak_MB"] = peak;
  state.counters["peak_x_before"] = peak > 0 ? kPeakMegabytesBefore / peak : 0;
}
BENCHMARK(BM_PreCalculateTenMinutes)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/ck_bench_precalc_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  g_folder = std::string(pattern) + "/";
  CkLibInit();
  g_recording = bench::makeSuitRecording(g_folder, kMinutes);
  const bool made = !g_recording.empty();
  int status = 1;
  if (made) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    status = 0;
  } else {
    std::fprintf(stderr, "the recording could not be made: %s\n", CkGetLastErrorMessage());
  }
  CkLibRelease();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return status;
}
