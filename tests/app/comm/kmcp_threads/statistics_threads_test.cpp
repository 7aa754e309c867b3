// The reception statistics are counted on a link's I/O thread while other threads read rates.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kmcp/crc8.h"
#include "kmcp/msg_codec.h"

namespace {

std::vector<std::uint8_t> motionStream(int instants, int sensors) {
  std::vector<std::uint8_t> stream;
  for (int i = 0; i < instants; ++i)
    for (int s = 1; s <= sensors; ++s) {
      std::uint8_t f[37] = {0xFD, 9, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(s)};
      f[35] = kmcp::Crc8(f, f + 35);
      f[36] = 0xFE;
      stream.insert(stream.end(), f, f + 37);
    }
  return stream;
}

TEST(KmcpStatisticsThreads, RatesAreReadWhileFramesAreCounted) {
  constexpr int kInstants = 3000, kSensors = 17;
  const std::vector<std::uint8_t> stream = motionStream(kInstants, kSensors);
  MsgCodec* codec = nullptr;
  ASSERT_EQ(MsgCodecCreate(&codec, kmcp::kDrivara), 1);
  MsgCodecSetFrequency(&codec, 48);
  std::atomic<bool> done{false};

  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      while (!done.load()) {
        for (int s = 1; s <= kSensors; ++s) {
          // Sensors 9 and up are read with reset, the others only looked at.
          const float rate = MsgCodecRate(&codec, static_cast<std::uint8_t>(s), s >= 9);
          EXPECT_GE(rate, 0.0f);
          MsgCodecReceivedCount(&codec, static_cast<std::uint8_t>(s + r));
        }
      }
    });
  }
  // The I/O thread: push in serial-port sized chunks, count and pop every frame.
  std::thread io([&] {
    for (std::size_t at = 0; at < stream.size(); at += 512) {
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(512, stream.size() - at));
      MsgCodecPush(&codec, stream.data() + at, n);
      std::uint32_t id;
      while (MsgCodecNextId(&codec, &id)) {
        MsgCodecCountFrame(&codec);
        MsgCodecPop(&codec);
      }
    }
    done.store(true);
  });
  io.join();
  for (std::thread& t : readers) t.join();

  for (int s = 1; s < 9; ++s) {
    EXPECT_EQ(MsgCodecReceivedCount(&codec, static_cast<std::uint8_t>(s)),
              static_cast<std::uint32_t>(kInstants));
    EXPECT_EQ(MsgCodecLostCount(&codec, static_cast<std::uint8_t>(s)), 0u);
  }
  MsgCodecDestroy(&codec);
}

}  // namespace
