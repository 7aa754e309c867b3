// Cost of handing a 354-value motion frame through the shared frame buffers: a write by each of
// one or four writer threads (one actor each), and a read while four writers keep writing. Each
// figure is also given as a multiple of a plain copy of the same values (xPlainCopy).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "framewell/actor_frame_manager.h"

namespace {

using Commora::BVH_FRAME;
using Commora::FrameFormatAttribute;
using Framewell::ActorFrameManager;

constexpr std::size_t kValues = 354;
constexpr unsigned kWriters = 4;

using Clock = std::chrono::steady_clock;

// Seconds for one plain copy of kValues floats, measured once.
double plainCopySeconds() {
  static const double seconds = [] {
    std::vector<float> from(kValues, 1.0f);
    std::vector<float> to(kValues);
    constexpr int kCopies = 200000;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kCopies; ++i) {
      from[0] = static_cast<float>(i);
      std::memcpy(to.data(), from.data(), kValues * sizeof(float));
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / kCopies;
  }();
  return seconds;
}

void reportAgainstCopy(benchmark::State& state, Clock::time_point start) {
  const double perOperation = std::chrono::duration<double>(Clock::now() - start).count() /
                              static_cast<double>(state.iterations());
  // Per thread, averaged over the threads.
  state.counters["xPlainCopy"] =
      benchmark::Counter(perOperation / plainCopySeconds(), benchmark::Counter::kAvgThreads);
}

void writeFrame(ActorFrameManager& frames, unsigned actor, std::vector<float>& values,
                const FrameFormatAttribute& format) {
  values[0] += 1.0f;
  BVH_FRAME frame;
  frame.count = values.size();
  frame.data = values.data();
  frames.FlushFrameData(actor, frame, &format);
}

void BM_WriteFrame354(benchmark::State& state) {
  ActorFrameManager& frames = *ActorFrameManager::Ins();
  const unsigned actor = 1 + static_cast<unsigned>(state.thread_index());
  std::vector<float> values(kValues, 1.0f);
  const FrameFormatAttribute format;
  plainCopySeconds();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) writeFrame(frames, actor, values, format);
  reportAgainstCopy(state, start);
}
BENCHMARK(BM_WriteFrame354)->Threads(1)->Threads(static_cast<int>(kWriters))->UseRealTime();

void BM_ReadFrame354WhileFourWrite(benchmark::State& state) {
  ActorFrameManager& frames = *ActorFrameManager::Ins();
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (unsigned actor = 1; actor <= kWriters; ++actor) {
    writers.emplace_back([&frames, &stop, actor] {
      std::vector<float> values(kValues, 1.0f);
      const FrameFormatAttribute format;
      while (!stop) writeFrame(frames, actor, values, format);
    });
  }
  std::vector<float> room(kValues);
  FrameFormatAttribute format;
  unsigned actor = 0;
  plainCopySeconds();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    int index = 0;
    std::uint64_t count = 0;
    actor = 1 + actor % kWriters;
    benchmark::DoNotOptimize(
        frames.ReadActorFrameBufferData(actor, room.data(), room.size(), index, count, &format));
  }
  reportAgainstCopy(state, start);
  stop = true;
  for (std::thread& writer : writers) writer.join();
}
BENCHMARK(BM_ReadFrame354WhileFourWrite)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
