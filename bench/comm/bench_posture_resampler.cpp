// The Drivara posture resampler on a 17-sensor suit stream (the simulator playing 01_01) against
// decoding alone: each frame is decoded with its own short-lived codec either way; the resampler
// then groups, completes, splits and re-encodes the steps. Prints the cost per input frame, the
// ratio, and the share of one processor a suit's 816 frames a second take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "suitsim/suitsim.h"
#include "tlcore/comm/protocol/posture_resampler.h"

namespace {

using tlcore::comm::internal::DecodeDrivaraMotion;
using tlcore::comm::internal::PostureResampler;

constexpr int kFrameLength = 37;
constexpr double kFramesPerSecond = 17 * 48;  // a full suit

// Ten seconds of the simulator's 17-sensor suit.
const std::vector<std::uint8_t>& Stream() {
  static const std::vector<std::uint8_t> stream = [] {
    suitsim::Options options;
    options.postures = {};
    options.clipLength = 10.0;
    return suitsim::simulate(suitsim::clipPath("01_01.bvh"), options).packetStream();
  }();
  return stream;
}

std::size_t FrameCount() { return Stream().size() / kFrameLength; }

std::map<std::string, double>& NanosecondsPerFrame() {
  static std::map<std::string, double> figures;
  return figures;
}

void Record(benchmark::State& state, const char* who, std::chrono::steady_clock::time_point start) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double frames = static_cast<double>(state.iterations()) * FrameCount();
  NanosecondsPerFrame()[who] = seconds * 1e9 / frames;
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

void BM_DecodeOnly(benchmark::State& state) {
  const std::vector<std::uint8_t>& stream = Stream();
  kmcp::DecodedMotion record{};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t at = 0; at + kFrameLength <= stream.size(); at += kFrameLength) {
      DecodeDrivaraMotion(stream.data() + at, kFrameLength, &record);
      benchmark::DoNotOptimize(record);
    }
  }
  Record(state, "decode", start);
}

void BM_Resample(benchmark::State& state) {
  const std::vector<std::uint8_t>& stream = Stream();
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    PostureResampler resampler;
    for (std::size_t at = 0; at + kFrameLength <= stream.size(); at += kFrameLength)
      for (const auto& step : resampler.Push(stream.data() + at, kFrameLength))
        bytes += step.size();
  }
  Record(state, "resample", start);
  benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double decode = NanosecondsPerFrame()["decode"];
  const double resample = NanosecondsPerFrame()["resample"];
  std::printf(
      "per input frame: resampler %.0f ns, decoding alone %.0f ns, resampler/decoding %.2f; "
      "a suit's %.0f frames a second take %.3f %% of one processor\n",
      resample, decode, decode > 0 ? resample / decode : 0.0, kFramesPerSecond,
      resample * kFramesPerSecond / 1e7);
  return 0;
}
