// Frames through a TCP data pipe to loop-back clients that read as fast as they can, the time
// from a push until every client holds the frame, and the processor time of idle pipes. The peer
// is the pipe that moves one frame per 1-ms pass at each stage: at most 1000 frames a second,
// and four threads (fan-out, a client's sender, a UDP sender, ...) waking 1000 times a second.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pipes/server_cmd_socket.h"
#include "pipes/server_tcp_socket.h"
#include "pipes/server_udp_socket.h"

namespace {

constexpr std::size_t kBvhFrameSize = 64 + 354 * 4;  // one actor's BVH data frame
constexpr double kPolledFramesPerSecond = 1000;      // one frame per 1-ms pass

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return fd;
}

// Where readers report progress, so that the benchmark's own thread sleeps while it waits
// rather than taking a core from the pipe's threads.
struct Progress {
  std::mutex mutex;
  std::condition_variable changed;
};

// A client that reads everything and counts the bytes.
class Reader {
 public:
  Reader(int port, Progress* progress) : fd_(connectTo(port)) {
    thread_ = std::thread([this, progress] {
      std::vector<std::uint8_t> buffer(1 << 16);
      for (;;) {
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n <= 0) return;
        received_ += static_cast<std::size_t>(n);
        if (progress == nullptr) continue;
        std::lock_guard<std::mutex> lock(progress->mutex);
        progress->changed.notify_all();
      }
    });
  }
  ~Reader() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::size_t received() const { return received_.load(std::memory_order_acquire); }

 private:
  int fd_;
  std::atomic<std::size_t> received_{0};
  std::thread thread_;
};

struct Rig {
  bds::ServerTcpSocket pipe;
  Progress progress;
  std::vector<std::unique_ptr<Reader>> readers;

  explicit Rig(int clients) {
    pipe.start_server("127.0.0.1", 0);
    for (int i = 0; i < clients; ++i)
      readers.push_back(std::make_unique<Reader>(pipe.boundPort(), &progress));
    while (pipe.clientCount() < clients) std::this_thread::yield();
  }
  void waitForAll(std::size_t bytes) {
    std::unique_lock<std::mutex> lock(progress.mutex);
    progress.changed.wait(lock, [&] {
      for (const auto& r : readers)
        if (r->received() < bytes) return false;
      return true;
    });
  }
};

// Frames pushed back to back in windows of 128 (well inside a client's bound), each window
// waited for at every client.
void BM_DataPipeFramesPerSecond(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t> frame(kBvhFrameSize, 0x5A);
  constexpr int kWindow = 128;
  std::size_t sent = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kWindow; ++i)
      rig.pipe.push_data(frame.data(), static_cast<int>(frame.size()));
    sent += kWindow * frame.size();
    rig.waitForAll(sent);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double framesPerSecond = static_cast<double>(state.iterations()) * kWindow / seconds;
  state.counters["frames_per_s"] = framesPerSecond;
  state.counters["x_polled_pipe"] = framesPerSecond / kPolledFramesPerSecond;
}
BENCHMARK(BM_DataPipeFramesPerSecond)->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->MinTime(2.0);

// One frame at a time: from the push until the last client holds the whole frame.
void BM_DataPipeLatency(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t> frame(kBvhFrameSize, 0x5A);
  std::size_t sent = 0;
  for (auto _ : state) {
    rig.pipe.push_data(frame.data(), static_cast<int>(frame.size()));
    sent += frame.size();
    rig.waitForAll(sent);
  }
}
BENCHMARK(BM_DataPipeLatency)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

double processSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr auto kIdleTime = std::chrono::seconds(10);

// Three idle pipes, each with a client: a TCP data pipe, a command pipe, a UDP data pipe.
void BM_IdlePipesCpu(benchmark::State& state) {
  for (auto _ : state) {
    bds::ServerTcpSocket data;
    bds::ServerCmdSocket command;
    bds::ServerUdpSocket udp;
    data.start_server("127.0.0.1", 0);
    command.start_server("127.0.0.1", 0);
    udp.start_server("127.0.0.1", 0);
    udp.add_client("127.0.0.1", 9);
    Reader dataClient(data.boundPort(), nullptr);
    const int commandClient = connectTo(command.boundPort());
    while (data.clientCount() < 1 || command.connectionCount() < 1) std::this_thread::yield();
    const double before = processSeconds();
    std::this_thread::sleep_for(kIdleTime);
    state.counters["cpu_ms_in_10s"] = (processSeconds() - before) * 1000;
    ::close(commandClient);
  }
}
BENCHMARK(BM_IdlePipesCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The peer: four threads that each wake every millisecond to look at an empty queue.
void BM_IdlePolledPipesCpu(benchmark::State& state) {
  for (auto _ : state) {
    std::atomic<bool> running{true};
    std::mutex queueMutex;
    std::vector<std::thread> pollers;
    for (int i = 0; i < 4; ++i)
      pollers.emplace_back([&] {
        while (running) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          std::lock_guard<std::mutex> lock(queueMutex);
        }
      });
    const double before = processSeconds();
    std::this_thread::sleep_for(kIdleTime);
    state.counters["cpu_ms_in_10s"] = (processSeconds() - before) * 1000;
    running = false;
    for (std::thread& t : pollers) t.join();
  }
}
BENCHMARK(BM_IdlePolledPipesCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
