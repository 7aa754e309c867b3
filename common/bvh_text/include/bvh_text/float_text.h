// Text of a float exactly as printf's "%.Nf" writes it (N decimals, rounded half to even on exact
// ties, "-" on every negative value and on negative zero, "nan" and "inf" spelled as glibc spells
// them), without printf's multi-precision road: the library's BVH export and the application's
// BVH documents write their frame values with it.
#pragma once

namespace ck {

// The most decimals writeFloatFixed takes.
constexpr int kMaxFloatFixedDecimals = 10;
// Longest text with that many decimals: 39 integer digits, sign, point and the decimals.
constexpr int maxFloatFixedText(int decimals) { return 41 + decimals; }
// Longest text of writeFloatFixed6 (with room to spare).
constexpr int kMaxFloatFixedText = 48;

// Writes the text with 'decimals' decimals (0 to kMaxFloatFixedDecimals) at out (at most
// maxFloatFixedText(decimals) characters, no terminating zero) and returns the end of what was
// written.
char* writeFloatFixed(char* out, float value, int decimals);

// "%f": six decimals.
char* writeFloatFixed6(char* out, float value);

}  // namespace ck
