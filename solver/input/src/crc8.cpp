#include "ck/input/crc8.h"

#include <array>

namespace ck {
namespace {

// kTables[0] is the byte-by-byte table; kTables[k][x] is the CRC of byte x followed by k zero
// bytes. The CRC is linear, so eight bytes fold into eight independent look-ups instead of a
// chain of eight dependent ones.
using Tables = std::array<std::array<std::uint8_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables tables{};
  for (int i = 0; i < 256; ++i) {
    std::uint8_t value = static_cast<std::uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      value = static_cast<std::uint8_t>((value & 0x80) ? (value << 1) ^ 0x07 : (value << 1));
    }
    tables[0][i] = value;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (int i = 0; i < 256; ++i) tables[k][i] = tables[0][tables[k - 1][i]];
  }
  return tables;
}

constexpr Tables kTables = makeTables();

}  // namespace

std::uint8_t crc8(const std::uint8_t* data, std::size_t length) {
  std::uint8_t crc = 0;
  for (; length >= 8; data += 8, length -= 8) {
    crc =
        static_cast<std::uint8_t>(kTables[7][crc ^ data[0]] ^ kTables[6][data[1]] ^
                                  kTables[5][data[2]] ^ kTables[4][data[3]] ^ kTables[3][data[4]] ^
                                  kTables[2][data[5]] ^ kTables[1][data[6]] ^ kTables[0][data[7]]);
  }
  for (; length > 0; ++data, --length) crc = kTables[0][crc ^ *data];
  return crc;
}

}  // namespace ck
