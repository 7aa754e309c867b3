// Words of BVH text read as numbers: printf's "%f" form takes a road of its own, which must give
// the float and the double that std::from_chars gives, to the last bit, and leave every other word
// to from_chars.
#include "bvh_text/bvh_numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

template <typename Number>
std::uint64_t bitsOf(Number value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

// The word as from_chars reads it (a "+" in front dropped); false when it refuses the word.
template <typename Number>
bool fromChars(std::string word, Number& value) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.erase(0, 1);
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

int g_mismatches = 0;

void expectSameAsFromChars(const std::string& word) {
  float expectedFloat = 0;
  float readFloat = 0;
  const bool floatRead = readFloatWord(word, readFloat);
  if (floatRead != fromChars(word, expectedFloat) ||
      (floatRead && bitsOf(readFloat) != bitsOf(expectedFloat))) {
    if (++g_mismatches <= 10) ADD_FAILURE() << "float of " << word;
  }
  double expectedDouble = 0;
  double readDouble = 0;
  const bool doubleRead = readDoubleWord(word, readDouble);
  if (doubleRead != fromChars(word, expectedDouble) ||
      (doubleRead && bitsOf(readDouble) != bitsOf(expectedDouble))) {
    if (++g_mismatches <= 10) ADD_FAILURE() << "double of " << word;
  }
}

std::string printed(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(BvhNumbers, WordsReadAsFromCharsReadsThem) {
  g_mismatches = 0;
  const char* const words[] = {"0",
                               "-0",
                               "0.000000",
                               "-0.000000",
                               "1",
                               "-1",
                               "12.",
                               ".5",
                               "-.5",
                               "+1.5",
                               "+-1",
                               "-+1",
                               "1e2",
                               "1.5e-3",
                               "nan",
                               "-nan",
                               "inf",
                               "-inf",
                               "abc",
                               "1.2.3",
                               "1-2",
                               "--1",
                               "-",
                               ".",
                               "",
                               "16777216.0",
                               "16777217.0",
                               "16777218.0",
                               "16777219.0",
                               "33554435.0",
                               "0.000000059604644775390625",
                               "999999999999999",
                               "9999999999999999",
                               "1234567.890123456",
                               "0.1",
                               "0.2",
                               "0.3",
                               "340282346638528859811704183484516925440.000000",
                               "1e39",
                               "123.456001"};
  for (const char* word : words) expectSameAsFromChars(word);
  // Midpoints between neighbouring floats, written with all their digits, and their neighbours.
  for (int exponent = -20; exponent <= 30; ++exponent) {
    for (double m : {1.0, 1.5, 1.25, 1.75}) {
      const double value = std::ldexp(m, exponent);
      const float below = static_cast<float>(value);
      const double midpoint =
          (static_cast<double>(below) + static_cast<double>(std::nextafter(below, 1e30f))) / 2;
      for (const char* format : {"%.6f", "%.10f", "%.15g", "%.1f"}) {
        expectSameAsFromChars(printed(format, midpoint));
        expectSameAsFromChars(printed(format, -midpoint));
      }
    }
  }
  // The library's frame values: floats written with "%f", and other numbers of decimals.
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> angles(-400.0f, 400.0f);
  std::uniform_real_distribution<float> exponents(-12.0f, 12.0f);
  for (int i = 0; i < 200000; ++i) {
    const float angle = angles(random);
    expectSameAsFromChars(printed("%f", angle));
    const double wide = std::pow(10.0, exponents(random)) * (i % 2 == 0 ? 1 : -1);
    for (const char* format : {"%.3f", "%.8f", "%.12f", "%.0f"}) {
      expectSameAsFromChars(printed(format, wide));
    }
  }
  EXPECT_EQ(g_mismatches, 0);
}

TEST(BvhNumbers, IntegersRefuseDecimals) {
  std::int32_t value = 7;
  EXPECT_TRUE(readIntWord("-12", value));
  EXPECT_EQ(value, -12);
  EXPECT_FALSE(readIntWord("1.5", value));
  EXPECT_FALSE(readIntWord("1.0", value));
  EXPECT_EQ(value, -12);
}

}  // namespace
