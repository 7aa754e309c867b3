// Splitting the received bytes into checked frames: chunks of any size, noise, broken frames
// and a growing queue.
#include <gtest/gtest.h>

#include "kmcp/crc8.h"
#include "kmcp/frame.h"
#include "message_queue.h"
#include "test_frames.h"

namespace {

using namespace kmcptest;

// A small stream of every kind of frame a device sends.
Bytes mixedStream() {
  Bytes motion(37, 0);
  motion[0] = 0xFD;
  motion[1] = 9;
  motion[2] = 7;
  motion[3] = 5;
  motion[35] = ck::crc8(motion.data(), 35);
  motion[36] = 0xFE;
  return join({shortFrame(2, 1, 0xB0, {1, 3, 1, 0, 0, 0}), motion,
               dataReply(0x75, 0xB0, {1, 2, 3, 4}), shortFrame(3, 1, 0xB0, {1, 3, 1, 1, 7, 2}),
               frame({5, 0, 0xB0, 0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
               frame({11, 2, 0xC0, 0xA0, 0x30, 13, 0, 'a', 0, 0x0D}),
               shortFrame(6, 4, 0xB0, {2, 0x15, 0, 5, 3, 0xC0})});
}

const std::vector<std::uint32_t> kMixedIds = {kmcp::kMsgAck,       kmcp::kMsgMotion, 0x04750000,
                                              kmcp::kMsgResult,    kmcp::kMsgType5,  0x0B300000,
                                              kmcp::kMsgProduction};

// Every message comes out once, by the push that completes it, wherever the stream is cut.
TEST(KmcpSplitter, FramesCutAtEveryPositionAreQueuedOnce) {
  const Bytes stream = mixedStream();
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    Codec codec(kmcp::kTamber);
    codec.Push(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    std::vector<std::uint32_t> ids = codec.DrainIds();
    codec.Push(Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
    const std::vector<std::uint32_t> rest = codec.DrainIds();
    ids.insert(ids.end(), rest.begin(), rest.end());
    EXPECT_EQ(ids, kMixedIds) << "cut at " << cut;
  }
}

TEST(KmcpSplitter, ByteByBytePushQueuesEachFrameWithTheByteThatCompletesIt) {
  const Bytes stream = mixedStream();
  Codec codec(kmcp::kTamber);
  std::vector<std::uint32_t> ids;
  std::size_t framesEnd = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const int queued = codec.Push({stream[i]});
    std::uint32_t id;
    if (queued) {
      ASSERT_TRUE(MsgCodecNextId(codec.handle(), &id));
      ids.push_back(id);
      const Bytes frame = codec.Front();
      framesEnd += frame.size();
      EXPECT_EQ(i + 1, framesEnd) << "a frame was queued before its last byte";
      MsgCodecPop(codec.handle());
    }
    EXPECT_FALSE(MsgCodecNextId(codec.handle(), &id));
  }
  EXPECT_EQ(ids, kMixedIds);
}

// What stands between frames is skipped, and the frame after it is still found.
TEST(KmcpSplitter, SkipsWhatIsNotAnIntactFrame) {
  const Bytes good = shortFrame(2, 9, 0xB0, {1, 2, 0, 0, 0, 0});
  Bytes badCrc = good;
  badCrc[11] ^= 1;
  Bytes noEnd = good;
  noEnd[12] = 0x00;
  Bytes motion0 = frame(Bytes(34, 0));  // type 0 is no frame type
  auto motionFrom = [](std::uint8_t sensor) {
    Bytes b(34, 0);
    b[0] = 9;
    b[2] = sensor;
    return frame(b);
  };
  const struct {
    const char* what;
    Bytes before;
  } cases[] = {
      {"noise", {0x00, 0x13, 0xFE, 0x37, 0x21}},
      {"a start byte and an invalid type", {0xFD, 0x07, 0xFD, 0x0A, 0xFD, 0x10, 0xFD}},
      {"a bad CRC", badCrc},
      {"no end byte", noEnd},
      {"type 0", motion0},
      {"motion of sensor 0", motionFrom(0)},
      {"motion from the hub's address", motionFrom(0xB0)},
      {"motion from the Tamber hub's address", motionFrom(0xC0)},
      {"motion of sensor 255", motionFrom(0xFF)},
  };
  for (const auto& c : cases) {
    Codec codec(kmcp::kDrivara);
    codec.Push(join({c.before, good, c.before}));
    EXPECT_EQ(codec.Front(), good) << c.what;
    MsgCodecPop(codec.handle());
    EXPECT_TRUE(codec.DrainIds().empty()) << c.what;
  }
  Codec codec(kmcp::kDrivara);
  codec.Push(motionFrom(254));
  EXPECT_EQ(codec.DrainIds(), std::vector<std::uint32_t>{kmcp::kMsgMotion});
}

// A data reply whose length byte claims more than has come holds the scan until it completes,
// unless a complete frame behind it shows that it was no frame.
TEST(KmcpSplitter, IncompleteCandidateWaitsForMoreBytes) {
  const Bytes reply = dataReply(0x70, 0xB0, Bytes(40, 3));
  Codec codec(kmcp::kLegacy);
  codec.Push(Bytes(reply.begin(), reply.begin() + 20));
  EXPECT_TRUE(codec.DrainIds().empty());
  codec.Push(Bytes(reply.begin() + 20, reply.end()));
  EXPECT_EQ(codec.DrainIds(), std::vector<std::uint32_t>{0x04700000});

  // A false candidate: a start byte and type 4 whose "length" runs past a real frame.
  const Bytes ack = shortFrame(2, 1, 0xB0, {0, 0, 0, 0, 0, 0});
  codec.Push(join({{0xFD, 0x04, 0, 0, 0, 0, 200, 1, 2}, ack}));
  EXPECT_EQ(codec.DrainIds(), std::vector<std::uint32_t>{kmcp::kMsgAck});
}

TEST(KmcpSplitter, PoppingDiscardsTheNoiseInFrontOfAFrame) {
  const Bytes ack = shortFrame(2, 1, 0xB0, {0, 0, 0, 0, 0, 0});
  kmcp::MessageQueue queue;
  const Bytes stream = join({{1, 2, 3, 4, 5}, ack, {6, 7}, ack, {8, 9, 10}});
  queue.Push(stream.data(), stream.size());
  ASSERT_EQ(queue.MessageCount(), 2u);
  queue.Pop();
  EXPECT_EQ(queue.BytesHeld(), 2 + ack.size() + 3);
  queue.Pop();
  EXPECT_EQ(queue.BytesHeld(), 3u);
}

// A link that sends only noise must not grow the queue without end.
TEST(KmcpSplitter, NoiseAloneIsNotKept) {
  kmcp::MessageQueue queue;
  const Bytes noise(5000, 0x55);
  for (int i = 0; i < 100; ++i) queue.Push(noise.data(), noise.size());
  EXPECT_LT(queue.BytesHeld(), 16u);
  const Bytes ack = shortFrame(2, 1, 0xB0, {0, 0, 0, 0, 0, 0});
  queue.Push(ack.data(), ack.size());
  EXPECT_EQ(queue.MessageCount(), 1u);
}

TEST(KmcpSplitter, TheRingGrowsInStepsAndKeepsTheOrder) {
  kmcp::MessageQueue queue;
  Bytes stream;
  for (int i = 0; i < 257; ++i) {
    const Bytes f = shortFrame(2, static_cast<std::uint8_t>(i), 0xB0, {0, 0, 0, 0, 0, 0});
    stream.insert(stream.end(), f.begin(), f.end());
  }
  // Pop a few first, so that the ring has wrapped when it grows.
  queue.Push(stream.data(), 13 * 10);
  for (int i = 0; i < 5; ++i) queue.Pop();
  queue.Push(stream.data() + 130, stream.size() - 130);
  EXPECT_EQ(queue.MessageCount(), 252u);
  EXPECT_EQ(queue.RingCapacity(), 256u);

  kmcp::MessageQueue full;
  full.Push(stream.data(), stream.size());
  EXPECT_EQ(full.MessageCount(), 257u);
  EXPECT_EQ(full.RingCapacity(), 512u);
  for (int i = 0; i < 257; ++i) {
    const kmcp::MessageRecord* r = full.Front();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(full.FrameOf(*r)[2], static_cast<std::uint8_t>(i));
    full.Pop();
  }
  EXPECT_EQ(full.BytesHeld(), 0u);
}

Bytes compactMotion() {
  Bytes b(25, 0);
  b[0] = 18;
  b[2] = 3;
  return frame(b);
}

// The message id of a frame: type, sub-type, and the source where it tells replies apart.
TEST(KmcpMessageId, NamesEachKindOfFrame) {
  const Bytes firmware21 = dataReply(0x01, 0xB0, Bytes(12, 0));
  const Bytes firmware16 = dataReply(0x01, 0xC0, Bytes(7, 0));
  const struct {
    Bytes frame;
    std::uint32_t id;
  } cases[] = {
      {shortFrame(1, 0, 0xB0, Bytes(6, 0)), 0x01000000},
      {shortFrame(6, 0, 0xB0, {0, 0, 0, 5, 3, 0xC0}), 0x06000000},
      {shortFrame(6, 0, 0xB0, {0, 0, 0, 9, 3, 0xC0}), 0x06090000},
      {dataReply(0x00, 0xB0, Bytes(3, 0)), 0x0400B000},
      {dataReply(0x71, 0xB0, Bytes(3, 0)), 0x0471B000},
      {dataReply(0x71, 0xC0, Bytes(7, 0)), 0x0471C000},
      {firmware21, 0x0401B000},
      {firmware16, 0x04010000},
      {dataReply(0x15, 0xB0, Bytes(9, 0)), 0x04150000},
      {frame({11, 0, 0xC0, 0xA0, 0x30, 11, 0, 0}), 0x0B300000},
      {compactMotion(), 0x12000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kmcp::MessageId(c.frame.data(), c.frame.size()), c.id) << std::hex << c.id;
    Codec codec(kmcp::kTamber);
    codec.Push(c.frame);
    EXPECT_EQ(codec.DrainIds(), std::vector<std::uint32_t>{c.id}) << std::hex << c.id;
  }
}

TEST(KmcpCrc8, MatchesTheLinkParameters) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(kmcp::Crc8(abc, abc + 3), 0x5F);
  EXPECT_EQ(kmcp::Crc8(abc, abc), 0);
}

}  // namespace
