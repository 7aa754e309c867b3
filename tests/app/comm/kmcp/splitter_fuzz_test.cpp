// The splitter under a hostile line: a million numbered frames among noise and false long-frame
// starts, cut into chunks of every size and read with several patterns (everything popped before
// the next push, one or two messages a push). Every frame comes out once, in order, and every
// message is an intact frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kmcp/crc8.h"
#include "kmcp/frame.h"
#include "message_queue.h"
#include "test_frames.h"

namespace {

using kmcptest::Bytes;

// Noise and payload bytes never hold a start or an end byte, and no frame's CRC is one: the only
// 0xFD in the stream start frames or false starts, and a false start can never end on a 0xFE, so
// no message can come out that the test did not put in as a frame.
bool isMark(std::uint8_t b) { return b == 0xFD || b == 0xFE; }

struct Stream {
  Bytes bytes;
  std::size_t frames = 0;
};

class StreamMaker {
 public:
  explicit StreamMaker(std::uint32_t seed) : random_(seed) {}

  Stream Make(std::size_t frames) {
    Stream stream;
    std::vector<std::size_t> falseStarts;
    for (std::size_t i = 0; i < frames; ++i) {
      switch (Below(8)) {
        case 0:
          Noise(stream.bytes, 1 + Below(12));
          break;
        case 1:
          falseStarts.push_back(stream.bytes.size());
          FalseStart(stream.bytes);
          break;
        default:
          break;
      }
      Frame(stream.bytes, static_cast<std::uint32_t>(i));
    }
    // A false start whose claimed length ends on an end byte would be checked as a frame: its
    // length grows until it does not (the CRC would almost always fail it anyway).
    for (std::size_t at : falseStarts) {
      while (EndsOnMark(stream.bytes, at)) ++stream.bytes[at + 6];
    }
    stream.frames = frames;
    return stream;
  }

  std::uint32_t Below(std::uint32_t n) { return random_() % n; }

 private:
  std::uint8_t Byte() {
    std::uint8_t b;
    do b = static_cast<std::uint8_t>(random_());
    while (isMark(b));
    return b;
  }
  void Noise(Bytes& out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(Byte());
  }
  // 0xFD, type 4 and a length byte claiming far more than the frames behind it before it is
  // complete: what a noisy serial line makes of a stray start byte.
  void FalseStart(Bytes& out) {
    const std::uint8_t length = static_cast<std::uint8_t>(120 + Below(120));
    out.insert(out.end(), {0xFD, 0x04, Byte(), 0xB0, 0xA0, Byte(), length, Byte(), Byte()});
  }
  static bool EndsOnMark(const Bytes& bytes, std::size_t at) {
    const std::size_t last = at + bytes[at + 6] - 1;
    return isMark(bytes[at + 6]) || (last < bytes.size() && bytes[last] == 0xFE);
  }
  // A frame whose bytes 7 to 9 carry its number in 7-bit groups; type 2 (13 bytes), 9 (a motion
  // frame) or 4 (a data reply of 13 to 90 bytes).
  void Frame(Bytes& out, std::uint32_t number) {
    Bytes f;
    const std::uint32_t kind = Below(4);
    const std::uint8_t type = kind == 0 ? 9 : kind == 1 ? 4 : 2;
    const std::size_t length = type == 9 ? 37 : type == 4 ? 13 + Below(78) : 13;
    f = {0xFD, type,   Byte(), static_cast<std::uint8_t>(type == 9 ? 1 + Below(100) : 0xB0),
         0xA0, Byte(), Byte()};
    for (int i = 0; i < 3; ++i) f.push_back(static_cast<std::uint8_t>((number >> (7 * i)) & 0x7F));
    while (f.size() < length - 2) f.push_back(Byte());
    if (type == 4) f[6] = static_cast<std::uint8_t>(length);
    f.push_back(0);
    f.push_back(0xFE);
    // The last payload byte is a salt that keeps the CRC off the marks.
    do {
      f[length - 3] = Byte();
      f[length - 2] = kmcp::Crc8(f.data(), f.data() + length - 2);
    } while (isMark(f[length - 2]));
    out.insert(out.end(), f.begin(), f.end());
  }

  std::mt19937 random_;
};

std::uint32_t numberOf(const std::uint8_t* frame) {
  std::uint32_t number = 0;
  for (int i = 0; i < 3; ++i) number |= static_cast<std::uint32_t>(frame[7 + i]) << (7 * i);
  return number;
}

bool intact(const std::uint8_t* frame, std::size_t length) {
  return length >= 8 && frame[0] == kmcp::kStartByte &&
         kmcp::IsReceivedFrameType(frame[kmcp::kTypeOffset]) &&
         kmcp::ReceivedFrameLength(frame) == length && frame[length - 1] == kmcp::kEndByte &&
         kmcp::Crc8(frame, frame + length - 2) == frame[length - 2];
}

// How many messages the reader takes after each push: all of them, or one or two.
enum class Reading { kAll, kOne, kTwo };

struct Outcome {
  std::size_t messages = 0;
  std::size_t broken = 0;     // not intact
  std::size_t misplaced = 0;  // not the next frame of the stream
};

Outcome readThrough(const Stream& stream, Reading reading, StreamMaker& cuts) {
  kmcp::MessageQueue queue;
  Outcome outcome;
  std::uint32_t expected = 0;
  const auto take = [&](std::size_t most) {
    for (std::size_t n = 0; n < most && queue.MessageCount() > 0; ++n) {
      const kmcp::MessageRecord* record = queue.Front();
      const std::uint8_t* frame = queue.FrameOf(*record);
      ++outcome.messages;
      if (!intact(frame, record->length)) {
        ++outcome.broken;
      } else if (numberOf(frame) != expected) {
        ++outcome.misplaced;
      } else {
        ++expected;
      }
      queue.Pop();
    }
  };
  const std::size_t most = reading == Reading::kAll ? SIZE_MAX : reading == Reading::kOne ? 1 : 2;
  for (std::size_t at = 0; at < stream.bytes.size();) {
    // Mostly small chunks, now and then a large one: several frames queued by one push.
    const std::size_t chunk = cuts.Below(10) == 0 ? 1 + cuts.Below(200) : 1 + cuts.Below(16);
    const std::size_t n = std::min(chunk, stream.bytes.size() - at);
    queue.Push(stream.bytes.data() + at, n);
    at += n;
    take(most);
  }
  take(SIZE_MAX);
  return outcome;
}

// The shortest road to the fault: a false start, three frames and most of a fourth in one push,
// the rest of the fourth in the next, without popping in between.
TEST(KmcpSplitterFuzz, AFalseStartInFrontOfWholeFramesQueuesEachOnce) {
  const Bytes ack = kmcptest::shortFrame(2, 1, 0xB0, {0, 0, 0, 0, 0, 0});
  const Bytes first = kmcptest::join({{0xFD, 0x04, 0x00, 0xB0, 0xA0, 0x00, 0xC8, 0x00, 0x00},
                                      ack,
                                      ack,
                                      ack,
                                      Bytes(ack.begin(), ack.begin() + 10)});
  kmcp::MessageQueue queue;
  queue.Push(first.data(), first.size());
  EXPECT_EQ(queue.MessageCount(), 3u);
  queue.Push(ack.data() + 10, 3);
  ASSERT_EQ(queue.MessageCount(), 4u);
  for (int i = 0; i < 4; ++i) {
    const kmcp::MessageRecord* record = queue.Front();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Bytes(queue.FrameOf(*record), queue.FrameOf(*record) + record->length), ack);
    queue.Pop();
  }
  EXPECT_EQ(queue.MessageCount(), 0u);
}

TEST(KmcpSplitterFuzz, AMillionFramesComeOutOnceWhateverTheReadPattern) {
  StreamMaker maker(20240611);
  const Stream stream = maker.Make(1000000);
  const struct {
    const char* name;
    Reading reading;
  } patterns[] = {{"all", Reading::kAll}, {"one", Reading::kOne}, {"two", Reading::kTwo}};
  for (const auto& pattern : patterns) {
    SCOPED_TRACE(pattern.name);
    StreamMaker cuts(7);
    const Outcome outcome = readThrough(stream, pattern.reading, cuts);
    EXPECT_EQ(outcome.broken, 0u);
    EXPECT_EQ(outcome.misplaced, 0u);
    EXPECT_EQ(outcome.messages, stream.frames);
  }
}

}  // namespace
