// A hub linked over UDP whose address a second socket spoofs with a flood of large datagrams (a
// second of a full suit's frames each, so that the hub's helper falls behind the dispatcher), as
// fast as loopback takes them: how much the process's memory grows for each second of flood
// (goal: flat, the hub's queue is bounded) and how long the hub's own live frames take to reach
// its frame listener once the flood stops (goal: under 100 ms), against the same frames before
// the flood. All on loopback: the PC side on 127.0.0.2, the hub and its spoofer on 127.0.0.3.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "packet_encoder/packet_encoder.h"
#include "spoofing_socket.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/net_address.h"
#include "tlcore/comm/network/udp_dispatcher.h"

namespace {

using tlcore::comm::Equipment;
using tlcore::comm::internal::UdpDispatcher;
using Clock = std::chrono::steady_clock;

constexpr const char* kPc = "127.0.0.2";
constexpr const char* kHub = "127.0.0.3";
constexpr auto kFlood = std::chrono::seconds(8);
constexpr int kLiveFrames = 40;
constexpr std::uint8_t kLiveSensor = 1;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

int hubSocket(quint16 port) { return networktest::sharedUdpSocket(kHub, port); }

void sendToPc(int fd, const std::vector<std::uint8_t>& datagram, quint16 port) {
  networktest::sendDatagram(fd, datagram, kPc, port);
}

// A motion frame of one sensor, or a second of a 17-sensor suit's frames in one datagram.
std::vector<std::uint8_t> frame(std::uint8_t sensor, std::uint8_t frameId) {
  tk::SensorFrameSamples samples{};
  samples.sensorId = sensor;
  return tk::encodeDeviceFrame(frameId, {samples});
}
std::vector<std::uint8_t> suitSecond() {
  std::vector<std::uint8_t> all;
  for (int instant = 0; instant < 48; ++instant) {
    for (std::uint8_t sensor = 2; sensor <= 18; ++sensor) {
      const std::vector<std::uint8_t> f = frame(sensor, static_cast<std::uint8_t>(instant));
      all.insert(all.end(), f.begin(), f.end());
    }
  }
  return all;
}

// When each live frame reached the listener, by its frame id.
class LiveFrames : public Equipment::IAsyncDelegate {
 public:
  void OnFrame(const std::uint8_t* data, int length) override {
    if (length < 4 || data[3] != kLiveSensor) return;
    std::lock_guard<std::mutex> lock(mutex_);
    arrived_[data[2]] = Clock::now();
  }
  bool Arrived(std::uint8_t id, Clock::time_point* at) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (arrived_[id] == Clock::time_point()) return false;
    *at = arrived_[id];
    return true;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(std::begin(arrived_), std::end(arrived_), Clock::time_point());
  }

 private:
  std::mutex mutex_;
  Clock::time_point arrived_[256] = {};
};

class Announced : public UdpDispatcher::IDelegate {
 public:
  void OnNewEquipment(Equipment* e) override { equipment = e; }
  void OnNetAddressEvent(int code) override { bound = code == 0 || code == 1; }
  Equipment* equipment = nullptr;
  bool bound = false;
};

bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds patience) {
  const auto until = Clock::now() + patience;
  while (!done()) {
    if (Clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Lags, in ms, of live frames sent one at a time, each once the one before has arrived.
std::vector<double> liveLags(int hub, quint16 port, LiveFrames& frames, std::uint8_t firstId) {
  std::vector<double> lags;
  for (int i = 0; i < kLiveFrames; ++i) {
    const auto id = static_cast<std::uint8_t>(firstId + i);
    const auto sent = Clock::now();
    sendToPc(hub, frame(kLiveSensor, id), port);
    Clock::time_point at;
    if (!pumpUntil([&] { return frames.Arrived(id, &at); }, std::chrono::seconds(30))) break;
    lags.push_back(ms(at - sent));
  }
  return lags;
}

struct Figures {
  double baselineLagMs = 0;
  double firstLagAfterMs = 0;
  double worstLagAfterMs = 0;
  double growthMbPerSecond = 0;
  double datagramsPerSecond = 0;
  double dropped = 0;
  bool complete = false;
};
Figures& results() {
  static Figures figures;
  return figures;
}

void BM_SpoofedFlood(benchmark::State& state) {
  for (auto _ : state) {
    Figures& f = results();
    NetAddress::SetLocalAddressProvider([] { return std::vector<std::string>{kPc}; });
    int hub = -1, spoofer = -1;
    quint16 port = 0;
    while (hub < 0 || spoofer < 0) {
      port = static_cast<quint16>(20000 + Clock::now().time_since_epoch().count() % 20000);
      hub = hubSocket(port);
      spoofer = hub >= 0 ? hubSocket(port) : -1;
    }
    Announced announced;
    UdpDispatcher dispatcher;
    dispatcher.SetStopBroadcastTarget(QHostAddress(kHub));
    int status = 0;
    dispatcher.SetNetAddress(NetAddress(kPc, port), &status);
    dispatcher.Start(&announced);
    LiveFrames frames;
    const std::vector<std::uint8_t> reply = {'O', 'K', 1, 0, 0, 0, 1, 2, 'H', 'K', 'C', '\r', '\n'};
    if (pumpUntil([&] { return announced.bound; }, std::chrono::seconds(10))) {
      sendToPc(hub, reply, port);
    }
    if (pumpUntil([&] { return announced.equipment != nullptr; }, std::chrono::seconds(10))) {
      announced.equipment->SetAsyncDelegate(&frames);
      const std::vector<double> before = liveLags(hub, port, frames, 0);
      frames.Forget();

      std::atomic<bool> flooding{true};
      std::atomic<std::uint64_t> sent{0};
      std::thread flood([&] {
        const std::vector<std::uint8_t> suit = suitSecond();
        while (flooding.load()) {
          sendToPc(spoofer, suit, port);
          sent.fetch_add(1, std::memory_order_relaxed);
        }
      });
      // The first second fills what is bounded; growth is measured over the rest.
      pumpUntil([] { return false; }, std::chrono::seconds(1));
      const double startMb = residentMegabytes();
      const auto start = Clock::now();
      const std::uint64_t startSent = sent.load();
      pumpUntil([] { return false; }, kFlood);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      f.growthMbPerSecond = (residentMegabytes() - startMb) / seconds;
      f.datagramsPerSecond = static_cast<double>(sent.load() - startSent) / seconds;
      flooding = false;
      flood.join();

      const std::vector<double> after = liveLags(hub, port, frames, 100);
      f.dropped = static_cast<double>(announced.equipment->GetDroppedPackets());
      if (!before.empty() && after.size() == static_cast<std::size_t>(kLiveFrames)) {
        f.baselineLagMs = *std::max_element(before.begin(), before.end());
        f.firstLagAfterMs = after.front();
        f.worstLagAfterMs = *std::max_element(after.begin(), after.end());
        f.complete = true;
      }
      announced.equipment->SetAsyncDelegate(nullptr);
    }
    dispatcher.Stop();
    ::close(hub);
    ::close(spoofer);
    NetAddress::SetLocalAddressProvider({});
    state.SetIterationTime(f.firstLagAfterMs / 1000);
    state.counters["MB/s growth"] = f.growthMbPerSecond;
    state.counters["lag after ms"] = f.firstLagAfterMs;
    state.counters["datagrams/s"] = f.datagramsPerSecond;
  }
}

BENCHMARK(BM_SpoofedFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const Figures& f = results();
  if (!f.complete) {
    std::printf("spoofed flood: the hub or its live frames did not come through\n");
    return 1;
  }
  std::printf(
      "spoofed flood of %.0f datagrams/s for %lld s: memory grows %.2f MB per second of flood "
      "(goal: flat), %.0f packets dropped unread; live frames after it: first %.1f ms, worst "
      "%.1f ms (goal: under 100 ms), worst before it %.1f ms\n",
      f.datagramsPerSecond, static_cast<long long>(kFlood.count()), f.growthMbPerSecond, f.dropped,
      f.firstLagAfterMs, f.worstLagAfterMs, f.baselineLagMs);
  return 0;
}
