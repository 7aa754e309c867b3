// The codec's splitter on a 17-sensor suit stream against the solver library's framer: both cut
// the same bytes, pushed in the same chunks, into checked frames (the codec also names, queues
// and counts each one, and its owner pops it). Prints MB/s of each and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ck/input/device_stream_framer.h"
#include "kmcp/msg_codec.h"
#include "suitsim/suitsim.h"

namespace {

constexpr int kSensors = 17;

// Twenty seconds of the suit simulator's 17-sensor suit playing 01_01.
const std::vector<std::uint8_t>& Stream() {
  static const std::vector<std::uint8_t> stream = [] {
    suitsim::Options options;
    options.postures = {};
    options.clipLength = 20.0;
    return suitsim::simulate(suitsim::clipPath("01_01.bvh"), options).packetStream();
  }();
  return stream;
}

std::map<int, double>& Rates(const char* who) {
  static std::map<std::string, std::map<int, double>> rates;
  return rates[who];
}

// Bytes per second over the whole run of a benchmark.
void Record(benchmark::State& state, const char* who, double seconds) {
  const double bytes = static_cast<double>(state.iterations()) * Stream().size();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  Rates(who)[static_cast<int>(state.range(0))] = bytes / seconds;
}

class CountingReceiver : public ck::IRawBlockParsedHandleDelegate {
 public:
  int OnRawBlockParsed(int, const std::uint8_t* packet, int) override {
    benchmark::DoNotOptimize(packet[3]);
    ++packets;
    return 0;
  }
  long packets = 0;
};

void BM_CkLibFramer(benchmark::State& state) {
  const std::vector<std::uint8_t>& stream = Stream();
  const auto chunk = static_cast<std::size_t>(state.range(0));
  CountingReceiver receiver;
  ck::DeviceStreamFramer framer;
  framer.SetReceiver(&receiver);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      const auto n = static_cast<int>(std::min(chunk, stream.size() - at));
      framer.Push(-1, stream.data() + at, n);
    }
  }
  Record(state, "framer",
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  framer.SetReceiver(nullptr);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(receiver.packets), benchmark::Counter::kIsRate);
}

void BM_CodecSplitter(benchmark::State& state) {
  const std::vector<std::uint8_t>& stream = Stream();
  const auto chunk = static_cast<std::size_t>(state.range(0));
  MsgCodec* codec = nullptr;
  MsgCodecCreate(&codec, 2);
  long frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      const auto n = static_cast<std::uint32_t>(std::min(chunk, stream.size() - at));
      MsgCodecPush(&codec, stream.data() + at, n);
      const std::uint8_t* frame = nullptr;
      std::uint64_t length = 0;
      while (MsgCodecPeek(&codec, &frame, &length)) {
        benchmark::DoNotOptimize(frame[3]);
        MsgCodecCountFrame(&codec);
        MsgCodecPop(&codec);
        ++frames;
      }
    }
  }
  Record(state, "codec",
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  MsgCodecDestroy(&codec);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// One frame at a time, a serial-port read, a large read.
BENCHMARK(BM_CkLibFramer)->Arg(37)->Arg(512)->Arg(8192);
BENCHMARK(BM_CodecSplitter)->Arg(37)->Arg(512)->Arg(8192);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A live suit sends 17 x 37 bytes 48 times a second.
  const double suit = kSensors * 37.0 * 48.0;
  for (const auto& [chunk, codec] : Rates("codec")) {
    const double framer = Rates("framer")[chunk];
    std::printf(
        "chunks of %5d bytes: codec %7.1f MB/s, framer %7.1f MB/s, codec/framer %.2f, "
        "%.0f suits' streams\n",
        chunk, codec / 1e6, framer / 1e6, framer > 0 ? codec / framer : 0.0, codec / suit);
  }
  return 0;
}
