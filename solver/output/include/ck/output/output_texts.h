// The short texts that solved frames send through the callbacks: centre of mass and body swing.
// Every formatter writes into the caller's buffer and never past its size.
#pragma once

#include <cstddef>

namespace ck {

// Room for any of the texts, whatever the magnitude of the numbers ("%0.3f" of the largest
// float is 44 characters).
constexpr std::size_t kOutputTextCapacity = 256;

// "AID%d-vect_Mass:%0.3f %0.3f %0.3f ||"
int FormatCentreOfMassText(char* out, std::size_t size, int avatar, const float point[3]);
// "AID%d-vect_Body%d:%0.3f %0.3f %0.3f ||"
int FormatBodySwingText(char* out, std::size_t size, int avatar, int bone, const float vector[3]);

}  // namespace ck
