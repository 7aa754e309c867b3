/*
 * Formats an avatar's centre of mass or one body's vector with three decimals. Both functions
 * return snprintf's result, the length the full text needs, so a value of size or more means the
 * text in out was cut.
 */
#include "ck/output/output_texts.h"

#include <cstdio>

namespace ck {

namespace {

double d(float v) { return static_cast<double>(v); }

}  // namespace

int FormatCentreOfMassText(char* out, std::size_t size, int avatar, const float p[3]) {
  return std::snprintf(out, size, "AID%d-vect_Mass:%0.3f %0.3f %0.3f ||", avatar, d(p[0]), d(p[1]),
                       d(p[2]));
}

int FormatBodySwingText(char* out, std::size_t size, int avatar, int bone, const float v[3]) {
  return std::snprintf(out, size, "AID%d-vect_Body%d:%0.3f %0.3f %0.3f ||", avatar, bone, d(v[0]),
                       d(v[1]), d(v[2]));
}

}  // namespace ck
