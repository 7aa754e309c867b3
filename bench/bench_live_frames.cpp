// Solved frames on the live road, through the C interface: a recorded clip from the simulated
// suit, pushed device frame by device frame for 1 and 4 calibrated avatars with the BVH data,
// calculation data and contact outputs on. Prints the microseconds per solved frame and the share
// of the real-time budget used: every avatar's two half-frames of one device frame within 1/48 s
// (budget_pct 100 is exactly real time), and x_before, the ratio of the figure before the solver's
// filter products were rewritten to this one (2: twice as fast).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "CkLib.h"
#include "e2e/session.h"
#include "suitsim/suitsim.h"

namespace {

constexpr int kDeviceFrameRate = 48;
// us_per_frame of one avatar before the filter's products were rewritten: the low end of the 70 to
// 100 us the shared 8-core machine gave, 2026-12-17.
constexpr double kBeforeOneAvatar = 70.0;
// Frame ids wrap every 256 device frames: looping over a multiple of that keeps them in order.
constexpr int kLoopFrames = 512;

const suitsim::Recording& clip() {
  static const suitsim::Recording rec = [] {
    suitsim::Options options;
    options.clipLength = kLoopFrames / static_cast<double>(kDeviceFrameRate) + 1;
    return suitsim::simulate(suitsim::clipPath("01_01.bvh"), options);
  }();
  return rec;
}

void onBvh(void* counter, int, const void*, const float* data) {
  benchmark::DoNotOptimize(data[0]);
  ++*static_cast<long*>(counter);
}
void onCalculation(void*, int, const void*, const float* data) {
  benchmark::DoNotOptimize(data[0]);
}
void onContacts(void*, int, const ContactData* contacts) { benchmark::DoNotOptimize(contacts); }

// The avatars' packets of every device frame, avatar a with sensor ids 17 a + 1 .. 17 a + 17.
std::vector<std::vector<std::uint8_t>> deviceFrames(int avatars) {
  std::vector<suitsim::Recording> suits;
  for (int a = 0; a < avatars; ++a) {
    suitsim::Recording rec = clip();
    for (suitsim::SensorBinding& s : rec.sensors) s.sensorId += 17 * a;
    suits.push_back(std::move(rec));
  }
  std::vector<std::vector<std::uint8_t>> frames(static_cast<size_t>(clip().deviceFrameCount()));
  for (size_t n = 0; n < frames.size(); ++n)
    for (const suitsim::Recording& rec : suits) {
      const std::vector<std::uint8_t> bytes = rec.deviceFrame(static_cast<int>(n));
      frames[n].insert(frames[n].end(), bytes.begin(), bytes.end());
    }
  return frames;
}

void BM_LiveFrames(benchmark::State& state) {
  const int avatars = static_cast<int>(state.range(0));
  const suitsim::Recording& rec = clip();
  const std::vector<std::vector<std::uint8_t>> frames = deviceFrames(avatars);
  CkLibInit();
  CkSetSensorSuitType(0);  // 17 sensor ids per avatar
  for (int a = 0; a < avatars; ++a) {
    CkCreateAvatar();
    suitsim::Recording ids = rec;
    for (suitsim::SensorBinding& s : ids.sensors) s.sensorId += 17 * a;
    e2e::bindSensors(a, ids);
  }
  // Calibrate in the postures, up to the clip.
  const std::vector<int> starts = e2e::calibrationStarts(rec);
  const int clipFrame = e2e::clipSegment(rec).firstSample / 2 + 1;
  for (int n = 0; n < clipFrame; ++n) {
    if (starts[static_cast<size_t>(n)] >= 0) CkCalibrateAllAvatars(starts[static_cast<size_t>(n)]);
    CkPushData(frames[static_cast<size_t>(n)].data(),
               static_cast<int>(frames[static_cast<size_t>(n)].size()));
  }
  long bvhFrames = 0;
  CkEnableBvhDataBoardcast(1);
  CkEnableCalculationDataBoardcast(1);
  CkRegisterBvhDataBoardcastHandle(&bvhFrames, onBvh);
  CkRegisterCalculatedDataBoardcastHandle(nullptr, onCalculation);
  CkRegisterContactDataCallback(nullptr, onContacts);

  int n = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::vector<std::uint8_t>& bytes = frames[static_cast<size_t>(clipFrame + n)];
    CkPushData(bytes.data(), static_cast<int>(bytes.size()));
    n = (n + 1) % kLoopFrames;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  CkLibRelease();
  state.counters["us_per_frame"] = seconds * 1e6 / (2.0 * avatars);
  state.counters["budget_pct"] = 100 * seconds * kDeviceFrameRate;
  if (avatars == 1) state.counters["x_before"] = kBeforeOneAvatar / (seconds * 1e6 / 2.0);
  if (bvhFrames < static_cast<long>(state.iterations()))
    state.SkipWithError("frames went unsolved");
}
BENCHMARK(BM_LiveFrames)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
