// Encoding one BVH data frame of 354 values as the AdvBvh channel's compressed plug message and as
// the Bvh channel's text.
#include <benchmark/benchmark.h>

#include <cstring>

#include "broadcastex/adv_bvh_socket_pipe.h"
#include "broadcastex/motion_socket_encoder.h"

namespace {

// The frame is a 64-byte header followed by 354 four-byte floats, 64 + 1416 = 1480 bytes in all.
// The zero fill leaves every header byte not written below at 0. Fields go in by memcpy in host
// byte order because some offsets, such as the 4-byte version at 2, are not aligned for their
// type.
QByteArray frameOf354Values() {
  QByteArray frame(64 + 354 * 4, '\0');
  const std::uint16_t begin = 0xDDFF;
  const std::uint32_t version = 0x01010000;
  const std::uint16_t count = 354;
  std::memcpy(frame.data(), &begin, 2);
  std::memcpy(frame.data() + 2, &version, 4);
  std::memcpy(frame.data() + 6, &count, 2);
  std::memcpy(frame.data() + 14, "Char00", 6);
  for (int i = 0; i < 354; ++i) {
    // Values climb from -40 at i = 0 to about 218.04 at i = 353, so both encoders meet negative,
    // fractional and three-digit numbers.
    const float value = static_cast<float>(i) * 0.731F - 40.F;
    std::memcpy(frame.data() + 64 + i * 4, &value, 4);
  }
  return frame;
}

void BM_AdvBvhMessage(benchmark::State& state) {
  const QByteArray frame = frameOf354Values();
  VTAdvBvhCompressedMessage encoder;
  QByteArray out;
  for (auto _ : state) {
    encoder.encodeBvh(frame.constData(), frame.size(), &out, 1234);
    benchmark::DoNotOptimize(out.data());
  }
  // This is the size left by the last encode, so it reads as bytes per message, not a total over
  // the iterations.
  state.counters["bytes"] = out.size();
}
BENCHMARK(BM_AdvBvhMessage)->Unit(benchmark::kMicrosecond);

void BM_TextFrame(benchmark::State& state) {
  const QByteArray frame = frameOf354Values();
  VTMotionSocketTextEncoder encoder;
  QByteArray out;
  for (auto _ : state) {
    encoder.encodeBvh(frame.constData(), frame.size(), &out, 0);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_TextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
