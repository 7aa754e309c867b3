// The framer scans pushed bytes where they lie and keeps only what a push leaves unfinished: how
// the stream is cut into pushes must not change which packets come out, in which order, with
// which avatar argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "ck/input/crc8.h"
#include "ck/input/device_packet.h"
#include "ck/input/device_stream_framer.h"
#include "support/raw_packets.h"

namespace ck {
namespace {

using testsupport::Bytes;
using testsupport::concat;
using testsupport::packetOfLength;
using testsupport::sensorPacket;

using Delivery = std::pair<int, Bytes>;  // avatar argument, packet bytes

class RecordingReceiver : public IRawBlockParsedHandleDelegate {
 public:
  int OnRawBlockParsed(int avatar, const std::uint8_t* packet, int length) override {
    deliveries.emplace_back(avatar, Bytes(packet, packet + length));
    return 0;
  }
  std::vector<Delivery> deliveries;
};

Bytes variableLengthPacket(int length, std::uint8_t seed) {
  Bytes p = packetOfLength(4, length, seed);
  p[6] = static_cast<std::uint8_t>(length);
  p[static_cast<std::size_t>(length - 2)] = crc8(p.data(), static_cast<std::size_t>(length - 2));
  return p;
}

// Packets of every fixed length, noise, false starts, broken packets and starts that look like
// packets reaching past their neighbours; no type-4 start, whose fate depends on where pushes end.
Bytes mixedStream(int rounds) {
  std::vector<Bytes> parts;
  for (int r = 0; r < rounds; ++r) {
    const auto seed = static_cast<std::uint8_t>(r);
    parts.push_back(sensorPacket(static_cast<std::uint8_t>(1 + r % 20), seed, seed));
    parts.push_back(packetOfLength(5, 17, seed));
    parts.push_back({0x00, 0xFE, 0xFD, 0x07, 0xFD, 0x08, 0x33});
    parts.push_back(packetOfLength(static_cast<std::uint8_t>(1 + r % 3), 13, seed));
    Bytes badCrc = sensorPacket(3, seed, seed);
    badCrc[35] ^= 0x21;
    parts.push_back(badCrc);
    parts.push_back(packetOfLength(6, 13, seed));
    parts.push_back({0xFD, 0x09, 0x01, 0x02});  // a start whose packet would end inside the next
    parts.push_back(sensorPacket(static_cast<std::uint8_t>(2 + r % 7), seed, seed));
    parts.push_back(packetOfLength(50, 37, seed));
    Bytes badEnd = packetOfLength(2, 13, seed);
    badEnd[12] = 0x00;
    parts.push_back(badEnd);
    parts.push_back({0xFD});
    parts.push_back(sensorPacket(static_cast<std::uint8_t>(9 + r % 5), seed, seed));
  }
  return concat(parts);
}

// The borders between the packets of a stream and the bytes around them.
std::vector<std::size_t> packetBorders(const Bytes& stream) {
  std::vector<std::size_t> borders;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] == kPacketStart) borders.push_back(i);
  }
  return borders;
}

std::vector<Delivery> pushInPieces(const Bytes& stream, const std::vector<std::size_t>& cuts,
                                   int avatar = -1) {
  RecordingReceiver receiver;
  DeviceStreamFramer framer;
  framer.SetReceiver(&receiver);
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    framer.Push(avatar, stream.data() + at, static_cast<int>(cut - at));
    at = cut;
  }
  framer.Push(avatar, stream.data() + at, static_cast<int>(stream.size() - at));
  return receiver.deliveries;
}

std::vector<std::size_t> everyChunk(std::size_t size, std::size_t chunk) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = chunk; at < size; at += chunk) cuts.push_back(at);
  return cuts;
}

// The framing rule on a copy of the stream, pass by pass: each pass copies up to 2048 bytes
// behind the kept ones and scans them from the start; the checks above compare against it where
// the cut into pushes matters (type-4 starts near the end of a pass).
class PassModel {
 public:
  explicit PassModel(RecordingReceiver& receiver) : receiver_(receiver) {}

  void Push(int avatar, const std::uint8_t* data, int length) {
    while (length > 0) {
      const int n = std::min(length, 2048 - fill_);
      std::memcpy(buffer_ + fill_, data, static_cast<std::size_t>(n));
      const int end = fill_ + n;
      fill_ = 0;
      Scan(avatar, end);
      data += n;
      length -= n;
    }
  }

 private:
  static int lengthAt(const std::uint8_t* at, int available) {
    if (at[1] != 4) return packetLengthOfType(at[1]);
    if (available < 7 || at[6] > 64 || at[6] < 3) return 0;
    return at[6];
  }

  void Scan(int avatar, int end) {
    for (int p = 0; p < end; ++p) {
      if (buffer_[p] != kPacketStart) continue;
      if (p == end - 1) return Keep(p, end);
      const int length = lengthAt(buffer_ + p, end - p);
      if (length == 0) continue;
      if (end - p < length) return Keep(p, end);
      const std::uint8_t* packet = buffer_ + p;
      if (packet[length - 1] != kPacketEnd ||
          crc8(packet, static_cast<std::size_t>(length - 2)) != packet[length - 2]) {
        continue;
      }
      receiver_.OnRawBlockParsed(avatar, packet, length);
      p += length - 1;
    }
  }

  void Keep(int from, int end) {
    fill_ = end - from;
    std::memmove(buffer_, buffer_ + from, static_cast<std::size_t>(fill_));
  }

  RecordingReceiver& receiver_;
  std::uint8_t buffer_[2048] = {};
  int fill_ = 0;
};

std::vector<Delivery> modelInPieces(const Bytes& stream, const std::vector<std::size_t>& cuts) {
  RecordingReceiver receiver;
  PassModel model(receiver);
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    model.Push(-1, stream.data() + at, static_cast<int>(cut - at));
    at = cut;
  }
  model.Push(-1, stream.data() + at, static_cast<int>(stream.size() - at));
  return receiver.deliveries;
}

TEST(FramerChunking, EveryChunkSizeDeliversWhatOnePushDelivers) {
  const Bytes stream = mixedStream(30);
  ASSERT_GT(stream.size(), 3 * 2048u);  // one push runs several passes
  const std::vector<Delivery> whole = pushInPieces(stream, {}, 2);
  ASSERT_EQ(whole.size(), 30u * 7);  // three sensor packets and types 5, 1..3, 6 and 50 a round
  for (std::size_t chunk = 1; chunk <= 300; ++chunk) {
    ASSERT_EQ(pushInPieces(stream, everyChunk(stream.size(), chunk), 2), whole)
        << "chunks of " << chunk;
  }
  for (std::size_t chunk : {511u, 512u, 1000u, 2047u, 2048u, 2049u, 4096u}) {
    ASSERT_EQ(pushInPieces(stream, everyChunk(stream.size(), chunk), 2), whole)
        << "chunks of " << chunk;
  }
}

TEST(FramerChunking, OneCutNearAnyPacketBorderDeliversWhatOnePushDelivers) {
  const Bytes stream = mixedStream(4);
  const std::vector<Delivery> whole = pushInPieces(stream, {});
  for (std::size_t border : packetBorders(stream)) {
    for (int offset = -40; offset <= 40; ++offset) {
      const auto cut = static_cast<std::ptrdiff_t>(border) + offset;
      if (cut <= 0 || cut >= static_cast<std::ptrdiff_t>(stream.size())) continue;
      ASSERT_EQ(pushInPieces(stream, {static_cast<std::size_t>(cut)}), whole) << "cut at " << cut;
    }
  }
}

TEST(FramerChunking, TwoCutsAroundEachPacketDeliverWhatOnePushDelivers) {
  // The second push may end inside the packet kept from the first.
  const Bytes stream = mixedStream(1);
  const std::vector<Delivery> whole = pushInPieces(stream, {});
  for (std::size_t border : packetBorders(stream)) {
    for (std::size_t first = border; first < border + 40 && first < stream.size(); ++first) {
      for (std::size_t second = first + 1; second < first + 70 && second < stream.size();
           ++second) {
        ASSERT_EQ(pushInPieces(stream, {first, second}), whole)
            << "cuts at " << first << " and " << second;
      }
    }
  }
}

// Packets of random kinds, variable-length ones among them, with random gaps of zeros.
Bytes randomStream(std::mt19937& random, std::size_t size) {
  std::vector<Bytes> parts;
  std::size_t total = 0;
  std::uniform_int_distribution<int> kind(0, 5), gap(0, 9), length(7, 64), seed(0, 255);
  while (total < size) {
    const auto s = static_cast<std::uint8_t>(seed(random));
    switch (kind(random)) {
      case 0:
      case 1:
        parts.push_back(variableLengthPacket(length(random), s));
        break;
      case 2:
        parts.push_back(sensorPacket(static_cast<std::uint8_t>(1 + s % 200), s, s));
        break;
      case 3:
        parts.push_back({0xFD, 0x04, 0x00});
        break;
      case 4:
        parts.push_back(packetOfLength(5, 17, s));
        break;
      default:
        parts.push_back(packetOfLength(1, 13, s));
        break;
    }
    parts.push_back(Bytes(static_cast<std::size_t>(gap(random)), 0x00));
    total += parts[parts.size() - 2].size() + parts.back().size();
  }
  return concat(parts);
}

TEST(FramerChunking, TypeFourStartsNearTheEndOfAPassFollowTheRule) {
  // A variable-length start whose length byte lies beyond the end of its pass (the end of a push,
  // or 2048 bytes after the first byte the pass scans) is dropped: how the stream is cut matters
  // here, so each cut is compared with the rule applied pass by pass to a copy.
  std::mt19937 random(1103);
  for (int round = 0; round < 300; ++round) {
    const Bytes stream = randomStream(random, 7000);
    std::vector<std::size_t> cuts;
    if (round % 3 != 0) {
      std::uniform_int_distribution<std::size_t> step(1, round % 3 == 1 ? 80 : 3000);
      for (std::size_t at = step(random); at < stream.size(); at += step(random)) {
        cuts.push_back(at);
      }
    }
    ASSERT_EQ(pushInPieces(stream, cuts), modelInPieces(stream, cuts)) << "round " << round;
  }
  const Bytes stream = randomStream(random, 3000);
  for (std::size_t chunk = 1; chunk <= 300; ++chunk) {
    const std::vector<std::size_t> cuts = everyChunk(stream.size(), chunk);
    ASSERT_EQ(pushInPieces(stream, cuts), modelInPieces(stream, cuts)) << "chunks of " << chunk;
  }
}

TEST(FramerChunking, PassesAreCountedFromTheFirstKeptByte) {
  // 10 bytes of a sensor packet are kept; the next push completes it and holds a variable-length
  // packet whose start lies 2045 bytes after the kept bytes' first: its length byte is past the
  // pass, so it is dropped, and the packet after it is delivered.
  const Bytes sensor = sensorPacket(4);
  const Bytes variable = variableLengthPacket(20, 1);
  const Bytes after = sensorPacket(5);
  const Bytes filler(2045 - sensor.size(), 0x00);
  const Bytes stream = concat({sensor, filler, variable, after});
  for (std::size_t kept : {0u, 1u, 10u, 36u}) {
    const std::vector<Delivery> got = pushInPieces(stream, {kept});
    ASSERT_EQ(got.size(), 2u) << kept << " bytes kept";
    EXPECT_EQ(got[0].second, sensor);
    EXPECT_EQ(got[1].second, after);
  }
  // Seven bytes earlier, its length byte lies within the pass: it waits for the next pass and is
  // delivered.
  const Bytes earlier = concat({sensor, Bytes(filler.begin() + 7, filler.end()), variable, after});
  for (std::size_t kept : {0u, 10u}) {
    const std::vector<Delivery> got = pushInPieces(earlier, {kept});
    ASSERT_EQ(got.size(), 3u) << kept << " bytes kept";
    EXPECT_EQ(got[1].second, variable);
  }
}

}  // namespace
}  // namespace ck
