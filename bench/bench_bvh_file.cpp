// BVH file export: one avatar's frames (59 joints with displacement, 354 channel values) through
// the exporter's buffers and writer threads into a finished BVH file. Prints the frames and
// megabytes written per second, how many avatars at 96 Hz that keeps up with (realtime_x) and the
// ratio to the figure before the motion lines were formatted without printf (x_before). The
// second pair formats the same lines in memory only, with printf's "%f " (the former road) and
// with the exporter's formatter, side by side.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bvh_text/float_text.h"
#include "ck/output/data_export_bvh_file.h"

namespace {

constexpr int kChannels = 59 * 6;
constexpr int kFrames = 960;  // ten seconds at 96 Hz
constexpr double kFrameRate = 96;
// MB/s of the export with printf formatting and line-by-line writes: best of several runs on the
// shared 8-core machine, 2026-12-17.
constexpr double kBeforeMegabytesPerSecond = 34.5;

std::vector<std::vector<float>> motionFrames() {
  std::vector<std::vector<float>> frames(kFrames, std::vector<float>(kChannels));
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < kChannels; ++c)
      frames[static_cast<size_t>(f)][static_cast<size_t>(c)] =
          static_cast<float>(90 * std::sin(0.01 * f + c));
  return frames;
}

void BM_BvhFileExport(benchmark::State& state) {
  char pattern[] = "/tmp/ck_bench_bvh_XXXXXX";
  const char* folder = mkdtemp(pattern);
  if (folder == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::vector<std::vector<float>> frames = motionFrames();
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
  const double megabytesPerSecond = static_cast<double>(bytes) / seconds / 1e6;
  state.counters["MB/s"] = megabytesPerSecond;
  state.counters["frames/s"] = written / seconds;
  state.counters["realtime_x"] = written / kFrameRate / seconds;
  state.counters["x_before"] = megabytesPerSecond / kBeforeMegabytesPerSecond;
}
BENCHMARK(BM_BvhFileExport)->UseRealTime()->Unit(benchmark::kMillisecond);

// The motion lines of all frames formatted into memory; Arg 0 with printf, 1 with the exporter's
// formatter.
void BM_BvhMotionLines(benchmark::State& state) {
  const std::vector<std::vector<float>> frames = motionFrames();
  const bool withPrintf = state.range(0) == 0;
  std::vector<char> line(static_cast<std::size_t>(kChannels) * (ck::kMaxFloatFixedText + 1) + 1);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::vector<float>& frame : frames) {
      char* out = line.data();
      for (float value : frame) {
        if (withPrintf) {
          out += std::snprintf(out, ck::kMaxFloatFixedText + 2, "%f ", static_cast<double>(value));
        } else {
          out = ck::writeFloatFixed6(out, value);
          *out++ = ' ';
        }
      }
      *out++ = '\n';
      bytes += out - line.data();
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetLabel(withPrintf ? "printf" : "exporter");
}
BENCHMARK(BM_BvhMotionLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
