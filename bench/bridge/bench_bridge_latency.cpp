// A simulated Drivara hub (17 sensors and the spare) streaming over a pseudo-terminal through the
// device layer, the posture resampler and the device bridge into the library. Measured: the time
// from the pseudo-terminal write of the frame that closes a step (the first frame of the next
// instant) to the library call that carries that step, seen from inside the call (the library's
// raw-sensor report); and the pushes the bridge makes per simulator instant (5 for 4).
//
// Steps and instants are matched by their content, not by their order in time: the write side
// finds the frames of one sensor in the bytes written, the push side the first sample that the
// library reports for that sensor in each push, and a push belongs to the latest instant written
// before it whose first sample it carries.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CkLib.h"
#include "suitsim/device/device.h"
#include "suitsim/suitsim.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/equipments_manager_ext.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kInstants = 480;  // ten seconds of the hub's 48 instants a second
constexpr std::uint8_t kProbeSensor = 1;  // the sensor whose frames mark the instants
constexpr std::size_t kFrameLength = 37;
constexpr double kGoalMs = 20.0;

// Every byte the hub wrote while recording, with the time each write began.
class WriteLog {
 public:
  void Note(const std::uint8_t* data, std::size_t size, Clock::time_point at) {
    std::lock_guard<std::mutex> lock(mutex_);
    starts_.push_back({bytes_.size(), at});
    bytes_.insert(bytes_.end(), data, data + size);
  }
  // The time of the write that carried byte `offset`.
  Clock::time_point TimeOf(std::size_t offset) const {
    auto after = std::upper_bound(starts_.begin(), starts_.end(), offset,
                                  [](std::size_t o, const Start& s) { return o < s.offset; });
    return std::prev(after)->at;
  }
  // The offsets of the probe sensor's motion frames: one per instant, in order.
  std::vector<std::size_t> ProbeFrames() const {
    std::vector<std::size_t> found;
    for (std::size_t at = 0; at + kFrameLength <= bytes_.size(); ++at) {
      if (bytes_[at] == 0xFD && bytes_[at + 1] == 9 && bytes_[at + 3] == kProbeSensor &&
          bytes_[at + kFrameLength - 1] == 0xFE) {
        found.push_back(at);
        at += kFrameLength - 1;
      }
    }
    return found;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  struct Start {
    std::size_t offset;
    Clock::time_point at;
  };
  std::mutex mutex_;  // guards both below: written on the device thread, read once it stopped
  std::vector<Start> starts_;
  std::vector<std::uint8_t> bytes_;
};

// The pseudo-terminal, logging what reaches the host while `recording` is set.
class TimedTransport : public suitsim::Transport {
 public:
  TimedTransport(std::unique_ptr<suitsim::Transport> inner, WriteLog& log)
      : inner_(std::move(inner)), log_(log) {}
  int readFd() const override { return inner_->readFd(); }
  int writeFd() const override { return inner_->writeFd(); }
  long read(std::uint8_t* buffer, std::size_t size) override { return inner_->read(buffer, size); }
  long write(const std::uint8_t* data, std::size_t size) override {
    const Clock::time_point at = Clock::now();
    const long n = inner_->write(data, size);
    if (n > 0 && recording.load()) log_.Note(data, static_cast<std::size_t>(n), at);
    return n;
  }
  bool hostPresent() override { return inner_->hostPresent(); }
  void hostArrived() override { inner_->hostArrived(); }
  bool endsWithHost() const override { return inner_->endsWithHost(); }
  std::string name() const override { return inner_->name(); }
  std::atomic<bool> recording{false};

 private:
  std::unique_ptr<suitsim::Transport> inner_;
  WriteLog& log_;
};

// The first sample of the probe sensor in each push, with the time the library reported it.
struct PushMark {
  Clock::time_point at;
  std::array<float, 4> quaternion;
};

class PushLog {
 public:
  explicit PushLog(std::size_t capacity) : marks_(capacity) {}
  // On the equipment's I/O thread, inside the push: the library reports both samples of a frame.
  static void OnRawSensor(void* user, int sensorId, const float* q, const float*, const float*) {
    auto* self = static_cast<PushLog*>(user);
    if (sensorId != kProbeSensor || !self->recording.load(std::memory_order_relaxed)) return;
    if (self->reports_++ % 2 != 0) return;
    if (self->count_ < self->marks_.size())
      self->marks_[self->count_++] = {Clock::now(), {q[0], q[1], q[2], q[3]}};
  }
  std::vector<PushMark> Marks() const {
    return std::vector<PushMark>(marks_.begin(), marks_.begin() + static_cast<long>(count_));
  }
  std::atomic<bool> recording{false};

 private:
  // Written on the I/O thread only while recording; read after it stopped.
  std::vector<PushMark> marks_;
  std::size_t count_ = 0;
  std::uint64_t reports_ = 0;
};

bool sameOrientation(const std::array<float, 4>& q, const suitsim::QuaternionF& s) {
  double same = 0, opposite = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    same = std::max<double>(same, std::fabs(q[i] - s[i]));
    opposite = std::max<double>(opposite, std::fabs(q[i] + s[i]));
  }
  return std::min(same, opposite) < 1e-4;
}

class Arrivals : public tlcore::EquipmentsManagerExt::IEquipmentsDelegate,
                 public tlcore::EquipmentExt::IDelegate {
 public:
  void OnNewEquipment(tlcore::EquipmentExt* ext) override { equipment = ext; }
  void OnRequireResult(const tlcore::comm::RequireResult* r, tlcore::EquipmentExt*) override {
    if (r->Type() == 1 && r->require == 1) connected = r->result == 0 ? 1 : -1;
  }
  tlcore::EquipmentExt* equipment = nullptr;
  int connected = 0;
};

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

struct Figures {
  std::vector<double> latenciesMs;
  std::size_t unmatched = 0;  // pushes that carry no instant written shortly before them
};

// Each push that carries the first sample of an instant's probe frame (a step's own push, not
// its extra one) against the write of the next instant's probe frame, which closed that step.
Figures match(const WriteLog& writes, const std::vector<PushMark>& pushes,
              const suitsim::Recording& rec, int probe) {
  const std::vector<std::size_t> frames = writes.ProbeFrames();
  // The clip frame of each instant, from its bytes: the hub plays the clip's frames in a loop.
  std::vector<int> clipFrames(frames.size(), -1);
  for (std::size_t n = 0; n < frames.size(); ++n) {
    const std::uint8_t* frame = writes.Bytes().data() + frames[n];
    for (int c = 0; c < rec.deviceFrameCount() && clipFrames[n] < 0; ++c) {
      const auto packet = rec.sensorPacket(c, probe, frame[2], kProbeSensor);
      if (std::equal(packet.begin(), packet.end(), frame)) clipFrames[n] = c;
    }
  }
  std::vector<Clock::time_point> closed(frames.size());
  for (std::size_t n = 0; n < frames.size(); ++n)
    closed[n] = writes.TimeOf(frames[n] + kFrameLength - 1);

  Figures figures;
  std::size_t written = 0;  // instants whose closing frame was written before the push
  for (const PushMark& push : pushes) {
    while (written + 1 < frames.size() && closed[written + 1] <= push.at) ++written;
    bool matched = false, extra = false;
    // Step n is closed by instant n + 1: the latest candidates first, a few instants back.
    for (std::size_t back = 0; back < 12 && back < written && !matched && !extra; ++back) {
      const std::size_t n = written - 1 - back;
      if (clipFrames[n] < 0) continue;
      if (sameOrientation(push.quaternion, rec.sample(2 * clipFrames[n], probe).orientation)) {
        figures.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(push.at - closed[n + 1]).count());
        matched = true;
      } else if (sameOrientation(push.quaternion,
                                 rec.sample(2 * clipFrames[n] + 1, probe).orientation)) {
        extra = true;  // the extra step split from step n
      }
    }
    if (!matched && !extra) ++figures.unmatched;
  }
  return figures;
}

void BM_HubFrameToLibrary(benchmark::State& state) {
  namespace ts = tlcore::solver;
  ts::CoreSolver::GetInstance()->Initialize();
  ts::ActorSolver::GetInstance()->Initialize();
  ts::ActorsManager::GetInstance()->Initialize();

  suitsim::Options clip;
  clip.postures = {};
  clip.clipLength = 2.0;
  clip.acceleratorType = 1;
  auto rec = std::make_shared<const suitsim::Recording>(
      suitsim::simulate(suitsim::clipPath("01_01.bvh"), clip));
  int probe = -1;
  for (std::size_t i = 0; i < rec->sensors.size(); ++i)
    if (rec->sensors[i].sensorId == kProbeSensor) probe = static_cast<int>(i);

  WriteLog writes;
  PushLog pushLog(kInstants * 4);
  auto transport = std::make_unique<TimedTransport>(suitsim::openPseudoTerminal(), writes);
  TimedTransport* timed = transport.get();
  suitsim::DeviceOptions options;
  options.spare = true;
  options.loop = true;
  suitsim::Device hub(options, rec, std::move(transport));
  const QString port = QString::fromStdString(hub.path());

  tlcore::comm::EquipmentsManager manager([port] {
    return tlcore::comm::internal::PortList{
        tlcore::comm::internal::SerialPortDescription::FromName(port)};
  });
  Arrivals arrivals;
  tlcore::EquipmentsManagerExt bridge;
  manager.Initialize(tlcore::comm::EquipmentsManager::kStartupMode);
  bridge.Initialize(&manager);
  bridge.SetDelegate(&arrivals);
  QVector<tlcore::EquipmentExt*> listed;
  bridge.GetEquipments(listed);
  CkRegisterRawSensorDataCallback(&pushLog, &PushLog::OnRawSensor);

  for (auto _ : state) {
    if (probe < 0 || !waitFor([&] { return arrivals.equipment != nullptr; })) {
      state.SkipWithError("the simulated hub was not found");
      break;
    }
    arrivals.equipment->SetDelegate(&arrivals);
    static_cast<tlcore::comm::DrivaraHelper*>(arrivals.equipment->GetEquipment()->GetHelper())
        ->LtsConnect();
    if (!waitFor([&] { return arrivals.connected != 0; }) || arrivals.connected < 0) {
      state.SkipWithError("the simulated hub did not connect");
      break;
    }

    const std::uint64_t instants0 = hub.status().instantsSent;
    const std::uint64_t pushes0 = arrivals.equipment->GetPushCount();
    timed->recording = true;
    pushLog.recording = true;
    hub.waitFor(
        [&](const suitsim::DeviceStatus& s) { return s.instantsSent >= instants0 + kInstants; },
        60.0);
    // The last instants' steps reach the library a moment later.
    const std::uint64_t written = hub.status().instantsSent - instants0;
    waitFor([&] { return arrivals.equipment->GetPushCount() - pushes0 >= written * 5 / 4; });
    timed->recording = false;
    pushLog.recording = false;
    const std::uint64_t pushes = arrivals.equipment->GetPushCount() - pushes0;
    const std::uint64_t instants = hub.status().instantsSent - instants0;

    const Figures f = match(writes, pushLog.Marks(), *rec, probe);
    const double p50 = percentile(f.latenciesMs, 0.5);
    const double p99 = percentile(f.latenciesMs, 0.99);
    const double worst = percentile(f.latenciesMs, 1.0);
    const double perInstant = static_cast<double>(pushes) / static_cast<double>(instants);
    std::printf(
        "%llu pushes for %llu instants: %.4f a piece against the resampler's 1.25 (ratio "
        "%.4f)\nwrite of the closing frame to the push: p50 %.3f ms, p99 %.3f ms, max %.3f ms "
        "over %zu steps (%zu pushes unmatched); p99 against the 20 ms goal: ratio %.3f\n",
        static_cast<unsigned long long>(pushes), static_cast<unsigned long long>(instants),
        perInstant, perInstant / 1.25, p50, p99, worst, f.latenciesMs.size(), f.unmatched,
        p99 / kGoalMs);
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = worst;
    state.counters["pushes_per_instant"] = perInstant;
  }

  CkRegisterRawSensorDataCallback(nullptr, nullptr);
  bridge.Release();
  manager.Release();
  hub.stop();
  ts::ActorsManager::GetInstance()->Uninitialize();
  ts::CoreSolver::GetInstance()->Release();
}
BENCHMARK(BM_HubFrameToLibrary)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
