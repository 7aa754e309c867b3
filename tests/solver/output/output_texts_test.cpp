/*
 * Checks the exact text of the centre of mass and body swing lines, and that huge values or a
 * small buffer stay within bounds.
 */
#include "ck/output/output_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ck {
namespace {

TEST(OutputTexts, CentreOfMassAndBodySwingTexts) {
  char text[kOutputTextCapacity];
  // As a float, 0.0005 lies just above the tie and so prints as 0.001.
  const float p[3] = {1.0f, -0.25f, 0.0005f};
  FormatCentreOfMassText(text, sizeof text, 2, p);
  EXPECT_STREQ(text, "AID2-vect_Mass:1.000 -0.250 0.001 ||");
  FormatBodySwingText(text, sizeof text, 0, 18, p);
  EXPECT_STREQ(text, "AID0-vect_Body18:1.000 -0.250 0.001 ||");
}

TEST(OutputTexts, HugeValuesNeverOverflowTheBuffer) {
  char text[kOutputTextCapacity];
  const float big[3] = {-3.4e38f, 3.4e38f, -3.4e38f};
  const int written = FormatBodySwingText(text, sizeof text, -2147483647, 18, big);
  EXPECT_LT(written, static_cast<int>(sizeof text));
  EXPECT_EQ(std::string(text).substr(std::strlen(text) - 3), " ||");
  char small[16];
  FormatCentreOfMassText(small, sizeof small, 1, big);
  // 16 bytes take 15 characters and the closing zero.
  EXPECT_EQ(std::strlen(small), 15u);
}

}  // namespace
}  // namespace ck
