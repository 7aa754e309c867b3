/*
 * Feeds hand-built byte streams to the framer and checks which packets come out, in which order
 * and with which bytes. Push passes a byte vector on, and the framer reports a completed packet to
 * the recording receiver before the push returns. Bytes of an unfinished packet carry over to the
 * next push, so the split-packet tests depend on the order of their pushes. Every test gets a new
 * framer and an empty receiver.
 */
#include "ck/input/device_stream_framer.h"

#include <gtest/gtest.h>

#include "ck/input/crc8.h"
#include "support/raw_packets.h"

namespace ck {
namespace {

using testsupport::Bytes;
using testsupport::concat;
using testsupport::packetOfLength;
using testsupport::sensorPacket;

// Copies the bytes during the call, so the checks do not depend on how long the framer keeps them
// in place. Entry i of both vectors belongs to the same call.
class RecordingReceiver : public IRawBlockParsedHandleDelegate {
 public:
  int OnRawBlockParsed(int avatar, const std::uint8_t* packet, int length) override {
    packets.emplace_back(packet, packet + length);
    avatars.push_back(avatar);
    return 0;
  }
  std::vector<Bytes> packets;
  std::vector<int> avatars;
};

class FramerTest : public ::testing::Test {
 protected:
  FramerTest() { framer.SetReceiver(&receiver); }
  void Push(const Bytes& bytes, int avatar = -1) {
    framer.Push(avatar, bytes.data(), static_cast<int>(bytes.size()));
  }
  // Declared before the framer, which holds its address, so it is destroyed after it.
  RecordingReceiver receiver;
  DeviceStreamFramer framer;
};

TEST_F(FramerTest, PacketSplitOverTwoPushesIsDeliveredOnceOnTheSecond) {
  const Bytes packet = sensorPacket(5);
  Push(Bytes(packet.begin(), packet.begin() + 10));
  EXPECT_TRUE(receiver.packets.empty());
  Push(Bytes(packet.begin() + 10, packet.end()));
  ASSERT_EQ(receiver.packets.size(), 1u);
  EXPECT_EQ(receiver.packets[0], packet);
}

TEST_F(FramerTest, LongPushDeliversPacketsAcrossPassBorders) {
  std::vector<Bytes> parts;
  for (int i = 0; i < 135; ++i) {
    parts.push_back(
        sensorPacket(static_cast<std::uint8_t>(1 + i), 0, static_cast<std::uint8_t>(i)));
  }
  const Bytes stream = concat(parts);
  // 135 packets of 37 bytes give 4995.
  ASSERT_EQ(stream.size(), 4995u);
  Push(stream, 3);
  ASSERT_EQ(receiver.packets.size(), 135u);
  for (int i = 0; i < 135; ++i) {
    EXPECT_EQ(receiver.packets[i], parts[i]) << "packet " << i;
    EXPECT_EQ(receiver.avatars[i], 3);
  }
}

TEST_F(FramerTest, ByteByBytePushesDeliverEveryPacket) {
  const Bytes stream = concat({sensorPacket(1), sensorPacket(2), packetOfLength(5, 17)});
  for (std::uint8_t byte : stream) Push(Bytes{byte});
  ASSERT_EQ(receiver.packets.size(), 3u);
  EXPECT_EQ(receiver.packets[2].size(), 17u);
}

TEST_F(FramerTest, BadEndByteCostsOneByteAndARealPacketInsideIsFound) {
  const Bytes real = sensorPacket(7);
  // Had the framer skipped the whole failed candidate, it would have lost the start of `real` at
  // offset 4.
  Bytes fake = {0xFD, 0x09, 0x01, 0x02};
  fake.insert(fake.end(), real.begin(), real.end());  // the fake candidate ends inside `real`
  Push(fake);
  ASSERT_EQ(receiver.packets.size(), 1u);
  EXPECT_EQ(receiver.packets[0], real);
}

TEST_F(FramerTest, WrongCrcIsDroppedAndTheNextPacketDelivered) {
  Bytes bad = sensorPacket(4);
  // Byte 35 of 37 holds the checksum; the end byte at 36 stays right, so the checksum alone
  // rejects the packet.
  bad[35] ^= 0x5A;
  const Bytes good = sensorPacket(6);
  Push(concat({bad, good}));
  ASSERT_EQ(receiver.packets.size(), 1u);
  EXPECT_EQ(receiver.packets[0], good);
}

TEST_F(FramerTest, NoiseBetweenPacketsIsSkipped) {
  // The last 0xFD stands directly before a real packet, whose first byte must still count as a
  // start.
  const Bytes noise = {0x00, 0xFE, 0xFD, 0x07, 0xFD, 0x08, 0x33, 0xFD};
  Push(concat({noise, sensorPacket(1), noise, sensorPacket(2), Bytes{0x12, 0x34}}));
  ASSERT_EQ(receiver.packets.size(), 2u);
}

TEST_F(FramerTest, TypesSevenAndEightNeverStartAPacket) {
  Bytes p7 = packetOfLength(7, 13);
  Bytes p8 = packetOfLength(8, 13);
  Push(concat({p7, p8}));
  EXPECT_TRUE(receiver.packets.empty());
}

TEST_F(FramerTest, TrailingStartByteCompletesWithTheNextPush) {
  const Bytes packet = sensorPacket(9);
  Push(Bytes{0x01, 0x02, packet[0]});
  EXPECT_TRUE(receiver.packets.empty());
  Push(Bytes(packet.begin() + 1, packet.end()));
  ASSERT_EQ(receiver.packets.size(), 1u);
  EXPECT_EQ(receiver.packets[0], packet);
}

TEST_F(FramerTest, VariableLengthPacketTakesItsLengthFromByteSix) {
  Bytes p = packetOfLength(4, 20);
  p[6] = 20;
  // The checksum covers bytes 0 to 17, so changing byte 6 requires a new one.
  p[18] = crc8(p.data(), 18);
  Push(p);
  ASSERT_EQ(receiver.packets.size(), 1u);
  EXPECT_EQ(receiver.packets[0].size(), 20u);
}

TEST_F(FramerTest, VariableLengthStartWithoutItsLengthByteIsDropped) {
  Bytes p = packetOfLength(4, 20);
  p[6] = 20;
  p[18] = crc8(p.data(), 18);
  // Bytes 0 to 4 arrive first, without the length at index 6.
  Push(Bytes(p.begin(), p.begin() + 5));
  Push(Bytes(p.begin() + 5, p.end()));
  EXPECT_TRUE(receiver.packets.empty());
}

TEST_F(FramerTest, EmptyAndNegativePushesDoNothing) {
  const Bytes packet = sensorPacket(1);
  framer.Push(-1, packet.data(), 0);
  framer.Push(-1, packet.data(), -5);
  EXPECT_TRUE(receiver.packets.empty());
}

}  // namespace
}  // namespace ck
