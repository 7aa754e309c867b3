#include "ck/output/float_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace ck {
namespace {

constexpr std::uint64_t kMillion = 1000000;
// A float is m x 2^e with m below 2^24; m x 10^6 stays below 2^44, so up to e = 19 the scaled
// value fits 64 bits and the rounding is exact integer work.
constexpr int kLargestFastExponent = 19;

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

// m x 2^e x 10^6 rounded to the nearest integer, ties to even.
std::uint64_t scaledMillionths(std::uint64_t mantissa, int exponent) {
  const std::uint64_t scaled = mantissa * kMillion;
  if (exponent >= 0) return scaled << exponent;
  const int shift = -exponent;
  if (shift >= 64) return 0;  // below 2^-20 x 10^-6: less than half a millionth
  const std::uint64_t whole = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

}  // namespace

char* writeFloatFixed6(char* out, float value) {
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
  if (exponent > kLargestFastExponent) {
    // Beyond 2^43: the value is an integer, its exact text is std::to_chars' to give.
    return std::to_chars(out, out + kMaxFloatFixedText, static_cast<double>(value),
                         std::chars_format::fixed, 6)
        .ptr;
  }
  const std::uint64_t millionths = scaledMillionths(mantissa, exponent);
  if (negative) *out++ = '-';
  out = std::to_chars(out, out + kMaxFloatFixedText, millionths / kMillion).ptr;
  *out++ = '.';
  const auto decimals = static_cast<std::uint32_t>(millionths % kMillion);
  out = writeTwoDigits(out, decimals / 10000);
  out = writeTwoDigits(out, decimals / 100 % 100);
  return writeTwoDigits(out, decimals % 100);
}

}  // namespace ck
