// One fit-and-write pass of the compass calibration as the calibrator runs it on the GUI thread:
// 17 sensors, one after another, each with the samples a whole instruction video gives at the
// simulated hub's rate (24 s at 48 a second: 1152 samples), through the calibrator's own fit.
// Goal: under one second for the pass. Prints "pass_ms" and the process's peak resident memory
// ("peak_MB").
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QVector>
#include <vector>

#include "fieldcal_fit/synthetic_field.h"
#include "tools/compass_calibration_page.h"
#include "tools/compass_calibrator.h"

namespace {

constexpr int kSensors = 17;
constexpr int kSamplesPerSecond = 48;
constexpr int kSamples = static_cast<int>(kInstructionVideoMilliseconds / 1000) * kSamplesPerSecond;

std::vector<QVector<short>> passSamples() {
  std::vector<QVector<short>> sensors;
  for (int sensor = 1; sensor <= kSensors; ++sensor) {
    fieldcal_fit::SampleOptions options;
    options.count = kSamples;
    const std::vector<std::int16_t> values = fieldcal_fit::synthesizeSamples(
        fieldcal_fit::randomDistortion(static_cast<std::uint32_t>(sensor)), options,
        static_cast<std::uint32_t>(100 + sensor));
    sensors.emplace_back(values.begin(), values.end());
  }
  return sensors;
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_CompassFitPass(benchmark::State& state) {
  const std::vector<QVector<short>> sensors = passSamples();
  int accepted = 0;
  for (auto _ : state) {
    accepted = 0;
    for (const QVector<short>& values : sensors) {
      CompassCorrection correction;
      accepted += fitCompass(values, correction) ? 1 : 0;
    }
  }
  state.counters["sensors_accepted"] = accepted;
  state.counters["samples_per_sensor"] = kSamples;
  state.counters["pass_ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_CompassFitPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
