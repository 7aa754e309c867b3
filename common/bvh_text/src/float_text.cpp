#include "bvh_text/float_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace ck {
namespace {

constexpr std::uint64_t kPowersOfTen[kMaxFloatFixedDecimals + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};
// The bits of each power of ten (rounded up). A float is m x 2^e with m below 2^24; m x 10^d x 2^e
// stays below 2^63 up to e = 63 - 24 - bits(10^d), so the scaled value fits 64 bits and the
// rounding is exact integer work.
constexpr int kPowerOfTenBits[kMaxFloatFixedDecimals + 1] = {0,  4,  7,  10, 14, 17,
                                                             20, 24, 27, 30, 34};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* writeTwoDigits(char* out, std::uint32_t value) {
  std::memcpy(out, kDigitPairs + 2 * value, 2);
  return out + 2;
}

char* writeText(char* out, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

// m x 2^e x 10^d rounded to the nearest integer, ties to even.
std::uint64_t scaledUnits(std::uint64_t mantissa, int exponent, std::uint64_t scale) {
  const std::uint64_t scaled = mantissa * scale;
  if (exponent >= 0) return scaled << exponent;
  const int shift = -exponent;
  if (shift >= 64) return 0;  // below 2^-40 x 10^-10: less than half a unit of the last decimal
  const std::uint64_t whole = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

// The text with D decimals; D is a constant, so that the divisions by powers of ten become
// multiplications.
template <int D>
char* writeFixed(char* out, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {
    if (fraction != 0) return writeText(out, negative ? "-nan" : "nan");
    return writeText(out, negative ? "-inf" : "inf");
  }
  const std::uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x800000u);
  const int exponent = biased == 0 ? -149 : biased - 150;
  if (exponent > 63 - 24 - kPowerOfTenBits[D]) {
    // Beyond that the value is an integer, its exact text is std::to_chars' to give.
    return std::to_chars(out, out + maxFloatFixedText(D), static_cast<double>(value),
                         std::chars_format::fixed, D)
        .ptr;
  }
  constexpr std::uint64_t kScale = kPowersOfTen[D];
  const std::uint64_t units = scaledUnits(mantissa, exponent, kScale);
  if (negative) *out++ = '-';
  out = std::to_chars(out, out + maxFloatFixedText(D), units / kScale).ptr;
  if constexpr (D > 0) {
    *out++ = '.';
    // The decimals from the last, two at a time.
    std::uint64_t rest = units % kScale;
    char* const end = out + D;
    char* at = end;
    for (int i = 0; i < D / 2; ++i) {
      at -= 2;
      writeTwoDigits(at, static_cast<std::uint32_t>(rest % 100));
      rest /= 100;
    }
    if constexpr (D % 2 != 0) *out = static_cast<char>('0' + rest);
    return end;
  }
  return out;
}

}  // namespace

char* writeFloatFixed(char* out, float value, int decimals) {
  switch (decimals) {
    case 0:
      return writeFixed<0>(out, value);
    case 1:
      return writeFixed<1>(out, value);
    case 2:
      return writeFixed<2>(out, value);
    case 3:
      return writeFixed<3>(out, value);
    case 4:
      return writeFixed<4>(out, value);
    case 5:
      return writeFixed<5>(out, value);
    case 6:
      return writeFixed<6>(out, value);
    case 7:
      return writeFixed<7>(out, value);
    case 8:
      return writeFixed<8>(out, value);
    case 9:
      return writeFixed<9>(out, value);
    default:
      return writeFixed<10>(out, value);
  }
}

char* writeFloatFixed6(char* out, float value) { return writeFloatFixed(out, value, 6); }

}  // namespace ck
