/*
 * Checks the text line made from a recognised gesture and the table of gesture names. The line is
 * a hand token, "P" with the gesture id, the peak, the position and the bone vector with three
 * decimals each, and a closing "||". The name lookup covers ids 0 to 6 and gives null on either
 * side.
 */
#include "ck/session/action_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ck::GestureResult;

GestureResult result(int segment, int gesture, int peak) {
  GestureResult r;
  r.avatar = 1;
  r.segment = segment;
  r.gesture = gesture;
  r.peak = peak;
  r.position[0] = 1.0f;
  r.position[1] = -2.5f;
  r.position[2] = 0.1234f;
  r.boneVector[0] = 0.5f;
  r.boneVector[1] = -0.25f;
  r.boneVector[2] = 1.0f;
  return r;
}

struct TextCase {
  int segment;
  int gesture;
  int peak;
  const char* text;
};

class ActionText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ActionText, HasTheHandTokenIdPeakAndBoneValues) {
  const TextCase c = GetParam();
  char buffer[200];
  EXPECT_STREQ(ck::FormatActionText(result(c.segment, c.gesture, c.peak), buffer, sizeof buffer),
               c.text);
}

// Segment 10 is written as R and 14 as L. Another segment depends on the gesture: 7 becomes its
// own number for gesture 2 but NaN for gesture 5. The position value 0.1234 is printed as 0.123.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ActionText,
    ::testing::Values(TextCase{10, 2, 20, "R P2 20 1.000 -2.500 0.123 0.500 -0.250 1.000||"},
                      TextCase{14, 3, -7, "L P3 -7 1.000 -2.500 0.123 0.500 -0.250 1.000||"},
                      TextCase{10, 6, 9, "R P6 9 1.000 -2.500 0.123 0.500 -0.250 1.000||"},
                      TextCase{7, 5, 9, "NaN P5 9 1.000 -2.500 0.123 0.500 -0.250 1.000||"},
                      TextCase{7, 2, 0, "7 P2 0 1.000 -2.500 0.123 0.500 -0.250 1.000||"},
                      TextCase{-2147483647, 2, 0,
                               "-2147483647 P2 0 1.000 -2.500 0.123 0.500 -0.250 1.000||"}));

// Eight bytes hold the seven characters "R P2 20" and the terminator, so the text ends there and
// is still a valid string.
TEST(ActionTextBuffer, AShortBufferIsCutNotOverrun) {
  char buffer[8];
  ck::FormatActionText(result(10, 2, 20), buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), "R P2 20");
}

TEST(GestureNames, NameTheSevenIds) {
  EXPECT_STREQ(ck::GestureName(0), "Single tap");
  EXPECT_STREQ(ck::GestureName(1), "Double tap");
  EXPECT_STREQ(ck::GestureName(2), "Fire");
  EXPECT_STREQ(ck::GestureName(3), "In-ward flipping");
  EXPECT_STREQ(ck::GestureName(4), "Out-ward flipping");
  EXPECT_STREQ(ck::GestureName(5), "Single clap");
  EXPECT_STREQ(ck::GestureName(6), "Double clap");
  EXPECT_EQ(ck::GestureName(7), nullptr);
  EXPECT_EQ(ck::GestureName(-1), nullptr);
}

}  // namespace
