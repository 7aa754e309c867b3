// The encoder's check byte against the library's: the same byte for any bytes, every packet the
// encoder writes refused by the library once any bit before the check byte is flipped, and the
// frames the library would check read by the simulator's frame reader.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "ck/input/crc8.h"
#include "ck/input/device_packet.h"
#include "packet_encoder/link_frames.h"
#include "packet_encoder/packet_encoder.h"
#include "packet_encoder/packet_framing.h"
#include "support/sensor_samples.h"

namespace {

TEST(CheckByte, IsTheDeviceLinksCrc8) {
  // The published check value of CRC-8 with polynomial 0x07 and initial value 0.
  const char* digits = "123456789";
  EXPECT_EQ(tk::checkByte(reinterpret_cast<const std::uint8_t*>(digits), std::strlen(digits)),
            0xF4);
  EXPECT_EQ(tk::checkByte(nullptr, 0), 0);
}

TEST(CheckByte, AgreesWithTheLibraryOnRandomBytes) {
  std::mt19937 rng(33);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t length : {1u, 2u, 13u, 35u, 36u, 519u, 4096u}) {
    for (int n = 0; n < 20; ++n) {
      std::vector<std::uint8_t> bytes(length);
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
      ASSERT_EQ(tk::checkByte(bytes.data(), length), ck::crc8(bytes.data(), length))
          << length << " bytes";
    }
  }
}

TEST(CheckByte, EveryFlippedBitOfAPacketIsRefusedByTheLibrary) {
  const tk::SensorFrameSamples s = testsupport::sensorFrameSamples(7, 3);
  const tk::SensorPacket packet = tk::encodeSensorPacket(3, 7, s.first, s.second);
  ASSERT_TRUE(ck::isValidSensorPacket(packet.data()));
  for (int at = 1; at <= 35; ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      tk::SensorPacket damaged = packet;
      damaged[at] ^= static_cast<std::uint8_t>(1u << bit);
      EXPECT_FALSE(ck::isValidSensorPacket(damaged.data())) << "byte " << at << " bit " << bit;
    }
  }
}

TEST(CheckByte, LinkFramesCarryTheLibrarysCheckByte) {
  const tk::LinkBytes frame = tk::encodeDataReply(5, 0x21, 0x01, 0x30, {1, 2, 3, 4, 250});
  ASSERT_EQ(frame.size(), 14u);
  EXPECT_EQ(frame.front(), 0xFD);
  EXPECT_EQ(frame.back(), 0xFE);
  EXPECT_EQ(frame[frame.size() - 2], ck::crc8(frame.data(), frame.size() - 2));
}

TEST(CheckByte, HostFramesCheckedByTheLibraryAreRead) {
  // A 13-byte host command closed with the library's check byte; then the same with a wrong one.
  tk::LinkBytes command = {0xFD, 1, 9, 0x01, 0x21, 0x10, 0, 0, 0, 0, 0};
  command.push_back(ck::crc8(command.data(), command.size()));
  command.push_back(0xFE);
  tk::LinkBytes damaged = command;
  damaged[11] ^= 0x01;

  tk::HostFrameReader reader;
  reader.push(damaged.data(), damaged.size());
  reader.push(command.data(), command.size());
  tk::LinkBytes frame;
  ASSERT_TRUE(reader.next(frame));
  EXPECT_EQ(frame, command);
  EXPECT_FALSE(reader.next(frame));
}

}  // namespace
