// Text of a float exactly as printf's "%f" writes it (six decimals, rounded half to even on
// exact ties, "-" on every negative value and on negative zero, "nan" and "inf" spelled as
// glibc spells them), without printf's multi-precision road.
#pragma once

namespace ck {

// Longest text: 39 integer digits, sign, point and six decimals.
constexpr int kMaxFloatFixedText = 48;

// Writes the text at out (at most kMaxFloatFixedText characters, no terminating zero) and
// returns the end of what was written.
char* writeFloatFixed6(char* out, float value);

}  // namespace ck
