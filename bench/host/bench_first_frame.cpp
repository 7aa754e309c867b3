// From the program's start to the first frame that the library solves from a simulated Drivara
// hub, the road of `make run`: the hub streams on a pseudo-terminal that the program's settings
// name ("Settings/Advanced/ExtraSerialPorts"), and TELLUR_KINODE_CONNECT_FIRST=1 connects it. Each
// run starts this program afresh as a child (so the start of a process, its libraries and the
// library's first initialisation are in the figure) which runs the application's solver backend
// as the program does; the child reports when its first frame was solved. Beside the plain road,
// the same with ports of the machine's kind listed before the hub whose devices never answer:
// each of their probes waits out the probe's bound on the shared pool, which the named port's
// probe must not queue behind.
//
// Printed: the time to the first solved frame (median and worst), against the 2 s goal and
// against the probe's own time-outs (one attempt, 500 ms; the whole probe, 3 s); and where the time
// goes (medians from the start): the program's main, the library and solver layer made, the
// device layer started, the hub's first probe heard, its connect heard, the first solved frame.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CkLib.h"
#include "host/solver_backend.h"
#include "suitsim/device/device.h"
#include "suitsim/device/device_clock.h"
#include "suitsim/suitsim.h"
#include "tlcore/comm/discovery/family_probe.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actors_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace tci = tlcore::comm::internal;

constexpr char kChildFlag[] = "--program-road";
constexpr char kReportPrefix[] = "first-frame-ns ";
// The child's lines "phase <name> <nanoseconds>", in this order.
const char* const kChildPhases[] = {"main", "solver", "devices", "actor", "sample"};
constexpr double kGoalMs = 2000.0;
constexpr int kChildLimitMs = 90000;

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// ---- the child: the program's road ----

std::atomic<std::int64_t> g_firstFrameNs{0};
std::atomic<std::int64_t> g_firstSampleNs{0};
std::atomic<std::int64_t> g_actorNs{0};

void onRawSample(void*, int, const float*, const float*, const float*) {
  std::int64_t none = 0;
  g_firstSampleNs.compare_exchange_strong(none, nowNs());
}

// Notes when the hub's actor is made (on the GUI thread, from the connect's result).
class ActorArrival : public tlcore::solver::ActorsManager::IDelegate {
 public:
  void OnActorAdded(tlcore::solver::Actor*, tlcore::solver::ActorsManager*) override {
    std::int64_t none = 0;
    g_actorNs.compare_exchange_strong(none, nowNs());
  }
};

void printPhase(const char* name) {
  std::printf("phase %s %lld\n", name, static_cast<long long>(nowNs()));
}

void onBvhFrame(void*, int, const void*, const float*) {
  std::int64_t none = 0;
  g_firstFrameNs.compare_exchange_strong(none, nowNs());
}

// The program's solver backend over the ports given (the silent ones, then the settings' own),
// until the first solved frame; prints when it was. The exit code says whether one came.
int runProgramRoad(int argc, char** argv) {
  printPhase(kChildPhases[0]);
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Orvane");
  QCoreApplication::setApplicationName("Tellur Kinode Pro");
  std::vector<QString> silent;
  for (int i = 2; i < argc; ++i) silent.push_back(QString::fromLocal8Bit(argv[i]));
  tlcore::comm::EquipmentsManager equipments([silent] {
    tci::PortList ports;
    for (const QString& path : silent) ports.push_back(tci::SerialPortDescription::FromName(path));
    for (const tci::SerialPortDescription& port : tci::ListExtraPorts()) ports.push_back(port);
    return ports;
  });
  SolverBackend backend(QString(), &equipments);
  if (!backend.createSolver()) return 2;
  CkEnableBvhDataBoardcast(1);
  CkRegisterBvhDataBoardcastHandle(nullptr, onBvhFrame);
  CkRegisterRawSensorDataCallback(nullptr, onRawSample);
  ActorArrival arrival;
  tlcore::solver::ActorsManager::GetInstance()->AddDelegate(&arrival);
  printPhase(kChildPhases[1]);
  if (!backend.startDevices()) return 3;
  printPhase(kChildPhases[2]);
  QElapsedTimer waited;
  waited.start();
  while (g_firstFrameNs.load() == 0 && waited.elapsed() < kChildLimitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const std::int64_t first = g_firstFrameNs.load();
  std::printf("phase actor %lld\nphase sample %lld\n", static_cast<long long>(g_actorNs.load()),
              static_cast<long long>(g_firstSampleNs.load()));
  if (first != 0) std::printf("%s%lld\n", kReportPrefix, static_cast<long long>(first));
  std::fflush(stdout);
  tlcore::solver::ActorsManager::GetInstance()->RemoveDelegate(&arrival);
  CkRegisterRawSensorDataCallback(nullptr, nullptr);
  CkRegisterBvhDataBoardcastHandle(nullptr, nullptr);
  backend.stopDevices();
  backend.releaseSolver();
  return first != 0 ? 0 : 4;
}

// ---- the parent: the hub, the settings and the child's start ----

std::shared_ptr<const suitsim::Recording> hubRecording() {
  static const std::shared_ptr<const suitsim::Recording> recording = [] {
    suitsim::Options options;
    options.postures = {};
    options.clipLength = 2.0;
    options.mountings = suitsim::wornAsModelAssumes();
    return std::make_shared<const suitsim::Recording>(
        suitsim::simulate(suitsim::clipPath("01_01.bvh"), options));
  }();
  return recording;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The hub's time: seconds since a moment the bench knows, on the steady clock the child reads.
class BenchDeviceClock : public suitsim::DeviceClock {
 public:
  explicit BenchDeviceClock(std::int64_t originNs) : originNs_(originNs) {}
  double now() const override { return static_cast<double>(nowNs() - originNs_) * 1e-9; }
  int realWaitMs(double seconds) const override { return steady_.realWaitMs(seconds); }

 private:
  std::int64_t originNs_;
  suitsim::SteadyDeviceClock steady_;
};

// Milliseconds from the start to the named moment, per run.
using Phases = std::map<std::string, std::vector<double>>;

// The value after "<prefix>" on its own line of the child's output; -1 when there is none.
std::int64_t reported(const QByteArray& out, const QByteArray& prefix) {
  for (const QByteArray& line : out.split('\n')) {
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().toLongLong();
  }
  return -1;
}

void BM_StartToFirstSolvedFrame(benchmark::State& state) {
  const int silentPorts = static_cast<int>(state.range(0));
  std::vector<double> runsMs;
  Phases phases;
  const std::int64_t origin = nowNs();
  for (auto _ : state) {
    suitsim::DeviceOptions hubOptions;
    hubOptions.loop = true;
    suitsim::Device hub(hubOptions, hubRecording(), suitsim::openPseudoTerminal(),
                        std::make_shared<BenchDeviceClock>(origin));
    std::vector<std::unique_ptr<suitsim::Device>> silent;
    QStringList arguments{kChildFlag};
    for (int i = 0; i < silentPorts; ++i) {
      suitsim::DeviceOptions quiet = hubOptions;
      quiet.silent = true;
      silent.push_back(
          std::make_unique<suitsim::Device>(quiet, hubRecording(), suitsim::openPseudoTerminal()));
      arguments << QString::fromStdString(silent.back()->path());
    }
    // The settings home of the child: the hub's port named as `make run` names it.
    QTemporaryDir home;
    QDir(home.path()).mkpath("Orvane");
    QFile settings(home.filePath("Orvane/Tellur Kinode Pro.conf"));
    if (!home.isValid() || !settings.open(QIODevice::WriteOnly)) {
      state.SkipWithError("no settings home");
      break;
    }
    settings.write("[Settings]\nAdvanced\\ExtraSerialPorts=");
    settings.write(hub.path().c_str());
    settings.write("\n");
    settings.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("TELLUR_KINODE_CONNECT_FIRST", "1");
    environment.remove("TELLUR_KINODE_CALIBRATE_FIRST");
    child.setProcessEnvironment(environment);
    const std::int64_t started = nowNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(kChildLimitMs + 30000) || child.exitCode() != 0) {
      // What the child said tells why it failed.
      std::fprintf(stderr, "the program's end: status %d, output:\n%s%s\n", child.exitCode(),
                   child.readAllStandardOutput().constData(),
                   child.readAllStandardError().constData());
      state.SkipWithError("the program never solved a frame of the hub");
      break;
    }
    const QByteArray out = child.readAllStandardOutput();
    const std::int64_t first = reported(out, kReportPrefix);
    if (first < 0) {
      state.SkipWithError("the program did not report its first frame");
      break;
    }
    const auto sinceStart = [started](std::int64_t ns) {
      return static_cast<double>(ns - started) * 1e-6;
    };
    for (const char* name : kChildPhases) {
      phases[name].push_back(sinceStart(reported(out, QByteArray("phase ") + name + " ")));
    }
    // What the hub heard, on its clock.
    const std::vector<suitsim::HostCommand> heard = hub.status().commands;
    const auto heardNs = [&](const std::string& name) {
      for (const suitsim::HostCommand& c : heard) {
        if (name.empty() || c.name == name) return origin + static_cast<std::int64_t>(c.time * 1e9);
      }
      return first;
    };
    phases["probe heard"].push_back(sinceStart(heardNs(std::string())));
    phases["connect heard"].push_back(sinceStart(heardNs("lts-connect")));
    const double ms = sinceStart(first);
    runsMs.push_back(ms);
    state.SetIterationTime(ms * 1e-3);
  }
  if (runsMs.empty()) return;
  const double typical = median(runsMs);
  const double worst = *std::max_element(runsMs.begin(), runsMs.end());
  const auto attemptMs = static_cast<double>(tci::kProbeAttemptMs);
  const auto boundMs = static_cast<double>(tci::kProbeBoundMs);
  std::printf(
      "start to first solved frame, %d silent ports listed before the hub: median %.0f ms, worst "
      "%.0f ms over %zu starts; against the %.0f ms goal: ratio %.2f; against the probe's "
      "attempt (%.0f ms): %.2f, its bound (%.0f ms): %.2f\n",
      silentPorts, typical, worst, runsMs.size(), kGoalMs, typical / kGoalMs, attemptMs,
      typical / attemptMs, boundMs, typical / boundMs);
  std::printf("  where the time goes (median ms from the start):");
  for (const char* name :
       {"main", "solver", "devices", "probe heard", "connect heard", "actor", "sample"}) {
    std::printf(" %s %.0f,", name, median(phases[name]));
  }
  std::printf(" first frame %.0f\n", typical);
  state.counters["median_ms"] = typical;
  state.counters["worst_ms"] = worst;
  state.counters["vs_goal"] = typical / kGoalMs;
  state.counters["vs_probe_attempt"] = typical / attemptMs;
  state.counters["vs_probe_bound"] = typical / boundMs;
}
BENCHMARK(BM_StartToFirstSolvedFrame)
    ->Arg(0)
    ->Arg(16)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], kChildFlag) == 0) return runProgramRoad(argc, argv);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
