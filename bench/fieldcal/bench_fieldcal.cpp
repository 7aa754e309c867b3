// Cost of one sensor's calibration on the GUI thread of the compass calibration: field_cal with the
// outlier filter on, for 1000 and 6000 samples ("ms/call", "peak_MB" of heap during a call).
// The outlier filter computes its distances row by row in n floats; its peer keeps the whole
// n × n distance matrix, computing each distance once: "peer_ms" and "peer_MB" are the peer's
// figures, "peer/rows time" and "peer/rows memory" the ratios.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/calibration.h"
#include "core/neighbour_filter.h"
#include "fieldcal/fieldcal.h"
#include "fieldcal_fit/synthetic_field.h"

#include "libc_heap.h"

// Every heap allocation of the process goes through the replacements below; the bytes in use are
// tracked while a measurement runs, and their peak above the start is the figure.

namespace {
std::atomic<bool> g_tracking{false};
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void allocated(void* p) {
  if (p == nullptr || !g_tracking.load(std::memory_order_relaxed)) return;
  const long long now = g_inUse += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
void released(void* p) {
  if (p != nullptr && g_tracking.load(std::memory_order_relaxed)) {
    g_inUse -= static_cast<long long>(malloc_usable_size(p));
  }
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  void* p = __libc_malloc(size);
  allocated(p);
  return p;
}
void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  allocated(p);
  return p;
}
void* realloc(void* p, std::size_t size) {
  released(p);
  void* q = __libc_realloc(p, size);
  allocated(q != nullptr ? q : p);
  return q;
}
void free(void* p) {
  released(p);
  __libc_free(p);
}
}

namespace {

using Clock = std::chrono::steady_clock;

// Peak heap in MB above what was in use when the function started.
template <typename F>
double peakMegabytes(F&& f) {
  g_inUse = 0;
  g_peak = 0;
  g_tracking = true;
  f();
  g_tracking = false;
  return static_cast<double>(g_peak.load()) / 1e6;
}

template <typename F>
double milliseconds(F&& f, int repeats) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < repeats; ++i) f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeats;
}

std::vector<std::int16_t> sensorSamples(std::size_t count) {
  fieldcal_fit::SampleOptions options;
  options.count = count;
  return fieldcal_fit::synthesizeSamples(fieldcal_fit::randomDistortion(1), options, 1);
}

// The filter as it would be with the whole distance matrix: each distance computed once, as a
// float square root, then the k-th smallest of each row and the neighbours within the radius.
std::vector<bool> outliersFromFullMatrix(const fieldcal::SampleSet& samples,
                                         const fieldcal::FilterSettings& settings) {
  const std::size_t n = static_cast<std::size_t>(samples.cols());
  const std::vector<float> x(samples.row(0).begin(), samples.row(0).end());
  const std::vector<float> y(samples.row(1).begin(), samples.row(1).end());
  const std::vector<float> z(samples.row(2).begin(), samples.row(2).end());
  std::vector<float> distances(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    float* row = &distances[i * n];
    for (std::size_t j = 0; j < n; ++j) {
      const float dx = x[j] - x[i], dy = y[j] - y[i], dz = z[j] - z[i];
      row[j] = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
  std::vector<float> kth(n), row(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::copy_n(distances.begin() + std::ptrdiff_t(i * n), n, row.begin());
    std::nth_element(row.begin(), row.begin() + (settings.k - 1), row.end());
    kth[i] = row[settings.k - 1];
  }
  std::sort(kth.begin(), kth.end());
  const float median = n % 2 ? kth[n / 2] : kth[n / 2 - 1] * 0.5f + kth[n / 2] * 0.5f;
  const float radius = median * settings.radiusFactor;
  const double most = std::ceil(static_cast<float>(settings.k) * settings.maxFactor);
  std::vector<bool> outlier(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float* d = &distances[i * n];
    std::size_t within = 0;
    for (std::size_t j = 0; j < n; ++j) within += d[j] <= radius ? 1 : 0;
    const double neighbours = static_cast<double>(within) - 1;  // not the sample itself
    outlier[i] = neighbours < settings.k || neighbours > most;
  }
  return outlier;
}

void BM_FieldCal(benchmark::State& state) {
  const std::vector<std::int16_t> samples = sensorSamples(static_cast<std::size_t>(state.range(0)));
  std::vector<std::int16_t> kept(samples.size()), rejected(samples.size());
  const FieldCalInput input{samples.data(), static_cast<std::uint32_t>(samples.size()), 1, nullptr};
  const FieldCalParams params{0.33f, 40, 0.0f};
  FieldCalOutput output{};
  output.kept = kept.data();
  output.rejected = rejected.data();
  const auto call = [&] {
    if (!field_cal(&input, &output, &params)) state.SkipWithError("calibration refused");
  };
  double spent = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    call();
    spent += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  state.counters["ms/call"] = spent / static_cast<double>(state.iterations());
  state.counters["peak_MB"] = peakMegabytes(call);
}
BENCHMARK(BM_FieldCal)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_OutlierFilter(benchmark::State& state) {
  const std::vector<std::int16_t> values = sensorSamples(static_cast<std::size_t>(state.range(0)));
  const fieldcal::SampleSet samples = fieldcal::readSamples(values.data(), values.size());
  const fieldcal::FilterSettings settings;
  const auto rows = [&] { benchmark::DoNotOptimize(fieldcal::findOutliers(samples, settings)); };
  const auto peer = [&] { benchmark::DoNotOptimize(outliersFromFullMatrix(samples, settings)); };
  if (fieldcal::findOutliers(samples, settings) != outliersFromFullMatrix(samples, settings)) {
    state.SkipWithError("the peer finds other outliers");
  }
  double spent = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    rows();
    spent += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  const double rowsMs = spent / static_cast<double>(state.iterations());
  const double peerMs = milliseconds(peer, 3);
  const double rowsMb = peakMegabytes(rows), peerMb = peakMegabytes(peer);
  state.counters["ms"] = rowsMs;
  state.counters["peak_MB"] = rowsMb;
  state.counters["peer_ms"] = peerMs;
  state.counters["peer_MB"] = peerMb;
  state.counters["peer/rows time"] = peerMs / rowsMs;
  state.counters["peer/rows memory"] = peerMb / rowsMb;
}
BENCHMARK(BM_OutlierFilter)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
