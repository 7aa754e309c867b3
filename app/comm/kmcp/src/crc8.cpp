#include "kmcp/crc8.h"

#include <array>

namespace kmcp {
namespace {

// One table lookup per byte: the remainder of each byte value shifted through the polynomial.
constexpr std::array<std::uint8_t, 256> BuildCrcTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned remainder = byte;
    for (int bit = 0; bit < 8; ++bit)
      remainder = (remainder << 1) ^ ((remainder & 0x80) ? 0x07 : 0);
    table[byte] = static_cast<std::uint8_t>(remainder);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kCrcTable = BuildCrcTable();

}  // namespace

std::uint8_t Crc8(const std::uint8_t* first, const std::uint8_t* last) {
  std::uint8_t crc = 0;
  for (const std::uint8_t* p = first; p < last; ++p) crc = kCrcTable[crc ^ *p];
  return crc;
}

}  // namespace kmcp
