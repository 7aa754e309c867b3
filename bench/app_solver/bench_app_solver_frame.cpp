// One live device frame of a 17-sensor suit through ActorSolverBase::PushData: the library
// solves its two half-frames and the output pipe hands the BVH, calculation and centre-of-mass
// broadcasts to four listeners. Prints the microseconds per device frame, the share of a 1/60 s
// frame budget it takes (budget_pct 100 is all of it), and the heap allocations per device frame
// on that road (0 expected).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "fixtures/simulated_suit.h"
#include "fixtures/test_classes.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/output_pipe.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Every allocation of the process, the library's included, is counted.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tlcore::solver::OutputPipe;

// 256 device frames: their ids run once round and the loop continues without a jump.
constexpr int kLoopFrames = 256;
constexpr double kBudgetSeconds = 1.0 / 60.0;

const appsolvertest::SimulatedSuit& Suit() {
  static const appsolvertest::SimulatedSuit suit =
      appsolvertest::SimulateFullBodySuit(kLoopFrames / 48.0 + 0.5);
  return suit;
}

void BM_DeviceFrameThroughThePipe(benchmark::State& state) {
  const appsolvertest::SimulatedSuit& suit = Suit();
  tlcore::solver::CoreSolver core;
  core.Initialize();
  appsolvertest::TestActors actors;
  appsolvertest::TestActorSolver solver(&actors);
  OutputPipe pipe;
  pipe.Initialize();
  tlcore::solver::BaseActor* actor = actors.AddActor(new tlcore::solver::BaseActor);
  for (const auto& b : suit.bindings) {
    solver.BindSensor(b.bone, static_cast<std::uint8_t>(b.sensorId), actor);
  }
  solver.SetSensorCombinationMode(2, actor);

  float sink = 0;
  std::vector<OutputPipe::Listener*> listeners;
  for (int i = 0; i < 4; ++i) {
    OutputPipe::Listener* listener = pipe.CreateListener(0);
    listener->SetBvhDataHandler([&sink](const auto* frame, int bytes) {
      sink += reinterpret_cast<const float*>(frame)[bytes / 4 - 1];
    });
    listener->SetCalculationDataHandler([&sink](const auto* frame, int bytes) {
      sink += reinterpret_cast<const float*>(frame)[bytes / 4 - 1];
    });
    listener->SetCenterOfMassHandler([&sink](int, float* xyz) { sink += xyz[2]; });
    listeners.push_back(listener);
  }

  // Warm up a full round, so that every buffer on the road has its size.
  for (int n = 0; n < kLoopFrames; ++n) {
    const auto& frame = suit.deviceFrames[static_cast<size_t>(n)];
    solver.PushData(frame.data(), static_cast<int>(frame.size()), actor);
  }
  int n = 0;
  long frames = 0;
  const long allocationsBefore = g_allocations.load();
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto& frame = suit.deviceFrames[static_cast<size_t>(n)];
    solver.PushData(frame.data(), static_cast<int>(frame.size()), actor);
    n = (n + 1) % kLoopFrames;
    ++frames;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const long allocations = g_allocations.load() - allocationsBefore;
  benchmark::DoNotOptimize(sink);

  const double perFrame = seconds / static_cast<double>(frames > 0 ? frames : 1);
  state.counters["us_per_frame"] = perFrame * 1e6;
  state.counters["budget_pct"] = 100.0 * perFrame / kBudgetSeconds;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames > 0 ? frames : 1);

  for (OutputPipe::Listener* listener : listeners) pipe.DestroyListener(listener);
  pipe.Release();
  core.Release();
}
BENCHMARK(BM_DeviceFrameThroughThePipe)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
