/*
 * Checks the frame format in both directions: encodeFrame puts a marker and a little-endian length
 * before a payload, and AppCommFrameReader cuts payloads back out of a byte stream. Bytes are
 * appended as they might arrive, then next is called until it has no more to give. What is left
 * over stays in the reader for the following read, so each case keeps one reader through all its
 * reads.
 */
#include <QByteArray>
#include <QtEndian>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appcomm/app_comm_frame.h"

namespace {

QByteArray frame(const QByteArray& payload) {
  return appcomm::encodeFrame(payload.constData(), static_cast<unsigned>(payload.size()));
}

// A header announcing a length, without the payload.
QByteArray header(quint32 length) {
  QByteArray bytes("AAAA");
  char size[4];
  qToLittleEndian<quint32>(length, size);
  // The size is passed because the length bytes may be zero and would end a plain string early.
  return bytes + QByteArray(size, 4);
}

// Everything the reader gives after one read: the payloads, "!" for an oversized frame.
std::vector<std::string> drain(AppCommFrameReader& reader) {
  std::vector<std::string> out;
  QByteArray payload;
  // One call gives at most one frame, so a read that holds several needs several calls. An
  // oversized frame ends the loop as well.
  for (;;) {
    const AppCommFrameReader::Next next = reader.next(payload);
    if (next == AppCommFrameReader::Next::kWaiting) return out;
    if (next == AppCommFrameReader::Next::kOversized) {
      out.push_back("!");
      return out;
    }
    out.push_back(payload.toStdString());
  }
}

using Deliveries = std::vector<std::vector<std::string>>;

TEST(AppCommFrame, EncodesMarkerLengthAndPayload) {
  EXPECT_EQ(frame("abc"), QByteArray("AAAA\x03\x00\x00\x00"
                                     "abc",
                                     11));
  EXPECT_EQ(frame(""), QByteArray("AAAA\x00\x00\x00\x00", 8));
  const QByteArray big(300, 'x');
  // 300 is 0x012C, so the low byte 2C comes first and 01 follows.
  EXPECT_EQ(frame(big).mid(4, 4), QByteArray("\x2c\x01\x00\x00", 4));
  // The buffer holds only 300 bytes, so the length has to be refused before the payload is copied.
  EXPECT_TRUE(appcomm::encodeFrame(big.constData(), appcomm::kMaxFramePayload + 1).isEmpty());
}

TEST(AppCommFrame, ReaderCutsFramesOutOfAnyPieces) {
  const QByteArray one = frame("first");
  const QByteArray two = frame("second");
  const struct {
    const char* name;
    std::vector<QByteArray> reads;
    Deliveries delivered;  // after each read
  } cases[] = {
      {"two frames in one read", {one + two}, {{"first", "second"}}},
      {"one frame over three reads", {one.left(3), one.mid(3, 4), one.mid(7)}, {{}, {}, {"first"}}},
      {"marker split across reads", {"xyAA", two.mid(2)}, {{}, {"second"}}},
      {"garbage before the marker goes with the frame",
       {"garbage" + one, two},
       {{"first"}, {"second"}}},
      {"garbage without a marker waits for a frame",
       {"no marker here", "nor here", one},
       {{}, {}, {"first"}}},
      {"a frame of length 0", {frame("") + one}, {{"", "first"}}},
      {"the largest payload is waited for", {header(appcomm::kMaxFramePayload)}, {{}}},
      {"a longer payload is refused at its header",
       {one + header(appcomm::kMaxFramePayload + 1) + two},
       {{"first", "!"}}},
  };
  for (const auto& c : cases) {
    AppCommFrameReader reader;
    Deliveries delivered;
    // In the case of three reads, the 13 bytes are cut after 3 and after 7: first inside the
    // marker, then one byte short of the full header.
    for (const QByteArray& read : c.reads) {
      reader.append(read);
      delivered.push_back(drain(reader));
    }
    EXPECT_EQ(delivered, c.delivered) << c.name;
  }
}

TEST(AppCommFrame, GarbageWithoutAMarkerIsNotHoarded) {
  AppCommFrameReader reader;
  for (int i = 0; i < 1000; ++i) {
    // The two letters at the end could begin a marker, but the next read starts with z and rules
    // that out.
    reader.append(QByteArray(1000, 'z') + "AA");
    EXPECT_TRUE(drain(reader).empty());
  }
  // Three is one byte less than a whole marker.
  EXPECT_LE(reader.buffered(), 3) << "only a possible start of a marker is kept";
  // The frame comes without its first two bytes; the "AA" left in the reader completes its marker.
  reader.append(frame("late").mid(2));
  EXPECT_EQ(drain(reader), std::vector<std::string>{"late"});
}

TEST(AppCommFrame, AnOversizedFrameEmptiesTheReader) {
  AppCommFrameReader reader;
  // The largest 32-bit length would be -1 in a signed type and pass a simple upper limit. The good
  // frame behind it is dropped too.
  reader.append(header(0xFFFFFFFFu) + frame("after"));
  EXPECT_EQ(drain(reader), std::vector<std::string>{"!"});
  EXPECT_EQ(reader.buffered(), 0);
}

}  // namespace
