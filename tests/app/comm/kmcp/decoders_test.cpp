// The family decoders: record sizes, the records the protocols read, and frames that lie about
// their length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kmcp/frame.h"
#include "kmcp/records.h"
#include "msg_parser.h"
#include "test_frames.h"

namespace {

using namespace kmcptest;

template <class T>
T as(const Bytes& record, std::size_t at = 0) {
  // Copied out rather than cast, because a record inside a byte vector need not be aligned for T.
  // The offset reaches later entries of a list.
  T value;
  EXPECT_GE(record.size(), at + sizeof(T));
  std::memcpy(&value, record.data() + at, sizeof(T));
  return value;
}

Bytes motionFrame() {
  // The filler is non-zero, so bytes 0 and 2 are the only ones that differ from 0x5A.
  Bytes b(34, 0x5A);
  b[0] = 9;
  b[2] = 4;
  return frame(b);
}

// A frame and the id to decode it under. The family picks the decoder, so one id, such as
// 0x0471B000, can stand for different records in different families.
struct DecodeCase {
  std::uint32_t family;
  std::uint32_t id;
  Bytes frame;
};

// Each entry goes through the size and buffer checks of the test below, so a record added here
// gets them without further code.
std::vector<DecodeCase> recordCases() {
  return {
      {kmcp::kLegacy, kmcp::kMsgAck, shortFrame(2, 3, 0xB0, {1, 2, 3, 4, 5, 6})},
      {kmcp::kLegacy, 0x0400B000, dataReply(0, 0xB0, {1, 2, 3})},
      {kmcp::kLegacy, 0x04700000, dataReply(0x70, 0xB0, {1, 2, 17})},
      {kmcp::kLegacy, 0x0471B000, dataReply(0x71, 0xB0, {1, 0x21, 0x43, 2, 0x65, 0x87})},
      {kmcp::kLegacy, 0x04720000, dataReply(0x72, 0xB0, {1, 0, 0xE0})},
      {kmcp::kL2Wireless, 0x04150000, dataReply(0x15, 0xC0, {1, 0, 0, 0, 'H', 'K', 'C', 0, 0})},
      {kmcp::kTamber, 0x04010000, dataReply(0x01, 0xC0, {0x21, 0x43, 5, 0x10, 0x20, 1})},
      {kmcp::kTamber, 0x04300000, dataReply(0x30, 0xC0, {'a', 0, 0x0D, 1, 0x0D, 2, 0x0D, 3, 0})},
      {kmcp::kTamber, 0x04180000, dataReply(0x18, 0xC0, {'n', 0, 'p', 'w', 0})},
      {kmcp::kTamber, 0x0471C000, dataReply(0x71, 0xC0, {4, 1, 2, 3, 4, 5, 6})},
      {kmcp::kTamber, 0x047C0000, dataReply(0x7C, 0xC0, {4, 1, 2, 3, 4, 'B', 'A', 48, 0, 0, 0})},
      {kmcp::kDrivara, 0x0401B000, dataReply(0x01, 0xB0, Bytes(12, 0x35))},
      {kmcp::kDrivara, 0x0471B000, dataReply(0x71, 0xB0, Bytes(26, 0x12))},
      {kmcp::kDrivara, 0x047A0000, dataReply(0x7A, 0xB0, {1, 2, 3})},
      {kmcp::kDrivara, kmcp::kMsgDecodedMotion, motionFrame()},
      {kmcp::kL2Wired, kmcp::kMsgDecodedMotion, motionFrame()},
      {kmcp::kL2Wired, 0x04950000, dataReply(0x95, 0xB0, Bytes(20, 0x12))},
  };
}

// The size a null output reports is the size a call with that capacity writes, and one byte less
// gets nothing.
TEST(KmcpDecoders, SizeQueryMatchesTheRecordWritten) {
  for (const DecodeCase& c : recordCases()) {
    Codec codec(c.family);
    codec.Push(c.frame);
    // The last argument is 0, so the frame stays queued and the calls below decode the same one.
    const std::uint32_t size = MsgCodecDecode(codec.handle(), c.id, nullptr, 0, 0);
    ASSERT_GT(size, 0u) << std::hex << c.id;
    // Eight extra bytes behind the record show any write past its end, and the 0xEE fill shows any
    // write at all.
    Bytes record(size + 8, 0xEE);
    EXPECT_EQ(MsgCodecDecode(codec.handle(), c.id, record.data(), size - 1, 0), 0u)
        << std::hex << c.id;
    // A refusal has to come before the first byte is written, not halfway through the record.
    EXPECT_EQ(record, Bytes(size + 8, 0xEE)) << "a short buffer was written";
    // The exact size is enough, and the final 1 takes the frame off the queue.
    EXPECT_EQ(MsgCodecDecode(codec.handle(), c.id, record.data(), size, 1), size)
        << std::hex << c.id;
    EXPECT_EQ(Bytes(record.end() - 8, record.end()), Bytes(8, 0xEE)) << std::hex << c.id;
    std::uint32_t id;
    // Only one frame was pushed, so an id still waiting here would mean that the decode did not
    // remove it.
    EXPECT_FALSE(MsgCodecNextId(codec.handle(), &id)) << "pop";
  }
}

TEST(KmcpDecoders, HubIdentityReadsLettersBackwardsAndTheSerial) {
  // The serial is 2A 00 00 00 at bytes 7 to 10, low byte first, which is 42. The letters follow as
  // 31 30 48 43 4B, that is 10HCK, and read backwards give KCH01. The source is the B0 at byte 3.
  const Bytes reply = hexBytes("FD 04 00 B0 A0 15 12 2A 00 00 00 31 30 48 43 4B BC FE");
  Codec drivara(kmcp::kDrivara);
  drivara.Push(reply);
  const auto identity = as<kmcp::drivara::HubIdentity>(drivara.Decode(0x04150000));
  EXPECT_EQ(std::string(identity.letters, 5), "KCH01");
  EXPECT_EQ(value(identity.serial), 42u);
  EXPECT_EQ(value(identity.source), 0xB0);

  Codec probe(kmcp::kTamber);  // the serial probe reads it with the Tamber decoder
  probe.Push(reply);
  const auto t = as<kmcp::tamber::HubIdentity>(probe.Decode(0x04150000));
  // The Tamber record is read for three letters only, so the same reply gives KCH without the
  // digits.
  EXPECT_EQ(std::string(t.letters, 3), "KCH");
  EXPECT_EQ(value(t.serial), 42u);
}

TEST(KmcpDecoders, ListsOfSensorIds) {
  Codec legacy(kmcp::kLegacy);
  // A reply without ids still gives a record, a header whose count is 0, rather than no record.
  legacy.Push(dataReply(0x70, 0xB0, {}));
  EXPECT_EQ(value(as<kmcp::ListHeader>(legacy.Decode(0x04700000)).count), 0u);

  Codec drivara(kmcp::kDrivara);
  drivara.Push(dataReply(0x7A, 0xB0, {1, 2, 18}));
  const Bytes list = drivara.Decode(0x047A0000);
  EXPECT_EQ(value(as<kmcp::ListHeader>(list).count), 3u);
  // The ids follow the header from offset 8, one byte each and in the order of the reply.
  EXPECT_EQ(Bytes(list.begin() + 8, list.end()), Bytes({1, 2, 18}));
}

TEST(KmcpDecoders, FirmwareVersionsOfTheFamilies) {
  Codec drivara(kmcp::kDrivara);
  drivara.Push(
      dataReply(0x01, 0xB0, {0x21, 0x43, 0x05, 9, 8, 7, 0x10, 0x20, 0x30, 0xA1, 0xB2, 0x0C}));
  const auto hub = as<kmcp::drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION>(drivara.Decode(0x0401B000));
  // The parts are half-bytes put in a new order. Bytes 16 to 18 are A1 B2 0C: B is the high half
  // of B2, A and 1 are the halves of A1, 0C is taken whole, and 2 is the low half of B2.
  const std::uint8_t first[5] = {0xB, 0xA, 0x1, 0x0C, 0x2};  // from bytes 16-18
  const std::uint8_t third[5] = {0x4, 0x2, 0x1, 0x05, 0x3};  // from bytes 7-9
  EXPECT_EQ(std::memcmp(hub.first.parts, first, 5), 0);
  EXPECT_EQ(std::memcmp(hub.third.parts, third, 5), 0);
  EXPECT_EQ(value(hub.extra[0]), 9);

  Codec tamber(kmcp::kTamber);
  // The two versions differ only in their last byte, 5 against 6, so the comparison has to go as
  // far as the fourth part to give -1.
  tamber.Push(dataReply(0x01, 0xC0, {0x21, 0x43, 5, 0x21, 0x43, 6}));
  const auto v = as<kmcp::tamber::KMCP_FIRMWARE_VERSION>(tamber.Decode(0x04010000));
  EXPECT_EQ(value(v.first.parts[0]), 4);
  EXPECT_EQ(value(v.first.parts[1]), 2);
  EXPECT_EQ(value(v.first.parts[2]), 1);
  EXPECT_EQ(value(v.first.parts[3]), 5);
  EXPECT_EQ(kmcp::tamber::CompareFirmwareVersion(v.first, v.second), -1);
  EXPECT_EQ(kmcp::tamber::CompareFirmwareVersion(v.second, v.first), 1);
  EXPECT_EQ(kmcp::tamber::CompareFirmwareVersion(v.first, v.first), 0);
}

TEST(KmcpDecoders, UnknownIdPrintsALineAndGivesNothing) {
  Codec codec(kmcp::kDrivara);
  codec.Push(shortFrame(2, 0, 0xB0, Bytes(6, 0)));
  // Capturing starts after the push, so only what the decode prints is compared.
  testing::internal::CaptureStdout();
  EXPECT_EQ(MsgCodecDecode(codec.handle(), 0x04160000, nullptr, 0, 0), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown message 0x04160000\r\n");
  // Known to the Tamber family, but without a record: no line.
  Codec tamber(kmcp::kTamber);
  tamber.Push(dataReply(0x07, 0xC0, {}));
  testing::internal::CaptureStdout();
  EXPECT_EQ(MsgCodecDecode(tamber.handle(), 0x04070000, nullptr, 0, 0), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(KmcpDecoders, UpdateKeyNeedsTheProgramsBytes) {
  Codec codec(kmcp::kTamber);
  Bytes reply;
  // The reply is A0 to AF, so each byte of the expected key shows which position it came from.
  for (std::uint8_t i = 0; i < 16; ++i) reply.push_back(static_cast<std::uint8_t>(0xA0 + i));
  codec.Push(dataReply(0x16, 0xC0, reply));
  EXPECT_EQ(MsgCodecDecode(codec.handle(), 0x04160000, nullptr, 0, 0), 0u);
  // The four bytes go in low byte first, at every other place from the start: 11, 22, 33 and 44
  // replace A0, A2, A4 and A6, and the other twelve bytes stay as received.
  MsgCodecSetUpdateKeyBytes(codec.handle(), 0x44332211);
  const Bytes key = codec.Decode(0x04160000);
  EXPECT_EQ(key, Bytes({0x11, 0xA1, 0x22, 0xA3, 0x33, 0xA5, 0x44, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB,
                        0xAC, 0xAD, 0xAE, 0xAF}));
  MsgCodecSwitchFamily(codec.handle(), kmcp::kTamber);
  // The frame was pushed only once, so it too is still queued after the switch and the earlier
  // decodes.
  EXPECT_EQ(codec.Decode(0x04160000), key) << "the bytes move with a family switch";
  MsgCodecClearUpdateKeyBytes(codec.handle());
  EXPECT_EQ(MsgCodecDecode(codec.handle(), 0x04160000, nullptr, 0, 0), 0u);
}

// The Wi-Fi texts come back whole and terminated whether or not the frame ends them.
TEST(KmcpDecoders, TextPairsAreKeptWholeAndTerminated) {
  const struct {
    Bytes payload;
    std::string first, second;
  } cases[] = {
      {{'h', 'o', 'm', 'e', 0, 's', 'e', 'c', 'r', 'e', 't', 0}, "home", "secret"},
      {{'h', 'o', 'm', 'e', 0, 's', 'e', 'c', 'r', 'e', 't'}, "home", "secret"},
      {{'1', '0', '.', '0', '.', '0', '.', '9', 0, '7', '0', '0', '9'}, "10.0.0.9", "7009"},
      {{'h', 'o', 'm', 'e'}, "home", ""},
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    Codec codec(kmcp::kTamber);
    codec.Push(dataReply(0x18, 0xC0, c.payload));
    const std::uint32_t size = MsgCodecDecode(codec.handle(), 0x04180000, nullptr, 0, 0);
    // 8 bytes before the first text and a terminator for each of the two texts, which is all an
    // empty reply needs.
    ASSERT_GE(size, 10u);
    Bytes record(size);
    MsgCodecDecode(codec.handle(), 0x04180000, record.data(), size, 0);
    EXPECT_EQ(record.back(), 0) << "the record ends in a terminator";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 8)), c.first);
    // The record holds a pointer to its second text, and that pointer leads back into the record's
    // own buffer. It is good only as long as that buffer stays where it is.
    const char* second = as<kmcp::tamber::TextPair>(record).second;
    const char* recordStart = reinterpret_cast<const char*>(record.data());
    // Checked before the text is read, so a pointer that leads elsewhere fails the test instead of
    // being followed.
    ASSERT_TRUE(second > recordStart && second < recordStart + size);
    EXPECT_EQ(std::string(second), c.second);
  }
}

TEST(KmcpDecoders, RoutersTheHubSees) {
  Codec codec(kmcp::kTamber);
  // The names come first, each ended by a zero. Then each 0D opens a column with one value per
  // router, in the order of the names: 6 and 11, then D8 and BA, then a single 3.
  const Bytes body = {
      'h',  'o', 'm', 'e',  0,    'c',  'a',  'f', 'e', 0,
      0x0D, 6,   11,  0x0D, 0xD8, 0xBA, 0x0D, 3,   0};  // the second router's protection is missing
  codec.Push(dataReply(0x30, 0xC0, body));
  const Bytes record = codec.Decode(0x04300000);
  ASSERT_EQ(as<kmcp::ListHeader>(record).count, 2u);
  const auto home = as<kmcp::tamber::RouterEntry>(record, 8);
  // Entries start after the 8-byte header and are 39 bytes long, so the second is at 47.
  const auto cafe = as<kmcp::tamber::RouterEntry>(record, 8 + 39);
  EXPECT_EQ(std::string(home.name), "home");
  EXPECT_EQ(std::string(cafe.name), "cafe");
  EXPECT_EQ(value(home.first), 6);
  EXPECT_EQ(value(cafe.first), 11);
  // The signal is a signed byte: D8 is 216 - 256 = -40, and BA is 186 - 256 = -70.
  EXPECT_EQ(value(home.signal), -40);
  EXPECT_EQ(value(cafe.signal), -70);
  EXPECT_EQ(value(home.protection), 3);
  // A column that ends early gives 0xFFFF for the routers it does not reach, which keeps a missing
  // value apart from a real 0.
  EXPECT_EQ(value(cafe.protection), 0xFFFF);
}

// A decoder asked about a frame whose fields claim more than it holds reads only the frame: the
// frames are exact-sized heap copies, so the address sanitizer sees any read past them.
TEST(KmcpDecoders, LyingLengthsDecodeInsideTheFrame) {
  const struct {
    std::uint32_t family;
    std::uint32_t id;
    Bytes frame;
    std::uint64_t entries;  // what fits
    std::size_t countSize;  // of the count at the record's start (after the 4-byte frequency
                            // of 0x047C0000)
  } cases[] = {
      // A 13-byte frame whose byte 6 claims a long list.
      {kmcp::kLegacy, 0x0471B000, shortFrame(3, 0, 0xB0, {0x71, 0xF0, 1, 2, 3, 4}), 1, 4},
      {kmcp::kTamber, 0x047A0000, shortFrame(3, 0, 0xB0, {0x7A, 0xFF, 1, 2, 3, 4}), 0, 8},
      {kmcp::kTamber, 0x0471C000, shortFrame(3, 0, 0xB0, {0x71, 0xFF, 1, 2, 3, 4}), 0, 8},
      {kmcp::kTamber, 0x04750000, shortFrame(3, 0, 0xB0, {0x75, 0xFF, 1, 2, 3, 4}), 2, 8},
      {kmcp::kDrivara, 0x0471B000, shortFrame(3, 0, 0xB0, {0x71, 0xFF, 1, 2, 3, 4}), 0, 4},
      // Serial groups lie 8 bytes apart: three claimed, two inside the frame.
      {kmcp::kTamber, 0x04730000, dataReply(0x73, 0xC0, Bytes(21, 1)), 2, 8},
      // A length byte below the header gives no entries at all.
      {kmcp::kTamber, 0x047C0000, shortFrame(3, 0, 0xB0, {0x7C, 0x02, 1, 2, 3, 4}), 0, 8},
  };
  for (const auto& c : cases) {
    // The parser is called directly with a buffer and its length, so the length passed here is the
    // only bound it is given.
    const auto parser = kmcp::CreateMsgParser(c.family);
    auto frame = std::make_unique<std::uint8_t[]>(c.frame.size());
    std::memcpy(frame.get(), c.frame.data(), c.frame.size());
    const std::uint32_t size = parser->Decode(c.id, frame.get(), c.frame.size(), nullptr, 0);
    Bytes record(size);
    // The second call must find the same size as the query did, or a caller's buffer would not
    // match the record.
    ASSERT_EQ(parser->Decode(c.id, frame.get(), c.frame.size(), record.data(), size), size);
    std::uint64_t count = 0;
    // The counts are 4 or 8 bytes wide. Copying into a zeroed 64-bit value lets both be compared
    // alike, with a 4-byte count landing in the low half on a little-endian machine.
    std::memcpy(&count, record.data() + (c.id == 0x047C0000 ? 4 : 0), c.countSize);
    EXPECT_EQ(count, c.entries) << std::hex << c.id;
  }
}

}  // namespace
