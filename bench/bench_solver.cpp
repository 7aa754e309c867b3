// Cost of one solved frame of one avatar against the real-time budget of a frame at 96 Hz: the
// solver alone, with smoothing, and the whole live road through the C interface with the outputs
// off and on. "us/frame" is the time per solved frame, "budget%" its share of the 1/96 s frame
// period, "allocs/frame" the heap allocations per frame, which must stay at zero, and "x_before"
// the ratio of the figure before the filter's products were rewritten to this one (2: twice as
// fast).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CkLib.h"
#include "ck/base/quaternion.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_scale_table.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalman_filter.h"
#include "ck/solving/kalman_params.h"
#include "ck/solving/kalmansteps.h"
#include "ck/solving/segment_mass_table.h"
#include "libc_heap.h"
#include "packet_encoder/packet_encoder.h"

// Every heap allocation of the process goes through the replacements below while the benchmarks
// run; only those made inside a measured loop are counted.

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
void count() {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  count();
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
  count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
  count();
  return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

namespace {

using namespace ck;

constexpr double kFramePeriod = 1.0 / 96;
constexpr int kSegments = 21;
constexpr int kCycle = 192;  // two seconds of half-frames, replayed

// us/frame before the filter's products were rewritten: best of several runs on the shared 8-core
// machine, 2026-12-17.
constexpr double kBeforeSolver = 67.1;
constexpr double kBeforeSmoothed = 76.3;
constexpr double kBeforeLiveRoadOff = 104.1;
constexpr double kBeforeLiveRoadOn = 104.0;

// Per solved frame: microseconds, the share of the 96 Hz frame period and heap allocations.
void report(benchmark::State& state, std::int64_t frames, std::chrono::steady_clock::duration spent,
            long allocations, double beforeMicroseconds) {
  const double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
  const double seconds = std::chrono::duration<double>(spent).count() / n;
  state.counters["us/frame"] = seconds * 1e6;
  state.counters["x_before"] = beforeMicroseconds / (seconds * 1e6);
  state.counters["budget%"] = 100.0 * seconds / kFramePeriod;
  state.counters["allocs/frame"] = static_cast<double>(allocations) / n;
}

// Times the measured loop and counts its allocations.
class Meter {
 public:
  Meter() {
    g_allocations = 0;
    g_counting = true;
    start_ = std::chrono::steady_clock::now();
  }
  void Report(benchmark::State& state, std::int64_t frames, double beforeMicroseconds) {
    const auto spent = std::chrono::steady_clock::now() - start_;
    g_counting = false;
    report(state, frames, spent, g_allocations.load(), beforeMicroseconds);
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// A body swaying and waving its arms, in half-frames of sensor samples (the sensor frames are
// the world frame in the T pose).
struct Motion {
  struct Frame {
    float q[kBoneCount][4];
    float acc[kBoneCount][3];
    float rates[kBoneCount][3];
  };
  std::vector<Frame> frames;

  Motion() : frames(kCycle) {
    for (int i = 0; i < kCycle; ++i) {
      Frame& f = frames[static_cast<std::size_t>(i)];
      const double t = i / 96.0;
      for (int b = 0; b < kBoneCount; ++b) {
        const double a = b < kSegments ? 0.2 * std::sin(2 * M_PI * t + 0.3 * b) : 0.0;
        const double w = b < kSegments ? 0.4 * M_PI * std::cos(2 * M_PI * t + 0.3 * b) : 0.0;
        const float q[4] = {static_cast<float>(std::cos(a / 2)), 0,
                            static_cast<float>(std::sin(a / 2)), 0};
        const Eigen::Quaternionf inverse = fromWxyz(q).conjugate();
        const Eigen::Vector3f g = rotate(inverse, {0, 0, 1});
        const Eigen::Vector3f r = rotate(inverse, {0, static_cast<float>(w), 0});
        for (int k = 0; k < 4; ++k) f.q[b][k] = q[k];
        f.acc[b][0] = g.x(), f.acc[b][1] = g.y(), f.acc[b][2] = g.z();
        f.rates[b][0] = r.x(), f.rates[b][1] = r.y(), f.rates[b][2] = r.z();
      }
    }
  }
};

// The solver wired as an avatar wires it, over a calibrated body.
struct SolverRig {
  BodyModel body;
  SensorBindingTable binding;
  SensorScaleTable scale;
  SegmentMassTable masses;
  Kalmansteps solver;

  SolverRig() {
    body.Initialize();
    BodyCalibration c;
    c.forward = {0, 1, 0};
    c.left = {1, 0, 0};
    for (int b = 0; b < kBoneCount; ++b) {
      c.primaryDirections[b] = {0, 0, 1};
      c.secondaryDirections[b] = {1, 0, 0};
      c.tPoseAccelerations[b] = {0, 0, 1};
    }
    for (int b : {7, 8, 9, 10})
      c.primaryDirections[b] = {-1, 0, 0}, c.secondaryDirections[b] = {0, 1, 0};
    for (int b : {11, 12, 13, 14})
      c.primaryDirections[b] = {1, 0, 0}, c.secondaryDirections[b] = {0, 1, 0};
    for (int b : {3, 6}) c.primaryDirections[b] = {0, 1, 0};
    body.SetCalibration(c);
    solver.SetBodyModel(&body);
    solver.SetSensorTables(&scale, &binding);
    solver.Initialize();
    solver.SetKalmanParams(defaultKalmanParams());
    solver.SetSegmentMassTable(&masses);
    solver.SetBodyDimensions(defaultBodyDimensions());
    solver.ApplyCalibration();
    solver.ClearIntegralState();
  }
};

void runSolver(benchmark::State& state, bool smoothing) {
  static const Motion motion;
  auto rig = std::make_unique<SolverRig>();
  rig->solver.GetSmoothingFilter()->SetEnabled(smoothing ? 1 : 0);
  int i = 0;
  for (int warm = 0; warm < kCycle; ++warm, ++i) {
    const Motion::Frame& f = motion.frames[static_cast<std::size_t>(i % kCycle)];
    rig->solver.SolveAndNotify(i, f.q, f.acc, f.rates);
  }
  Meter meter;
  for (auto _ : state) {
    const Motion::Frame& f = motion.frames[static_cast<std::size_t>(i % kCycle)];
    rig->solver.SolveAndNotify(i++, f.q, f.acc, f.rates);
    benchmark::DoNotOptimize(rig->solver.Frame().state);
  }
  meter.Report(state, state.iterations(), smoothing ? kBeforeSmoothed : kBeforeSolver);
}

// The filter step alone, side by side with the former road: the same step written with Eigen's
// sparse and dense products, as the filter ran it before. Both start from the solver's covariance
// and inputs after the warm-up and run on them frame after frame.
struct FormerFilter {
  Eigen::SparseMatrix<double> F, Fa, FaT, B, C, Ca, CaT;
  Eigen::MatrixXd P, K, CP, S, gainT, scratch;
  Eigen::VectorXd predicted, innovation, in, out;
  Eigen::LDLT<Eigen::MatrixXd> ldlt{40};

  explicit FormerFilter(const KalmanFilter& now, const KalmanParams& p) {
    static constexpr int kChild[20] = {1,  2,  3,  4,  5,  6,  7,  7,  8,  9,
                                       10, 12, 13, 14, 16, 17, 18, 19, 20, 0};
    static constexpr int kParent[20] = {0, 1,  2,  0,  4,  5,  11, 17, 7,  8,
                                        9, 11, 12, 13, 15, 16, 17, 18, 19, 20};
    const double dt = static_cast<double>(p.framePeriod) * p.damp1;
    const double period = p.framePeriod;
    F.resize(126, 126);
    Fa.resize(42, 42);
    B.resize(126, 63);
    C.resize(120, 126);
    Ca.resize(40, 42);
    for (int s = 0; s < kSegments; ++s) {
      for (int k = 0; k < 3; ++k) {
        F.coeffRef(6 * s + k, 6 * s + k) = 1;
        F.coeffRef(6 * s + k, 6 * s + 3 + k) = dt;
        F.coeffRef(6 * s + 3 + k, 6 * s + 3 + k) = p.damp;
        B.coeffRef(6 * s + k, 3 * s + k) = 0.5 * period * period;
        B.coeffRef(6 * s + 3 + k, 3 * s + k) = period;
      }
      Fa.coeffRef(2 * s, 2 * s) = 1;
      Fa.coeffRef(2 * s, 2 * s + 1) = dt;
      Fa.coeffRef(2 * s + 1, 2 * s + 1) = p.damp;
    }
    for (int j = 0; j < 20; ++j) {
      for (int k = 0; k < 6; ++k) {
        C.coeffRef(6 * j + k, 6 * kChild[j] + k) = 1;
        C.coeffRef(6 * j + k, 6 * kParent[j] + k) = -1;
      }
      for (int k = 0; k < 2; ++k) {
        Ca.coeffRef(2 * j + k, 2 * kChild[j] + k) = 1;
        Ca.coeffRef(2 * j + k, 2 * kParent[j] + k) = -1;
      }
    }
    for (auto* m : {&F, &Fa, &B, &C, &Ca}) m->makeCompressed();
    FaT = Fa.transpose();
    CaT = Ca.transpose();
    P = now.Covariance();
    K.resize(42, 40);
    CP.resize(40, 42);
    S.resize(40, 40);
    gainT.resize(40, 42);
    scratch.resize(42, 42);
    predicted.resize(126);
    innovation.resize(120);
    in.resize(40);
    out.resize(42);
  }

  void Step(Eigen::VectorXd& x, const KalmanFilter& now, const KalmanParams& p, double pDamping) {
    predicted.noalias() = F * x;
    predicted.noalias() += B * now.ControlInput();
    x = predicted;
    scratch.noalias() = Fa * P;
    P.noalias() = scratch * FaT;
    P += now.ProcessNoise();
    CP.noalias() = Ca * P;
    S.noalias() = CP * CaT;
    S += now.JointNoise();
    ldlt.compute(S);
    gainT = ldlt.solve(CP);
    K = gainT.transpose();
    innovation.noalias() = C * x;
    innovation = now.JointTargets() - innovation;
    for (int k = 0; k < 3; ++k) {
      for (int r = 0; r < 40; ++r) in[r] = innovation[3 * r + k];
      out.noalias() = K * in;
      for (int i = 0; i < 42; ++i) x[3 * i + k] += p.c * out[i];
    }
    P.noalias() -= K * CP;
    P *= pDamping;
  }
};

// Each iteration runs the former step and the library's on their own copies of the same state,
// timing both: "x_former" is the former's time over the library's.
void BM_FilterStep(benchmark::State& state) {
  static const Motion motion;
  auto rig = std::make_unique<SolverRig>();
  for (int i = 0; i < kCycle; ++i) {
    const Motion::Frame& f = motion.frames[static_cast<std::size_t>(i)];
    rig->solver.SolveAndNotify(i, f.q, f.acc, f.rates);
  }
  // The solver's filter after the warm-up with the noise, control input and joint targets of its
  // last frame, replayed.
  KalmanFilter filter = rig->solver.Filter();
  const KalmanParams params = *rig->solver.GetKalmanParams();
  FormerFilter former(filter, params);
  Eigen::VectorXd x = Eigen::Map<const Eigen::VectorXd>(rig->solver.Frame().state, 126);
  Eigen::VectorXd formerX = x;
  std::chrono::steady_clock::duration spent{}, formerSpent{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    former.Step(formerX, filter, params, 0.99);
    const auto t1 = std::chrono::steady_clock::now();
    filter.Predict(x);
    filter.Correct(x, params, 0.99);
    const auto t2 = std::chrono::steady_clock::now();
    formerSpent += t1 - t0;
    spent += t2 - t1;
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(formerX.data());
  }
  const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  const double us = std::chrono::duration<double, std::micro>(spent).count() / n;
  const double formerUs = std::chrono::duration<double, std::micro>(formerSpent).count() / n;
  state.counters["us/step"] = us;
  state.counters["former_us"] = formerUs;
  state.counters["x_former"] = formerUs / us;
}

void BM_SolverFrame(benchmark::State& state) { runSolver(state, false); }
void BM_SolverFrameSmoothed(benchmark::State& state) { runSolver(state, true); }

// One device frame per iteration (two solved half-frames) through CkPushData: framing, packet
// parsing, solving and every output the avatar makes.
std::vector<std::vector<std::uint8_t>> deviceFrames() {
  static const Motion motion;
  std::vector<std::vector<std::uint8_t>> frames;
  for (int n = 0; n < kCycle / 2; ++n) {
    std::vector<tk::SensorFrameSamples> sensors(kSegments);
    for (int b = 0; b < kSegments; ++b) {
      tk::SensorFrameSamples& s = sensors[static_cast<std::size_t>(b)];
      s.sensorId = static_cast<std::uint8_t>(b + 1);
      for (int half = 0; half < 2; ++half) {
        const Motion::Frame& f = motion.frames[static_cast<std::size_t>(2 * n + half)];
        tk::SensorSample& out = half == 0 ? s.first : s.second;
        for (int k = 0; k < 4; ++k) out.quaternion[k] = f.q[b][k];
        for (int k = 0; k < 3; ++k) {
          out.acceleration[k] = f.acc[b][k];
          out.angularRate[k] = static_cast<float>(f.rates[b][k] * 180 / M_PI);
        }
      }
    }
    frames.push_back(tk::encodeDeviceFrame(static_cast<std::uint8_t>(n), sensors));
  }
  return frames;
}

// The outputs only count what they receive.
std::int64_t g_outputs = 0;
void countFrame(void*, int, const void*, const float*) { ++g_outputs; }
void countContacts(void*, int, const ContactData*) { ++g_outputs; }
void countText(void*, int, const char*) { ++g_outputs; }

void runLiveRoad(benchmark::State& state, bool outputs) {
  CkLibInit();
  CkCreateAvatar();
  for (int b = 0; b < kSegments; ++b) CkBindSensor(0, static_cast<unsigned>(b), b + 1);
  CkEnableRendering(outputs ? 1 : 0);
  if (outputs) {
    CkEnableBvhDataBoardcast(1);
    CkEnableCalculationDataBoardcast(1);
    CkEnableBodyCenterMassDataBoardcast(1);
    CkEnableActionRecognition(1);
    CkRegisterBvhDataBoardcastHandle(nullptr, countFrame);
    CkRegisterCalculatedDataBoardcastHandle(nullptr, countFrame);
    CkRegisterContactDataCallback(nullptr, countContacts);
    CkRegisterBodyCenterMassCallback(nullptr, countText);
    CkRegisterBodySwingVectorCallback(nullptr, countText);
  } else {
    CkEnableBvhDataBoardcast(0);
    CkEnableCalculationDataBoardcast(0);
  }
  static const std::vector<std::vector<std::uint8_t>> frames = deviceFrames();
  std::size_t n = 0;
  for (; n < frames.size(); ++n) {
    CkPushData(frames[n].data(), static_cast<int>(frames[n].size()));
  }
  g_outputs = 0;
  Meter meter;
  for (auto _ : state) {
    const std::vector<std::uint8_t>& f = frames[n++ % frames.size()];
    CkPushData(f.data(), static_cast<int>(f.size()));
  }
  meter.Report(state, 2 * state.iterations(), outputs ? kBeforeLiveRoadOn : kBeforeLiveRoadOff);
  state.counters["outputs/frame"] =
      static_cast<double>(g_outputs) / static_cast<double>(2 * state.iterations());
  CkLibRelease();
}

void BM_LiveRoadOutputsOff(benchmark::State& state) { runLiveRoad(state, false); }
void BM_LiveRoadOutputsOn(benchmark::State& state) { runLiveRoad(state, true); }

}  // namespace

BENCHMARK(BM_SolverFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolverFrameSmoothed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveRoadOutputsOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveRoadOutputsOn)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
