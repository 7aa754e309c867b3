#include "bvh_text/bvh_numbers.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace {

// from_chars takes no "+"; strtod, which BVH writers expect of their readers, does.
std::string_view withoutPlus(std::string_view word) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
  return word;
}

constexpr double kDoublePowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr float kFloatPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// A word of the form [-]digits[.digits] with at most 15 digits (the form printf's "%f" writes)
// as the integer of its digits and the number of decimals; false for any other word. Its value is
// then digits / 10^decimals, both exact in a double.
struct PlainDecimal {
  bool negative = false;
  std::uint64_t digits = 0;
  int decimals = 0;
};

bool readPlainDecimal(std::string_view word, PlainDecimal& decimal) {
  const char* at = word.data();
  const char* const end = word.data() + word.size();
  decimal.negative = at < end && *at == '-';
  if (decimal.negative) ++at;
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = -1;
  for (; at < end; ++at) {
    if (*at == '.' && decimals < 0 && count > 0) {
      decimals = 0;
      continue;
    }
    const unsigned digit = static_cast<unsigned char>(*at) - static_cast<unsigned>('0');
    if (digit > 9 || ++count > 15) return false;
    digits = digits * 10 + digit;
    if (decimals >= 0) ++decimals;
  }
  if (count == 0 || decimals == 0) return false;
  decimal.digits = digits;
  decimal.decimals = decimals < 0 ? 0 : decimals;
  return true;
}

// The decimal rounded as from_chars rounds, by one correctly rounded division; false where that
// cannot be sure. In double always. In float directly when both numbers fit a float's 24 bits, else
// through the double, taken only when it is no midpoint of two floats (there a second rounding
// could go the other way) and far from a float's ends.
template <typename Integer>
bool plainValue(const PlainDecimal& /*decimal*/, Integer& /*value*/) {
  return false;  // integers take from_chars' road, which refuses decimals
}

bool plainValue(const PlainDecimal& decimal, double& value) {
  const double quotient = static_cast<double>(decimal.digits) / kDoublePowers[decimal.decimals];
  value = decimal.negative ? -quotient : quotient;
  return true;
}

bool plainValue(const PlainDecimal& decimal, float& value) {
  float result = 0;
  if (decimal.digits <= (std::uint64_t{1} << 24) && decimal.decimals <= 10) {
    result = static_cast<float>(decimal.digits) / kFloatPowers[decimal.decimals];
  } else {
    const double quotient = static_cast<double>(decimal.digits) / kDoublePowers[decimal.decimals];
    std::uint64_t bits = 0;
    std::memcpy(&bits, &quotient, sizeof bits);
    // A float keeps 24 of the double's 53 significant bits: the 29 dropped ones at exactly half
    // make a midpoint.
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if ((bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28) || exponent < -120 ||
        exponent > 120) {
      return false;
    }
    result = static_cast<float>(quotient);
  }
  value = decimal.negative ? -result : result;
  return true;
}

template <typename Number>
bool readWord(std::string_view word, Number& value) {
  PlainDecimal decimal;
  if (readPlainDecimal(word, decimal) && plainValue(decimal, value)) return true;
  word = withoutPlus(word);
  if (word.empty()) return false;
  Number read{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), read);
  if (error != std::errc() || end != word.data() + word.size()) return false;
  value = read;
  return true;
}

template <typename... Format>
void append(std::string& out, double value, Format... format) {
  char text[400];  // the longest fixed double with 10 decimals is 320 characters
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, format...);
  if (error == std::errc()) out.append(text, end);
}

}  // namespace

bool readFloatWord(std::string_view word, float& value) { return readWord(word, value); }

bool readDoubleWord(std::string_view word, double& value) { return readWord(word, value); }

bool readIntWord(std::string_view word, std::int32_t& value) { return readWord(word, value); }

void appendFixed(std::string& out, double value, int decimals) {
  append(out, value, std::chars_format::fixed, decimals);
}

void appendShortest6(std::string& out, double value) {
  append(out, value, std::chars_format::general, 6);
}
