// Throughput of the live road's first two steps: the stream framer cutting a 17-sensor suit
// stream into packets and the packet parser decoding them into half-frames, with the ratio to
// the figure before the road was made lean (x_before). A second pair times the packet CRC alone,
// byte by byte through one table (the former road) and as the library folds it.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ck/input/crc8.h"
#include "ck/input/device_packet.h"
#include "ck/input/device_stream_framer.h"
#include "ck/input/raw_data_parse.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_scale_table.h"
#include "packet_encoder/packet_encoder.h"

namespace {

// bytes_per_second (2^20 bytes) by chunk size before the lean road: best of several runs on the
// shared 8-core machine, 2026-12-17.
constexpr struct {
  int chunk;
  double mebibytesPerSecond;
} kBefore[] = {{37, 117.4}, {512, 107.5}, {8192, 118.2}};

constexpr int kSensors = 17;
constexpr int kFrames = 960;  // ten seconds at 96 Hz
// The bones of a 17-sensor full-body suit.
constexpr int kSuitBones[kSensors] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18};

// A suit stream of slowly turning sensors with changing rates and accelerations.
std::vector<std::uint8_t> suitStream() {
  std::vector<std::uint8_t> stream;
  std::vector<tk::SensorFrameSamples> sensors(kSensors);
  for (int f = 0; f < kFrames; ++f) {
    for (int s = 0; s < kSensors; ++s) {
      tk::SensorFrameSamples& sensor = sensors[static_cast<std::size_t>(s)];
      sensor.sensorId = static_cast<std::uint8_t>(s + 1);
      for (int half = 0; half < 2; ++half) {
        tk::SensorSample& sample = half == 0 ? sensor.first : sensor.second;
        const double t = (2 * f + half) / 192.0 + s;
        sample.quaternion[0] = static_cast<float>(std::cos(t / 2));
        sample.quaternion[1] = static_cast<float>(std::sin(t / 2) * 0.6);
        sample.quaternion[2] = static_cast<float>(std::sin(t / 2) * 0.8);
        sample.quaternion[3] = 0.0f;
        sample.angularRate[0] = static_cast<float>(100 * std::sin(t));
        sample.angularRate[1] = static_cast<float>(80 * std::cos(t));
        sample.acceleration[2] = static_cast<float>(1 + 0.2 * std::sin(3 * t));
      }
    }
    tk::appendDeviceFrame(stream, static_cast<std::uint8_t>(f & 0xFF), sensors.data(),
                          sensors.size());
  }
  return stream;
}

// Hands every packet to the parser with the bone of its sensor, as the avatar does.
class ParserFeed : public ck::IRawBlockParsedHandleDelegate,
                   public ck::IRawPackParsedHandleDelegate {
 public:
  ParserFeed() {
    for (int s = 0; s < kSensors; ++s) binding_.Bind(kSuitBones[s], s + 1);
    parser_.SetDelegate(this);
    parser_.SetScaleTable(&scale_);
    parser_.SetBindingTable(&binding_);
  }
  int OnRawBlockParsed(int, const std::uint8_t* packet, int) override {
    if (ck::isFramedSensorPacket(packet)) {
      parser_.OnRawPacket(packet, binding_.BoneOfSensor(packet[ck::kSensorIdOffset]));
    }
    return 0;
  }
  void OnRawPackParsed(int, const float (*q)[4], const float (*)[3], const float (*)[3]) override {
    ++halfFrames;
    benchmark::DoNotOptimize(q[0][0]);
  }
  long halfFrames = 0;

 private:
  ck::SensorBindingTable binding_;
  ck::SensorScaleTable scale_;
  ck::RawDataParse parser_;
};

void BM_FramerAndParser(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = suitStream();
  const int chunk = static_cast<int>(state.range(0));
  ParserFeed feed;
  ck::DeviceStreamFramer framer;
  framer.SetReceiver(&feed);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += static_cast<std::size_t>(chunk)) {
      const int n = static_cast<int>(std::min<std::size_t>(chunk, stream.size() - at));
      framer.Push(-1, stream.data() + at, n);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  framer.SetReceiver(nullptr);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
  state.counters["half_frames/s"] =
      benchmark::Counter(static_cast<double>(feed.halfFrames), benchmark::Counter::kIsRate);
  // How many suits' live streams (17 packets of 37 bytes, 48 device frames a second) this keeps
  // up with.
  const double suitSeconds = static_cast<double>(stream.size()) / (kSensors * 37.0 * 48.0);
  state.counters["realtime_x"] = suitSeconds * static_cast<double>(state.iterations()) / seconds;
  // Measured like bytes_per_second, against the same clock.
  for (const auto& before : kBefore) {
    if (before.chunk != chunk) continue;
    const double mebibytes = static_cast<double>(stream.size()) *
                             static_cast<double>(state.iterations()) / (1024.0 * 1024.0);
    state.counters["x_before"] =
        benchmark::Counter(mebibytes / before.mebibytesPerSecond, benchmark::Counter::kIsRate);
  }
}
// Chunk sizes: one packet at a time, a serial-port read, a large socket read.
BENCHMARK(BM_FramerAndParser)->Arg(37)->Arg(512)->Arg(8192);

// The former CRC: one table look-up per byte, each waiting for the one before.
std::uint8_t crc8ByteByByte(const std::uint8_t* data, std::size_t length) {
  static const auto table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      auto value = static_cast<std::uint8_t>(i);
      for (int bit = 0; bit < 8; ++bit) {
        value = static_cast<std::uint8_t>((value & 0x80) ? (value << 1) ^ 0x07 : (value << 1));
      }
      t[static_cast<std::size_t>(i)] = value;
    }
    return t;
  }();
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) crc = table[crc ^ data[i]];
  return crc;
}

// The CRC of every packet of the suit stream; Arg 0 byte by byte, 1 the library's.
void BM_PacketCrc(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = suitStream();
  const bool former = state.range(0) == 0;
  constexpr std::size_t kLength = ck::kSensorPacketLength;
  const std::size_t packets = stream.size() / kLength;
  for (auto _ : state) {
    unsigned sum = 0;
    for (std::size_t p = 0; p < packets; ++p) {
      const std::uint8_t* packet = stream.data() + kLength * p;
      sum += former ? crc8ByteByByte(packet, kLength - 2) : ck::crc8(packet, kLength - 2);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packets * (kLength - 2)));
  state.SetLabel(former ? "byte by byte" : "library");
}
BENCHMARK(BM_PacketCrc)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
