/*
 * Turns a gesture result into one line of text and a gesture id into a readable name. Neither
 * function keeps state: the text goes into the caller's buffer, and the names sit in a constant
 * table.
 */
#include "ck/session/action_text.h"

#include <cstdio>

namespace ck {
namespace {

// Indexed by GestureId, so the order must follow the enumerators: 4 gives "Out-ward flipping".
const char kGestureNames[kGestureCount][20] = {
    "Single tap",        "Double tap",  "Fire",        "In-ward flipping",
    "Out-ward flipping", "Single clap", "Double clap",
};

}  // namespace

const char* GestureName(int gesture) {
  // Null for an id outside the table, so test the result before printing it.
  return gesture >= 0 && gesture < kGestureCount ? kGestureNames[gesture] : nullptr;
}

const char* FormatActionText(const GestureResult& result, char* buffer, std::size_t size) {
  // Room for any int, so that an unusual bone number cannot overrun the token.
  char hand[12];
  if (result.segment == GestureRecogniser::kRightHand) {
    std::snprintf(hand, sizeof hand, "R");
  } else if (result.segment == GestureRecogniser::kLeftHand) {
    std::snprintf(hand, sizeof hand, "L");
  } else if (result.gesture == kGestureSingleClap || result.gesture == kGestureDoubleClap) {
    // Reached only when the segment is neither hand: a clap carrying segment 10 prints "R".
    std::snprintf(hand, sizeof hand, "NaN");
  } else {
    std::snprintf(hand, sizeof hand, "%d", static_cast<int>(result.segment));
  }
  // Segment 14, gesture 2 and peak 7 begin "L P2 7 ". Text longer than size - 1 characters is cut,
  // losing the closing "||" first.
  std::snprintf(buffer, size, "%s P%d %d %0.3f %0.3f %0.3f %0.3f %0.3f %0.3f||", hand,
                static_cast<int>(result.gesture), static_cast<int>(result.peak),
                static_cast<double>(result.position[0]), static_cast<double>(result.position[1]),
                static_cast<double>(result.position[2]), static_cast<double>(result.boneVector[0]),
                static_cast<double>(result.boneVector[1]),
                static_cast<double>(result.boneVector[2]));
  return buffer;
}

}  // namespace ck
