// The action-recognition text handed to the client for a recognised gesture.
#pragma once

#include <cstddef>

#include "ck/session/gesture_recogniser.h"

namespace ck {

constexpr int kGestureCount = 7;

// "Single tap" ... "Double clap" for ids 0..6; null for any other id.
const char* GestureName(int gesture);

// Formats "<hand> P<id> <peak> <position x y z> <bone vector x y z>||" into the buffer and
// returns it. The hand is "R" for bone 10, "L" for bone 14, "NaN" for a clap of another bone,
// else the bone number.
const char* FormatActionText(const GestureResult& result, char* buffer, std::size_t size);

}  // namespace ck
