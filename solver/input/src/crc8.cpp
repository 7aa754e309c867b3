#include "ck/input/crc8.h"

#include <array>

namespace ck {
namespace {

// kTables[0] is the byte-by-byte table; kTables[k][x] is the CRC of byte x followed by k zero
// bytes. The CRC is linear, so a block of up to sixteen bytes folds into independent look-ups,
// one per byte, instead of a chain of dependent ones.
constexpr std::size_t kFold = 16;
using Tables = std::array<std::array<std::uint8_t, 256>, kFold>;

constexpr Tables makeTables() {
  Tables tables{};
  for (int i = 0; i < 256; ++i) {
    std::uint8_t value = static_cast<std::uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      value = static_cast<std::uint8_t>((value & 0x80) ? (value << 1) ^ 0x07 : (value << 1));
    }
    tables[0][i] = value;
  }
  for (std::size_t k = 1; k < kFold; ++k) {
    for (int i = 0; i < 256; ++i) tables[k][i] = tables[0][tables[k - 1][i]];
  }
  return tables;
}

constexpr Tables kTables = makeTables();

// The CRC after the n <= kFold bytes of block, starting from crc.
std::uint8_t foldBlock(std::uint8_t crc, const std::uint8_t* block, std::size_t n) {
  std::uint8_t folded = kTables[n - 1][crc ^ block[0]];
  for (std::size_t i = 1; i < n; ++i) folded ^= kTables[n - 1 - i][block[i]];
  return folded;
}

}  // namespace

std::uint8_t crc8(const std::uint8_t* data, std::size_t length) {
  std::uint8_t crc = 0;
  for (; length >= kFold; data += kFold, length -= kFold) crc = foldBlock(crc, data, kFold);
  return length > 0 ? foldBlock(crc, data, length) : crc;
}

}  // namespace ck
