// A 60-minute single-avatar recording pre-calculated at once: the peak memory of the whole
// process (recording bytes, stored frames and all) must stay within 4 GB (within_4GB = 1).
// Before stored frames were packed the same recording needed some 10 GB. The recording is made
// here, in a temporary folder deleted at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "CkLib.h"
#include "suit_recording.h"

namespace {

constexpr int kMinutes = 60;
constexpr double kPeakLimitMegabytes = 4096;

std::string g_recording;

void BM_PreCalculateOneHour(benchmark::State& state) {
  CkSetRunningMode(1);
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (CkOpenRawDataFile(g_recording.c_str()) != 1) {
      state.SkipWithError("cannot open the recording");
      break;
    }
    state.ResumeTiming();
    frames = CkPreCalculateRawFile(0);
    state.PauseTiming();
    if (frames == 0) state.SkipWithError(CkGetLastErrorMessage());
    CkCloseRawDataFile();
    state.ResumeTiming();
  }
  CkSetRunningMode(0);
  const double peak = bench::peakResidentMegabytes();
  state.counters["frames"] = frames;
  state.counters["peak_MB"] = peak;
  state.counters["within_4GB"] = peak <= kPeakLimitMegabytes ? 1 : 0;
}
BENCHMARK(BM_PreCalculateOneHour)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::runOverRecordings(argc, argv, "ck_bench_precalc_hour", [] {
    g_recording = bench::makeSuitRecording(1, kMinutes * 60);
    return !g_recording.empty();
  });
}
