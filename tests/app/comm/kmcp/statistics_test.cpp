// Per-sensor reception statistics: received and lost frames, and the receiving rate.
#include <gtest/gtest.h>

#include "kmcp/frame.h"
#include "test_frames.h"

namespace {

using namespace kmcptest;

// A motion frame (type 9, 37 bytes) or a compact one (type 18, 28 bytes) of zeros.
Bytes motionOfType(std::uint8_t type, std::uint8_t sensor, std::uint8_t sequence) {
  // The start byte, CRC and end byte bring these to 37 and 28 bytes. Both types keep the sequence
  // at byte 2 and the sensor at byte 3, so one builder serves both.
  Bytes b(type == 9 ? 34 : 25, 0);
  b[0] = type;
  b[1] = sequence;
  b[2] = sensor;
  return frame(b);
}
Bytes motion(std::uint8_t sensor, std::uint8_t sequence) {
  return motionOfType(9, sensor, sequence);
}
Bytes compact(std::uint8_t sensor, std::uint8_t sequence) {
  return motionOfType(18, sensor, sequence);
}

// Counts and pops every queued message.
void countAll(Codec& codec) {
  std::uint32_t id;
  while (MsgCodecNextId(codec.handle(), &id)) {
    // Counting works on the message at the front of the queue, so it has to come before the pop.
    // Pushing alone changes no statistics.
    MsgCodecCountFrame(codec.handle());
    MsgCodecPop(codec.handle());
  }
}

TEST(KmcpStatistics, LostFramesFollowTheSequenceNumbers) {
  const struct {
    std::uint8_t first, second;
    std::uint32_t lost;
  } cases[] = {{10, 12, 1}, {10, 11, 0}, {255, 0, 0}, {254, 1, 2}, {7, 7, 255}, {12, 10, 253}};
  // The loss is (second - first - 1) modulo 256: 254 to 1 skips 255 and 0, so 2. A repeated number
  // reads as a whole turn, 255 lost, and a step back from 12 to 10 as 253.
  for (const auto& c : cases) {
    Codec codec(kmcp::kDrivara);
    codec.Push(join({motion(4, c.first), motion(4, c.second)}));
    countAll(codec);
    EXPECT_EQ(MsgCodecReceivedCount(codec.handle(), 4), 2u);
    EXPECT_EQ(MsgCodecLostCount(codec.handle(), 4), c.lost) << int(c.first) << " " << int(c.second);
  }
}

TEST(KmcpStatistics, OnlyMotionFramesCountAndSensorZeroNever) {
  Codec codec(kmcp::kL2Wired);
  // The type 2 frame has 3 as its source, in the byte where motion frames hold the sensor, yet
  // must not count for sensor 3. The compact and the full frame share one sequence, so 1 followed
  // by 2 loses nothing.
  codec.Push(join({compact(0, 1), compact(0, 5), compact(3, 1), shortFrame(2, 1, 3, Bytes(6, 0)),
                   motion(3, 2)}));
  countAll(codec);
  EXPECT_EQ(MsgCodecReceivedCount(codec.handle(), 0), 0u);
  EXPECT_EQ(MsgCodecReceivedCount(codec.handle(), 3), 2u);
  EXPECT_EQ(MsgCodecLostCount(codec.handle(), 3), 0u);
}

TEST(KmcpStatistics, RateAgainstTheExpectedFrequencyOnTheInjectedClock) {
  Codec codec(kmcp::kDrivara);
  std::uint64_t now = 1'000'000;
  // The clock reads the local variable by reference and counts microseconds, so the test moves
  // time by adding to it.
  MsgCodecSetClock(codec.handle(), [&now] { return now; });
  EXPECT_EQ(MsgCodecRate(codec.handle(), 5, 0), 0.0f) << "no frames yet";

  for (int i = 0; i < 48; ++i) codec.Push(motion(5, static_cast<std::uint8_t>(i)));
  countAll(codec);
  // Without a frequency: received against received plus lost. This query starts the timer.
  EXPECT_EQ(MsgCodecRate(codec.handle(), 5, 1), 1.0f);
  MsgCodecSetFrequency(codec.handle(), 48);
  for (int i = 48; i < 72; i += 1) codec.Push(motion(5, static_cast<std::uint8_t>(i)));
  countAll(codec);
  now += 1'000'000;  // one second: 24 of 48 frames
  EXPECT_FLOAT_EQ(MsgCodecRate(codec.handle(), 5, 1), 0.5f);
  EXPECT_EQ(MsgCodecReceivedCount(codec.handle(), 5), 0u) << "reset";
}

// With counting mode 0 a sensor's lost frames are counted only until its first rate query.
TEST(KmcpStatistics, CountingModeZeroStopsCountingLossesOnceRatesAreRead) {
  for (std::uint32_t mode : {0u, 1u}) {
    Codec codec(kmcp::kDrivara);
    std::uint64_t now = 5;
    MsgCodecSetClock(codec.handle(), [&now] { return now; });
    MsgCodecSetCountingMode(codec.handle(), mode);
    codec.Push(join({motion(6, 1), motion(6, 3)}));
    countAll(codec);
    EXPECT_EQ(MsgCodecLostCount(codec.handle(), 6), 1u);
    // Passing 0 leaves the counts alone, so the loss already counted stays.
    MsgCodecRate(codec.handle(), 6, 0);
    codec.Push(join({motion(6, 6)}));
    countAll(codec);
    // Going from 3 to 6 skips two frames, which mode 1 adds to the first loss and mode 0 ignores.
    EXPECT_EQ(MsgCodecLostCount(codec.handle(), 6), mode ? 3u : 1u) << "mode " << mode;
    MsgCodecResetStatistics(codec.handle());
    EXPECT_EQ(MsgCodecLostCount(codec.handle(), 6), 0u);
    codec.Push(join({motion(6, 8)}));
    countAll(codec);
    // From 6 to 8 one frame is missing in both modes. Mode 0 therefore counts losses again after a
    // reset, and it kept following the sequence while it was not counting: from 3 the loss would
    // be 4.
    EXPECT_EQ(MsgCodecLostCount(codec.handle(), 6), 1u) << "the last sequence stays after a reset";
  }
}

}  // namespace
