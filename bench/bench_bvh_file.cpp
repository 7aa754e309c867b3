// BVH file export: one avatar's frames (59 joints with displacement, 354 channel values) through
// the exporter's buffers and writer threads into a finished BVH file. Prints the frames and
// megabytes written per second and how many avatars at 96 Hz that keeps up with (realtime_x).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ck/output/data_export_bvh_file.h"

namespace {

constexpr int kChannels = 59 * 6;
constexpr int kFrames = 960;  // ten seconds at 96 Hz
constexpr double kFrameRate = 96;

void BM_BvhFileExport(benchmark::State& state) {
  char pattern[] = "/tmp/ck_bench_bvh_XXXXXX";
  const char* folder = mkdtemp(pattern);
  if (folder == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::vector<std::vector<float>> frames(kFrames, std::vector<float>(kChannels));
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < kChannels; ++c)
      frames[static_cast<size_t>(f)][static_cast<size_t>(c)] =
          static_cast<float>(90 * std::sin(0.01 * f + c));
  ck::DataExportBvhFile exporter([] { return std::string("HIERARCHY\nMOTION\n"); });
  exporter.SetFolder((std::string(folder) + "/").c_str());
  exporter.SetChannelCount(kChannels);
  exporter.SetFrameTime(1.0 / kFrameRate);
  std::int64_t bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const char* path = exporter.OpenBvh("BVHData_WithDisp_01");
    if (path == nullptr) {
      state.SkipWithError("the export did not open");
      break;
    }
    const std::string finished = path;
    for (const std::vector<float>& frame : frames) exporter.PushValues(frame.data(), kChannels);
    exporter.Close();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    bytes += static_cast<std::int64_t>(std::filesystem::file_size(finished));
    std::filesystem::remove(finished);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  const double written = static_cast<double>(kFrames) * static_cast<double>(state.iterations());
  state.counters["MB/s"] = static_cast<double>(bytes) / seconds / 1e6;
  state.counters["frames/s"] = written / seconds;
  state.counters["realtime_x"] = written / kFrameRate / seconds;
}
BENCHMARK(BM_BvhFileExport)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
