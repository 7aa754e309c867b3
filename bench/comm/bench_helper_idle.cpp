// An idle device helper against a bare 5-ms poll loop on the same kind of port: the share of one
// processor each takes while nothing arrives, and how long stopping takes (for the helper: Stop
// and Release). Both again after the far end of the line has gone (the pseudo-terminal's master
// closed), where every wait fails at once: the bare loop then spins, the helper sleeps its 5 ms
// out. Beside them a network hub's helper, idle on its local socket.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "suitsim/device/transport.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/equipment_impl.h"
#include "tlcore/comm/equipment/serialport_helpers.h"
#include "tlcore/comm/network/local_socket.h"
#include "tlcore/comm/network/socket_helpers.h"
#include "tlcore/comm/serial/serial_port_device.h"

namespace {

using tlcore::comm::internal::SerialPortDescription;
using tlcore::comm::internal::SerialPortDevice;
using tlcore::comm::internal::SerialportLegacyHelperImpl;
using Clock = std::chrono::steady_clock;

// Length of each idle measurement. Over 2 s, 1 % of a processor is 20 ms of CPU time.
constexpr auto kMeasured = std::chrono::seconds(2);

// This clock adds up the CPU time of every thread in the process, so the main thread can read what
// a polling or helper thread has used.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The share of one processor the process takes while the calling thread sleeps.
double CpuShareWhileIdle() {
  // The CPU time gained is divided by the wall time that really passed, since sleep_for may
  // overshoot. For example, 10 ms of CPU over 2 s gives 0.005, which the callers multiply by 100
  // to get 0.5 %. Work on several threads at once can push the share above 1.
  const double cpu = ProcessCpuSeconds();
  const auto start = Clock::now();
  std::this_thread::sleep_for(kMeasured);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return (ProcessCpuSeconds() - cpu) / wall;
}

struct Figures {
  double cpuPercent = 0;
  double stopMs = 0;
};
// Carries the figures from the benchmarks to main, which finds them by key: "bare" or "helper",
// with ", master closed" appended for the second case, and "network helper". The keys must match
// on both sides, because operator[] answers an unknown one with zeroed figures instead of an
// error.
std::map<std::string, Figures>& Results() {
  static std::map<std::string, Figures> results;
  return results;
}

SerialPortDescription PortOf(const suitsim::Transport& pty) {
  return SerialPortDescription::FromName(QString::fromStdString(pty.name()));
}

// Equipment whose helper runs on the given serial port. Release makes the base's ReleaseHelper
// callable from the benchmark, so that stopping can be timed apart from destruction.
class SerialEquipment : public tlcore::comm::Equipment {
 public:
  explicit SerialEquipment(const SerialPortDescription& port) : port_(port) {
    family = tlcore::comm::kLegacyFamily;
  }
  int GetConnectionType() override { return 2; }
  bool Initialize() override {
    if (!Equipment::Initialize()) return false;
    auto* legacy = new SerialportLegacyHelperImpl(port_);
    // The helper is stored before its own Initialize runs, so ReleaseHelper can find it even if
    // that call returns false. The base Initialize has to succeed first, as impl is handed on from
    // it.
    helper = legacy;
    return legacy->Initialize(impl);
  }
  void Release() { ReleaseHelper(); }

 private:
  SerialPortDescription port_;
};

// The device is opened, polled and closed on the loop's own thread, and the calling thread only
// sleeps and measures. The two atomics are all that the threads use to signal each other.
void BM_BarePollLoop(benchmark::State& state) {
  const bool masterClosed = state.range(0) != 0;
  for (auto _ : state) {
    auto pty = suitsim::openPseudoTerminal();
    const SerialPortDescription port = PortOf(*pty);
    std::atomic<bool> stop{false}, opened{false};
    std::thread loop([&] {
      SerialPortDevice device;
      opened = device.Open(port);
      while (!stop.load()) device.WaitForReadyRead(5);
      device.Close();
    });
    while (!opened.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The master is closed only once the port is open, so the case measured is a line lost in use
    // and not a failed open.
    if (masterClosed) pty.reset();
    Figures f;
    f.cpuPercent = 100 * CpuShareWhileIdle();
    const auto stopping = Clock::now();
    // The flag is read only between waits, so the stop time holds what is left of the current
    // wait, up to about 5 ms on a quiet line, plus closing the device and ending the thread.
    stop = true;
    loop.join();
    f.stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
    // Manual time is given in seconds, so a stop of 4 ms is reported as 0.004. The benchmark's
    // time column therefore shows stopping alone, without the setup and the 2 s of idling.
    state.SetIterationTime(f.stopMs / 1000);
    state.counters["cpu%"] = f.cpuPercent;
    state.counters["stop ms"] = f.stopMs;
    Results()[masterClosed ? "bare, master closed" : "bare"] = f;
  }
}

void BM_IdleHelper(benchmark::State& state) {
  const bool masterClosed = state.range(0) != 0;
  for (auto _ : state) {
    auto pty = suitsim::openPseudoTerminal();
    // Declared after pty and so destroyed before it: with the master left open, the line outlasts
    // the equipment.
    SerialEquipment equipment(PortOf(*pty));
    equipment.Initialize();
    // There is no opened flag to wait on here, unlike in the bare loop, so a fixed pause keeps the
    // cost of opening out of the idle figure.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the port opens
    if (masterClosed) pty.reset();
    Figures f;
    f.cpuPercent = 100 * CpuShareWhileIdle();
    const auto stopping = Clock::now();
    equipment.Release();
    f.stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
    state.SetIterationTime(f.stopMs / 1000);
    state.counters["cpu%"] = f.cpuPercent;
    state.counters["stop ms"] = f.stopMs;
    Results()[masterClosed ? "helper, master closed" : "helper"] = f;
  }
}

// A network hub's helper whose local socket linked to a server nobody serves: it waits for
// packets that never come.
class NetworkEquipment : public tlcore::comm::Equipment {
 public:
  NetworkEquipment() { family = tlcore::comm::kTamberFamily; }
  int GetConnectionType() override { return 1; }
  bool Initialize() override {
    if (!Equipment::Initialize()) return false;
    auto* tamber =
        new tlcore::comm::internal::SocketTamberHelperImpl(NetAddress("127.0.0.3", 7009));
    helper = tamber;
    return tamber->Initialize(impl);
  }
  void Release() { ReleaseHelper(); }
};

void BM_IdleNetworkHelper(benchmark::State& state) {
  using tlcore::comm::internal::LLocalServer;
  for (auto _ : state) {
    // The server is created before the equipment, so that the helper's local socket has something
    // to link to when it starts.
    LLocalServer* server = LLocalServer::Create();
    NetworkEquipment equipment;
    equipment.Initialize();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the socket links
    Figures f;
    f.cpuPercent = 100 * CpuShareWhileIdle();
    const auto stopping = Clock::now();
    equipment.Release();
    f.stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
    // The server is taken down only after Release has returned and the clock has been read, so the
    // helper idles and stops with it still present, and its removal is not timed.
    LLocalServer::Unregister();
    delete server;
    state.SetIterationTime(f.stopMs / 1000);
    state.counters["cpu%"] = f.cpuPercent;
    state.counters["stop ms"] = f.stopMs;
    Results()["network helper"] = f;
  }
}

// Argument 0 keeps the master open and 1 closes it. The iteration count is fixed because the
// library would otherwise repeat until the manual time adds up: at 5 ms a stop, half a second
// needs 100 rounds, each with 2 s of idling.
BENCHMARK(BM_BarePollLoop)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime();
BENCHMARK(BM_IdleHelper)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime();
BENCHMARK(BM_IdleNetworkHelper)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto& r = Results();
  // The string is both the end of the result key and part of the printed line, so its spelling
  // must stay the same as in the benchmarks' keys. A benchmark left out by a command-line filter
  // prints as zeros, and the ratio is then 0 instead of a division by zero.
  for (const char* line : {"", ", master closed"}) {
    const Figures bare = r[std::string("bare") + line];
    const Figures helper = r[std::string("helper") + line];
    std::printf(
        "idle%s: helper %.2f %% of a core, bare 5-ms poll %.2f %% (ratio %.2f); "
        "Release %.2f ms, bare loop stop %.2f ms\n",
        line, helper.cpuPercent, bare.cpuPercent,
        bare.cpuPercent > 0 ? helper.cpuPercent / bare.cpuPercent : 0.0, helper.stopMs,
        bare.stopMs);
  }
  // The network helper is set against the serial helper with its master open, as both then wait on
  // a live peer that sends nothing.
  const Figures network = r["network helper"];
  const Figures serial = r["helper"];
  std::printf(
      "idle: network helper on its local socket %.2f %% of a core, serial helper %.2f %%; "
      "Release %.2f ms\n",
      network.cpuPercent, serial.cpuPercent, network.stopMs);
  return 0;
}
