// The requests Cardwright sends and the replies it takes from its host.
#include <QByteArray>
#include <QString>

#include <array>
#include <limits>

#include <gtest/gtest.h>

#include "cardwright/sdcard_messages.h"

namespace {

using cardwright::parseReply;
using cardwright::Reply;

// Checks the byte form of the messages exchanged with the host, without a socket. Requests are
// compared with fixed bytes, while replies are built by the library's own builders and given to
// parseReply(). A reply is a header with a type and a MsgSize, followed by a body of that size.
// Good replies must give back their content, and broken ones must be refused without touching the
// output.
const std::array<double, 12> kSizes = {55.84, 25.0, 26.0, 15.94, 7.69, 18.5,
                                       41.87, 9.47, 17.5, 32.0,  26.5, 41.87};

TEST(SdMessages, RequestsAreTheHeaderAlone) {
  // The request's number is written even when it is 0, so each request has two bytes. The explicit
  // length keeps that zero byte in the expected value.
  EXPECT_EQ(cardwright::requestBytes(cardwright::Request::kSearchFileDir),
            QByteArray("\x08\x00", 2));
  EXPECT_EQ(cardwright::requestBytes(cardwright::Request::kBodyDimension),
            QByteArray("\x08\x01", 2));
  EXPECT_EQ(cardwright::requestBytes(cardwright::Request::kSaveFileDir), QByteArray("\x08\x02", 2));
}

TEST(SdMessages, RepliesOfEveryLengthArrive) {
  // 12 + 288 = 300 characters.
  const QString path300 = "/media/card/" + QString(288, 'p');
  // The two titles sit on either side of the limit for a one-byte MsgSize. Twelve doubles of 9
  // bytes, tag included, make 108. A 17-byte title adds 19 with its tag and length, which gives
  // 127, and one more character gives 128.
  const struct {
    const char* what;
    QByteArray data;
    Reply::Kind kind;
    QString text;
    int headerLength;
  } cases[] = {
      {"a short search folder", cardwright::searchDirReply("/media/SD"), Reply::Kind::kSearchDir,
       "/media/SD", 4},
      {"a 300-byte path", cardwright::saveDirReply(path300), Reply::Kind::kSaveDir, path300, 5},
      {"a UTF-8 path", cardwright::searchDirReply(QString::fromUtf8("/media/k\xc3\xa4rtchen")),
       Reply::Kind::kSearchDir, QString::fromUtf8("/media/k\xc3\xa4rtchen"), 4},
      {"a 17-byte title", cardwright::bodyDimensionReply(QString(17, 't'), kSizes),
       Reply::Kind::kBodyDimension, QString(17, 't'), 4},
      {"an 18-byte title", cardwright::bodyDimensionReply(QString(18, 't'), kSizes),
       Reply::Kind::kBodyDimension, QString(18, 't'), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // MsgSize past 127 takes a second byte: the header is then 5 bytes long.
    EXPECT_EQ((static_cast<unsigned char>(c.data[3]) & 0x80) != 0, c.headerLength == 5);
    // Bytes after the body must not matter: the parser goes by MsgSize, not by the length of the
    // buffer.
    for (const QByteArray& data : {c.data, c.data + QByteArray("extra bytes")}) {
      Reply reply;
      ASSERT_TRUE(parseReply(data.constData(), data.size(), reply));
      EXPECT_EQ(reply.kind, c.kind);
      EXPECT_EQ(c.kind == Reply::Kind::kBodyDimension ? reply.title : reply.folder, c.text);
      if (c.kind == Reply::Kind::kBodyDimension) {
        EXPECT_EQ(reply.centimetres, kSizes);
      }
    }
  }
}

// Takes the array by value, so the caller's good reply stays as it was for the next case.
QByteArray withByte(QByteArray data, int at, char value) {
  data[at] = value;
  return data;
}

TEST(SdMessages, BrokenRepliesAreDropped) {
  const QByteArray good = cardwright::searchDirReply("/media/SD");
  std::array<double, 12> zero = kSizes, infinite = kSizes, negative = kSizes;
  // One bad value each, at the fourth, first and last place, so a check of just one end of the
  // list would not pass.
  zero[3] = 0;
  infinite[0] = std::numeric_limits<double>::infinity();
  negative[11] = -1;
  // The cut and altered cases start from a good reply whose header is 4 bytes long: byte 1 is the
  // type and byte 4 the first of the body. In the negative case, ff ff ff ff 0f is the five-byte
  // varint for 32 set bits, which reads as -1 in a signed 32-bit number.
  const struct {
    const char* what;
    QByteArray data;
  } cases[] = {
      {"empty", QByteArray()},
      {"shorter than its header", good.left(3)},
      {"shorter than its body", good.left(good.size() - 1)},
      {"MsgSize 0: the body lacks its field", QByteArray("\x08\x00\x10\x00", 4)},
      {"a negative MsgSize", QByteArray("\x08\x00\x10\xff\xff\xff\xff\x0f", 8) + good.mid(4)},
      {"an unknown type", withByte(good, 1, 7)},
      {"a header that is no header", QByteArray("\x0a\x03\x41\x42\x43", 5)},
      {"a garbled body", withByte(good, 4, '\x0b')},
      {"a size of 0 cm", cardwright::bodyDimensionReply("zero", zero)},
      {"an infinite size", cardwright::bodyDimensionReply("inf", infinite)},
      {"a negative size", cardwright::bodyDimensionReply("neg", negative)},
  };
  for (const auto& c : cases) {
    Reply reply;
    // A marker that shows whether a refused reply has written to the output.
    reply.folder = "untouched";
    EXPECT_FALSE(parseReply(c.data.constData(), c.data.size(), reply)) << c.what;
    EXPECT_EQ(reply.folder, "untouched") << c.what;
  }
}

}  // namespace
