/*
 * Checks the library's crc8 against a published check value and against a slow bitwise reference,
 * over random and all-ones data of 0 to 80 bytes.
 */
#include "ck/input/crc8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace ck {
namespace {

// Polynomial division bit by bit: the definition the table-driven CRC must agree with.
std::uint8_t crcBitByBit(const std::uint8_t* data, std::size_t length) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      // The top bit decides whether the polynomial 0x07 is subtracted after the shift: the single
      // byte 0x80 becomes 0x07 after one step and 0x89 after eight.
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
  }
  return crc;
}

TEST(Crc8, CheckValueOfTheDigits) {
  const char* digits = "123456789";
  EXPECT_EQ(crc8(reinterpret_cast<const std::uint8_t*>(digits), 9), 0xF4);
  // With length 0 the pointer must not be read.
  EXPECT_EQ(crc8(nullptr, 0), 0);
}

TEST(Crc8, AgreesWithBitByBitDivisionAtEveryLength) {
  // The fixed seed repeats the same data in every run, so a reported length and round can be
  // reproduced.
  std::mt19937 random(37);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::uint8_t> data(80);
    for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(byte(random));
    if (round == 0) data.assign(data.size(), 0xFF);
    for (std::size_t length = 0; length <= data.size(); ++length) {
      ASSERT_EQ(crc8(data.data(), length), crcBitByBit(data.data(), length))
          << "length " << length << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace ck
