#include "ck/input/crc8.h"

#include <array>

namespace ck {
namespace {

constexpr std::array<std::uint8_t, 256> makeTable() {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    std::uint8_t value = static_cast<std::uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      value = static_cast<std::uint8_t>((value & 0x80) ? (value << 1) ^ 0x07 : (value << 1));
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kTable = makeTable();

}  // namespace

std::uint8_t crc8(const std::uint8_t* data, std::size_t length) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) crc = kTable[crc ^ data[i]];
  return crc;
}

}  // namespace ck
