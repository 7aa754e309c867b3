// Command frames built from the command table: headers, flags, family rules, sequence numbers
// and the payloads that do not fit.
#include <gtest/gtest.h>

#include <string>

#include "kmcp/commands.h"
#include "test_frames.h"

namespace {

using namespace kmcptest;

// One row: a codec of the given family builds code with this payload and destination, and the
// result is compared byte for byte with expected.
struct BuildCase {
  const char* what;
  std::uint32_t family;
  std::uint32_t code;
  Bytes payload;
  std::uint8_t destination;
  std::string expected;  // hex; "" = no frame
};

// A frame written out in hex, with "??" where its CRC goes unless the CRC is written out too.
Bytes withCrc(std::string hex) {
  // Rows that spell out their CRC, such as the identity probe with 06, are taken as they are and
  // so check the CRC routine too, not just its place in the frame.
  const std::size_t crc = hex.find("??");
  if (crc == std::string::npos) return hexBytes(hex);
  // Two digits stand in for the two question marks, so the text still parses as whole bytes and
  // the frame has its final length.
  hex.replace(crc, 2, "00");
  Bytes frame = hexBytes(hex);
  // The CRC is the last byte but one and covers everything before it. In a 13-byte frame it sits
  // at index 11 and covers bytes 0 to 10, with FE at index 12.
  frame[frame.size() - 2] = ck::crc8(frame.data(), frame.size() - 2);
  return frame;
}

// The first frame a fresh codec builds, so the sequence number is 0.
TEST(KmcpCommands, FreshCodecBuildsTheTableFrames) {
  // In the 13-byte rows, byte 2 is the sequence number, byte 4 the destination and bytes 7 to 10
  // the payload area. The sensor mode rows show the difference a row makes: with payload 5 and
  // destination 07, Tamber puts 07 at byte 4 and 05 at byte 7, while Drivara keeps B0 and 00. The
  // text rows grow with their payload and turn the colon into a zero: abc:de gives 7 + 6 + 2 = 15
  // bytes, the 0F at byte 6. The long form spends two bytes on the length, low byte first, so its
  // text starts at byte 8.
  const BuildCase cases[] = {
      {"identity probe",
       kmcp::kTamber,
       kmcp::kCmdIdentityProbe,
       {},
       0xC0,
       "FD 01 00 A0 C0 02 15 00 00 00 00 06 FE"},
      {"probe from a Drivara codec",
       kmcp::kDrivara,
       kmcp::kCmdIdentityProbe,
       {},
       0xC0,
       "FD 01 00 A0 C0 02 15 00 00 00 00 ?? FE"},
      {"Drivara connect variant",
       kmcp::kDrivara,
       7,
       {},
       0,
       "FD 01 00 A0 B0 01 02 01 00 00 00 47 FE"},
      {"Tamber stop", kmcp::kTamber, 18, {}, 0, "FD 01 00 A0 C0 01 02 00 00 00 00 66 FE"},
      {"Drivara sensor mode ignores payload and destination",
       kmcp::kDrivara,
       38,
       {5},
       0x07,
       "FD 01 00 A0 B0 01 03 01 00 00 00 ?? FE"},
      {"Tamber sensor mode carries mode and sensor",
       kmcp::kTamber,
       0x20000026,
       {5},
       0x07,
       "FD 01 00 A0 07 01 03 01 05 00 00 ?? FE"},
      {"letter rule",
       kmcp::kDrivara,
       15,
       {'c', 0, 0, 0},
       0,
       "FD 01 00 A0 B0 03 05 01 03 00 00 ?? FE"},
      {"compass data byte",
       kmcp::kDrivara,
       kmcp::kCmdCompassData,
       {4},
       0xB0,
       "FD 01 00 A0 B0 01 03 0A 04 00 00 ?? FE"},
      {"payload flag copies from byte 7",
       kmcp::kLegacy,
       0x40000002,
       {9, 8, 7, 6},
       0,
       "FD 01 00 A0 B0 01 00 09 08 07 06 ?? FE"},
      {"l2_wireless probe always to the Tamber hub",
       kmcp::kL2Wireless,
       kmcp::kCmdIdentityProbe,
       {},
       0x33,
       "FD 01 00 A0 C0 02 15 00 00 00 00 ?? FE"},
      {"Tamber 0x20000010 without payload",
       kmcp::kTamber,
       0x20000010,
       {},
       0x10,
       "FD 01 00 A0 10 03 00 21 01 00 00 ?? FE"},
      {"Tamber 0x20000010 with a short payload reads no value",
       kmcp::kTamber,
       0x20000010,
       {5},
       0x10,
       "FD 01 00 A0 10 03 00 21 01 00 00 ?? FE"},
      {"Tamber 0x20000010 with a value",
       kmcp::kTamber,
       0x20000010,
       {5, 0, 0, 0},
       0x10,
       "FD 01 00 A0 10 03 00 21 00 00 00 ?? FE"},
      {"Tamber 64 of 0x10002",
       kmcp::kTamber,
       64,
       {2, 0, 1, 0},
       0,
       "FD 01 00 A0 C0 01 03 0D 02 01 00 ?? FE"},
      {"Tamber 64 without payload",
       kmcp::kTamber,
       64,
       {},
       0,
       "FD 01 00 A0 C0 01 03 0D 00 01 00 ?? FE"},
      {"Tamber 29",
       kmcp::kTamber,
       29,
       {0, 0, 0, 0},
       0x42,
       "FD 01 00 A0 C0 01 00 0B 42 01 01 ?? FE"},
      {"Tamber 23 abc:de",
       kmcp::kTamber,
       23,
       {'a', 'b', 'c', ':', 'd', 'e'},
       0,
       "FD 0A 00 A0 C0 18 0F 61 62 63 00 64 65 ?? FE"},
      {"Tamber 68, long form",
       kmcp::kTamber,
       68,
       {'a', 'b', ':', 'c'},
       0,
       "FD 10 00 A0 C0 18 0E 00 61 62 00 63 ?? FE"},
      {"legacy cannot build the firmware block", kmcp::kLegacy, kmcp::kCmdFirmwareBlock,
       Bytes(512, 1), 0, ""},
      {"no such row", kmcp::kTamber, 83, {}, 0, ""},
  };
  for (const BuildCase& c : cases) {
    // A new codec for each row, because the expected frames all carry 00 at byte 2 and a shared
    // codec would count on.
    Codec codec(c.family);
    const Bytes frame = codec.Build(c.code, c.payload, c.destination);
    if (c.expected.empty()) {
      EXPECT_TRUE(frame.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(frame, withCrc(c.expected)) << c.what;
  }
}

TEST(KmcpCommands, VariableFramesTakeTheirLengthFromTheRowOrThePayload) {
  Codec codec(kmcp::kTamber);
  const Bytes values(48, 0x11);
  const Bytes compass = codec.Build(kmcp::kCmdCompassValues, values, 0x05);
  // 7 header bytes, 48 payload bytes, the CRC and the end byte make 57, which byte 6 repeats.
  ASSERT_EQ(compass.size(), 57u);
  EXPECT_EQ(compass[4], 0x05);
  EXPECT_EQ(compass[5], 0x0B);
  EXPECT_EQ(compass[6], 57);
  EXPECT_EQ(Bytes(compass.begin() + 7, compass.begin() + 55), values);
  // The length comes from the row here: 4 bytes or none still give the full 57.
  EXPECT_EQ(codec.Build(kmcp::kCmdCompassValues, {1, 2, 3, 4}, 0x05).size(), 57u);
  EXPECT_EQ(codec.Build(kmcp::kCmdCompassValues, {}, 0x05).size(), 57u);
}

// Bytes of an earlier, longer frame never stay in a shorter one built in the same buffer.
TEST(KmcpCommands, ReusedBufferKeepsNothingOfTheLastFrame) {
  Codec codec(kmcp::kDrivara);
  codec.Build(kmcp::kCmdCompassValues, Bytes(48, 0x77), 0x05);
  const Bytes short12 = codec.Build(kmcp::kCmdCompassValues, {1, 2, 3, 4}, 0x05);
  // The second payload fills bytes 7 to 10, so the remaining 44 payload bytes, 11 to 54, must be
  // zero and not 0x77.
  EXPECT_EQ(Bytes(short12.begin() + 11, short12.begin() + 55), Bytes(44, 0));
}

TEST(KmcpCommands, SequenceNumbersCountAndWrapAndAResendKeepsItsNumber) {
  Codec codec(kmcp::kDrivara);
  // 300 rounds go past the one-byte limit: frame 255 carries 255 and frame 256 carries 0 again.
  for (int i = 0; i < 300; ++i) {
    const Bytes frame = codec.Build(kmcp::kCmdStopStream);
    ASSERT_EQ(frame[2], static_cast<std::uint8_t>(i));
    std::uint32_t length = 0;
    // Asking for the last command uses up no number, since the next round expects exactly i + 1.
    // The returned bytes are compared before the next Build.
    const std::uint8_t* again = MsgCodecLastCommand(codec.handle(), &length);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bytes(again, again + length), frame);
  }
}

TEST(KmcpCommands, FirmwareBlocksCountTheirOwnWayAndOtherFramesResetTheCount) {
  Codec codec(kmcp::kTamber);
  const Bytes block(512, 0xAB);
  const Bytes first = codec.Build(kmcp::kCmdFirmwareBlock, block);
  const Bytes second = codec.Build(kmcp::kCmdFirmwareBlock, block);
  // 7 header bytes, 512 data bytes, the CRC and the end byte.
  ASSERT_EQ(first.size(), 521u);
  // Byte 2 holds the block count in this frame, and A0 and C0 stand one place later than in the
  // 13-byte frames.
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 7), hexBytes("FD 07 00 00 A0 C0 00"));
  EXPECT_EQ(Bytes(first.begin() + 7, first.begin() + 519), block);
  EXPECT_EQ(first[519], ck::crc8(first.data(), 519));
  EXPECT_EQ(first[520], 0xFE);
  EXPECT_EQ(second[2], 1);
  // The two blocks took no sequence numbers, so the first ordinary frame still gets 0.
  EXPECT_EQ(codec.Build(kmcp::kCmdStopTamber)[2], 0);  // the sequence is not the block count
  // The ordinary frame in between set the block count back, so this block is 0 and not 2.
  EXPECT_EQ(codec.Build(kmcp::kCmdFirmwareBlock, block)[2], 0);
}

// A payload larger than the frame's payload area gives no frame.
TEST(KmcpCommands, PayloadsThatDoNotFitGiveNoFrame) {
  // The limits follow from the length fields. The sized type 10 adds 9 bytes and has one length
  // byte: 246 + 9 = 255 fits, 247 + 9 = 256 does not. Type 16 adds 10 bytes and has two: 65525 +
  // 10 = 65535 fits, one more does not. A row that ignores its payload builds whatever the size,
  // and a text of one byte is refused as too short.
  const struct {
    const char* what;
    std::uint32_t family;
    std::uint32_t code;
    std::size_t payload;
    bool built;
  } cases[] = {
      {"type 1, four bytes", kmcp::kLegacy, 0x40000002, 4, true},
      {"type 1, five bytes", kmcp::kLegacy, 0x40000002, 5, false},
      {"type 1 without the payload flag ignores it", kmcp::kDrivara, 79, 40, true},
      {"fixed type 10, 48 bytes", kmcp::kDrivara, kmcp::kCmdCompassValues, 48, true},
      {"fixed type 10, 49 bytes", kmcp::kDrivara, kmcp::kCmdCompassValues, 49, false},
      {"sized type 10, length 255", kmcp::kTamber, 23, 246, true},
      {"sized type 10, length 256", kmcp::kTamber, 23, 247, false},
      {"sized type 10, one byte", kmcp::kTamber, 23, 1, false},
      {"type 16, length 65535", kmcp::kTamber, 68, 65525, true},
      {"type 16, length 65536", kmcp::kTamber, 68, 65526, false},
      {"type 7, 512 bytes", kmcp::kTamber, kmcp::kCmdFirmwareBlock, 512, true},
      {"type 7, 513 bytes", kmcp::kTamber, kmcp::kCmdFirmwareBlock, 513, false},
  };
  for (const auto& c : cases) {
    // A fresh codec has no last command, so the check below sees only what this Build left behind.
    Codec codec(c.family);
    Bytes payload(c.payload, 'x');
    // The text commands 23 and 68 expect a colon between two parts. The one-byte case stays
    // without one.
    if (c.payload > 2) payload[1] = ':';
    const Bytes frame = codec.Build(c.code, payload, 0);
    EXPECT_EQ(!frame.empty(), c.built) << c.what;
    std::uint32_t length = 0;
    // A refused payload must leave nothing to resend either.
    EXPECT_EQ(MsgCodecLastCommand(codec.handle(), &length) != nullptr, c.built) << c.what;
  }
}

// A text without a colon still ends where the frame's payload ends.
TEST(KmcpCommands, TextWithoutColonKeepsTheFrameEnd) {
  Codec codec(kmcp::kTamber);
  const Bytes frame = codec.Build(23, {'a', 'b', 'c', 'd'});
  // 7 + 4 + 2 bytes: with no colon to replace, the four letters go in unchanged.
  ASSERT_EQ(frame.size(), 13u);
  EXPECT_EQ(Bytes(frame.begin() + 7, frame.begin() + 11), Bytes({'a', 'b', 'c', 'd'}));
  EXPECT_EQ(frame[11], ck::crc8(frame.data(), 11));
  EXPECT_EQ(frame[12], 0xFE);
}

}  // namespace
