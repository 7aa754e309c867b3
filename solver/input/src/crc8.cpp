#include "ck/input/crc8.h"

#include <immintrin.h>

#include <array>
#include <cstring>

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

std::uint8_t crc8ByTables(const std::uint8_t* data, std::size_t length) {
  std::uint8_t crc = 0;
  for (; length >= kFold; data += kFold, length -= kFold) crc = foldBlock(crc, data, kFold);
  return length > 0 ? foldBlock(crc, data, length) : crc;
}

// Carry-less multiplication, for processors that have it: the CRC is the message as a
// polynomial (first byte highest), times x^8, modulo x^8 + x^2 + x + 1. Each 64-bit word of the
// message is multiplied by x^(64 m + 8) mod the polynomial (m words follow it), the products are
// summed, and the sum is reduced with Barrett's method. Covers every device packet in one go.
constexpr std::size_t kClmulMin = 8;
constexpr std::size_t kClmulMax = 64;
constexpr unsigned kPolynomial = 0x107;

// x^e mod the polynomial.
constexpr std::uint64_t powerMod(int e) {
  unsigned r = 1;
  for (int i = 0; i < e; ++i) {
    r <<= 1;
    if (r & 0x100) r ^= kPolynomial;
  }
  return r;
}

constexpr std::array<std::uint64_t, kClmulMax / 8 + 1> makeWordFactors() {
  std::array<std::uint64_t, kClmulMax / 8 + 1> factors{};
  for (std::size_t m = 0; m < factors.size(); ++m) factors[m] = powerMod(64 * int(m) + 8);
  return factors;
}
constexpr auto kWordFactors = makeWordFactors();

// The quotient x^72 / polynomial without its leading x^64, by long division: r holds the nine
// coefficients of the remainder from the degree of the quotient bit being found.
constexpr std::uint64_t barrettFactor() {
  unsigned r = 0x100;  // x^72
  std::uint64_t quotient = 0;
  for (int bit = 64; bit >= 0; --bit) {
    if (r & 0x100) {
      r ^= kPolynomial;
      if (bit < 64) quotient |= std::uint64_t{1} << bit;
    }
    r <<= 1;
  }
  return quotient;
}
constexpr std::uint64_t kBarrett = barrettFactor();

std::uint64_t bigEndianWord(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return __builtin_bswap64(word);
}

__attribute__((target("pclmul"))) std::uint8_t crc8ByClmul(const std::uint8_t* data,
                                                           std::size_t length) {
  const std::size_t words = length / 8;
  const std::size_t head = length % 8;
  const std::uint8_t* word = data + head;
  __m128i sum = _mm_setzero_si128();
  for (std::size_t i = 0; i < words; ++i) {
    const __m128i w = _mm_cvtsi64_si128(static_cast<long long>(bigEndianWord(word + 8 * i)));
    const __m128i factor = _mm_cvtsi64_si128(static_cast<long long>(kWordFactors[words - 1 - i]));
    sum = _mm_xor_si128(sum, _mm_clmulepi64_si128(w, factor, 0x00));
  }
  if (head > 0) {
    // The first bytes, read with the word after them and shifted down.
    const std::uint64_t h = bigEndianWord(data) >> (64 - 8 * head);
    const __m128i factor = _mm_cvtsi64_si128(static_cast<long long>(kWordFactors[words]));
    sum = _mm_xor_si128(
        sum, _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(h)), factor, 0));
  }
  // The sum has at most 71 bits: its quotient by the polynomial is t + (t * kBarrett) / x^64 with
  // t = sum / x^8, and the remainder is the low byte of sum + quotient * (x^2 + x + 1).
  const __m128i t =
      _mm_or_si128(_mm_srli_epi64(sum, 8), _mm_slli_epi64(_mm_srli_si128(sum, 8), 56));
  const __m128i product =
      _mm_clmulepi64_si128(t, _mm_cvtsi64_si128(static_cast<long long>(kBarrett)), 0x00);
  const __m128i quotient = _mm_xor_si128(t, _mm_srli_si128(product, 8));
  const __m128i low = _mm_clmulepi64_si128(quotient, _mm_cvtsi32_si128(kPolynomial & 0xFF), 0x00);
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(_mm_xor_si128(sum, low)));
}

// The lengths of the fixed-length packets get a copy each, unrolled.
__attribute__((target("pclmul"))) std::uint8_t crc8ByClmulOfLength(const std::uint8_t* data,
                                                                   std::size_t length) {
  switch (length) {
    case 35:
      return crc8ByClmul(data, 35);
    case 11:
      return crc8ByClmul(data, 11);
    case 15:
      return crc8ByClmul(data, 15);
    default:
      return crc8ByClmul(data, length);
  }
}

bool detectClmul() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul");
}

const bool kHasClmul = detectClmul();

}  // namespace

std::uint8_t crc8(const std::uint8_t* data, std::size_t length) {
  if (length >= kClmulMin && length <= kClmulMax && kHasClmul)
    return crc8ByClmulOfLength(data, length);
  return crc8ByTables(data, length);
}

}  // namespace ck
