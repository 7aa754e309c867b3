// Cost of the BVH side of one solved frame: the converter turning the frame into channel values
// and the avatar laying them out as a BVH data frame for its callback.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"

namespace {

void onBvh(void* user, int, const void*, const float* data) {
  *static_cast<float*>(user) += data[0];
}

// A body slowly turning every bone, so that every rotation channel changes.
struct MovingFrame {
  explicit MovingFrame(int step) {
    const float t = static_cast<float>(step) * 0.01f;
    for (int b = 0; b < ck::kBoneCount; ++b) {
      const float a = 0.3f * std::sin(t + static_cast<float>(b));
      quats[b][0] = std::cos(a);
      quats[b][1] = std::sin(a) * 0.6f;
      quats[b][2] = std::sin(a) * 0.8f;
      quats[b][3] = 0;
    }
    for (int s = 0; s < ck::kSegmentCount; ++s) segments[s][2] = 0.01 * std::sin(t + s);
  }
  float quats[ck::kBoneCount][4];
  double segments[ck::kSegmentCount][6] = {};
};

// Microseconds per frame before the rotation channels skipped their unseen work (medians of five
// runs on the shared machine, with displacement and without).
constexpr double kBeforeMicroseconds[2] = {31.5, 31.0};

void BM_ConvertAndSendBvhFrame(benchmark::State& state) {
  CkLibInit();
  CkCreateAvatar();
  CkSetBvhDataFormat(static_cast<int>(state.range(0)), 1);
  float sink = 0;
  CkRegisterBvhDataBoardcastHandle(&sink, onBvh);
  CkEnableBvhDataBoardcast(1);
  ck::Avatar& avatar = *ck::g_manager->AvatarAt(0);
  const MovingFrame frames[2] = {MovingFrame(0), MovingFrame(1)};
  int i = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const MovingFrame& f = frames[i & 1];
    avatar.Outputs().ConvertCalculatedRecord(f.segments, f.quats);
    avatar.Outputs().PostProcessFrame(i++);
  }
  const auto spent = std::chrono::steady_clock::now() - start;
  benchmark::DoNotOptimize(sink);
  CkLibRelease();
  const double microseconds = std::chrono::duration<double, std::micro>(spent).count() /
                              static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["us/frame"] = microseconds;
  state.counters["x_before"] = kBeforeMicroseconds[state.range(0) != 0 ? 0 : 1] / microseconds;
}
BENCHMARK(BM_ConvertAndSendBvhFrame)->Arg(1)->Arg(0)->ArgName("withDisplacement");

}  // namespace

BENCHMARK_MAIN();
