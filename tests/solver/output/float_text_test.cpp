#include "bvh_text/float_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace ck {
namespace {

std::string fast(float value) {
  char text[kMaxFloatFixedText + 1];
  char* end = writeFloatFixed6(text, value);
  return std::string(text, end);
}

std::string printed(float value) {
  char text[kMaxFloatFixedText + 16];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

float fromBits(std::uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(FloatText, CornerCasesReadAsPrintfWritesThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "0.000000"},
      {-0.0f, "-0.000000"},
      {-1e-9f, "-0.000000"},          // rounds to zero, keeps its sign
      {0.0078125f, "0.007812"},       // exact tie, even digit kept
      {0.0234375f, "0.023438"},       // exact tie, odd digit rounded up
      {-0.0078125f, "-0.007812"},     //
      {0.9999999f, "1.000000"},       // rounds up into the next digit
      {-99.9999999f, "-100.000000"},  //
      {123.456f, "123.456001"},       // the float's own value, not the literal
      {1.5e-7f, "0.000000"},          //
      {5.0000006e-7f, "0.000001"},    // just above half a millionth
      {std::ldexp(1.0f, 43), "8796093022208.000000"},
      {std::ldexp(1.0f, 44), "17592186044416.000000"},
      {FLT_MAX, "340282346638528859811704183484516925440.000000"},
      {-FLT_MAX, "-340282346638528859811704183484516925440.000000"},
      {FLT_MIN, "0.000000"},
      {-FLT_TRUE_MIN, "-0.000000"},
      {inf, "inf"},
      {-inf, "-inf"},
      {nan, "nan"},
      {-nan, "-nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fast(c.value), c.text) << c.text;
    EXPECT_EQ(fast(c.value), printed(c.value)) << c.text;
  }
}

// Every float within each binade's edges, exact ties of every size and random values: the text
// must be printf's to the last character.
TEST(FloatText, SameTextAsPrintfOverManyValues) {
  std::mt19937 random(20261217);
  int mismatches = 0;
  auto check = [&](float value) {
    const std::string a = fast(value);
    const std::string b = printed(value);
    if (a != b && ++mismatches <= 10) ADD_FAILURE() << b << " written as " << a;
  };
  // Exact ties: k / 2^n for n = 7..26 fall on half a millionth for some k.
  for (int n = 7; n <= 26; ++n) {
    for (int k = -3000; k <= 3000; ++k) check(std::ldexp(static_cast<float>(k), -n));
  }
  // Both sides of every power of two, the largest normal exponents and the subnormals included.
  for (int biased = 0; biased < 255; ++biased) {
    for (std::uint32_t low = 0; low < 8; ++low) {
      const std::uint32_t bits = static_cast<std::uint32_t>(biased) << 23;
      check(fromBits(bits | low));
      check(fromBits(bits | (0x7FFFFFu - low)));
      check(fromBits(0x80000000u | bits | low));
    }
  }
  // Any bit pattern, NaNs and infinities included.
  std::uniform_int_distribution<std::uint32_t> anyBits;
  for (int i = 0; i < 100000; ++i) check(fromBits(anyBits(random)));
  // The range that joint angles and positions take.
  std::uniform_real_distribution<float> angles(-400.0f, 400.0f);
  for (int i = 0; i < 200000; ++i) check(angles(random));
  std::uniform_real_distribution<float> small(-0.01f, 0.01f);
  for (int i = 0; i < 100000; ++i) check(small(random));
  EXPECT_EQ(mismatches, 0);
}

// Every number of decimals: printf's "%.Nf" and std::to_chars' fixed text of the value as a
// double, to the last character.
TEST(FloatText, EveryNumberOfDecimalsWritesPrintfsText) {
  std::mt19937 random(20261218);
  std::uniform_int_distribution<std::uint32_t> anyBits;
  std::uniform_real_distribution<float> angles(-400.0f, 400.0f);
  for (int decimals = 0; decimals <= kMaxFloatFixedDecimals; ++decimals) {
    SCOPED_TRACE(decimals);
    int mismatches = 0;
    auto check = [&](float value) {
      char text[maxFloatFixedText(kMaxFloatFixedDecimals) + 1];
      const std::string fast(text, writeFloatFixed(text, value, decimals));
      char wanted[512];
      std::snprintf(wanted, sizeof wanted, "%.*f", decimals, static_cast<double>(value));
      char chars[512];
      const auto written = std::to_chars(chars, chars + sizeof chars, static_cast<double>(value),
                                         std::chars_format::fixed, decimals);
      const bool finite = std::isfinite(value);
      if ((fast != wanted || (finite && fast != std::string(chars, written.ptr))) &&
          ++mismatches <= 10) {
        ADD_FAILURE() << wanted << " written as " << fast;
      }
    };
    for (int n = 0; n <= 40; ++n) {
      for (int k = -300; k <= 300; ++k) check(std::ldexp(static_cast<float>(k), -n));
    }
    for (int biased = 0; biased < 255; ++biased) {
      for (std::uint32_t low = 0; low < 4; ++low) {
        const std::uint32_t bits = static_cast<std::uint32_t>(biased) << 23;
        check(fromBits(bits | low));
        check(fromBits(0x80000000u | bits | (0x7FFFFFu - low)));
      }
    }
    for (int i = 0; i < 20000; ++i) check(fromBits(anyBits(random)));
    for (int i = 0; i < 20000; ++i) check(angles(random));
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace ck
