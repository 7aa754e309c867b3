// Numbers of BVH text, read and written in the C locale's form whatever the program's locale: a Qt
// program takes the user's, whose decimal separator may be a comma, and BVH text always has a
// point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads a whole word as a number (a "+" in front is allowed); false when the word holds anything
// else.
bool readFloatWord(std::string_view word, float& value);
bool readDoubleWord(std::string_view word, double& value);
bool readIntWord(std::string_view word, std::int32_t& value);

// Appends the value in fixed notation with that many decimals; a negative zero keeps its sign.
void appendFixed(std::string& out, double value, int decimals);
// Appends the value as printf's "%g" and a text stream's default format write it: six
// significant digits, trailing zeros dropped, a negative zero with its sign.
void appendShortest6(std::string& out, double value);
