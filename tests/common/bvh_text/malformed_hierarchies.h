// Hierarchy texts that leave the BVH grammar, each with what is wrong with it: the BVH text parser
// judges them not well-formed, and every reader that takes only well-formed text refuses them.
#pragma once

#include <string>
#include <vector>

namespace bvhtexts {

struct MalformedText {
  const char* what;
  // A std::string and not a char pointer, because one case carries a zero byte inside its text:
  // the literal is built with the explicit length 20, so the byte and the brace after it survive,
  // where a C string would end at the name.
  std::string text;
};

// Returns a fresh list by value, so a caller may change its copy. Two of the numbers fail in ways
// a general parser could let through: the C library reads "nan" as a number, and 1e999 lies beyond
// a double's largest value, about 1.8e308. When adding a case, keep the rest of the text
// well-formed, or a refusal no longer shows which fault caused it.
inline std::vector<MalformedText> malformedHierarchies() {
  // Kept apart from the offset so that a case can spoil or drop OFFSET while the count of 3 still
  // matches its three names.
  const std::string rotations = "CHANNELS 3 Zrotation Xrotation Yrotation";
  // A complete joint body. The cases about braces, names and roots reuse it unchanged, so their
  // fault lies in the structure around the joint and not in its contents.
  const std::string body = "OFFSET 0 1 2 " + rotations;
  return {
      {"empty", ""},
      {"blank", " \n\t "},
      {"no HIERARCHY", "ROOT A { " + body + " }"},
      {"HIERARCHY alone", "HIERARCHY"},
      {"no ROOT", "HIERARCHY JOINT A { " + body + " }"},
      {"no name", "HIERARCHY ROOT { " + body + " }"},
      {"a name stopped by an underscore", "HIERARCHY ROOT Left_Arm { " + body + " }"},
      {"control character in a name", std::string("HIERARCHY ROOT A\0 { ", 20) + body + " }"},
      {"no opening brace", "HIERARCHY ROOT A " + body + " }"},
      {"closing brace missing", "HIERARCHY ROOT A { " + body + " JOINT B { " + body + " }"},
      {"closing brace extra", "HIERARCHY ROOT A { " + body + " } }"},
      {"second root", "HIERARCHY ROOT A { " + body + " } ROOT B { " + body + " }"},
      {"a word after the root", "HIERARCHY ROOT A { " + body + " } MOTIONS"},
      {"letters for a number", "HIERARCHY ROOT A { OFFSET 0 x 2 " + rotations + " }"},
      {"two points in a number", "HIERARCHY ROOT A { OFFSET 0 1.2.3 2 " + rotations + " }"},
      {"not a number", "HIERARCHY ROOT A { OFFSET 0 nan 2 " + rotations + " }"},
      {"too large", "HIERARCHY ROOT A { OFFSET 0 1e999 2 " + rotations + " }"},
      {"two offset values", "HIERARCHY ROOT A { OFFSET 0 1 " + rotations + " }"},
      {"no OFFSET", "HIERARCHY ROOT A { " + rotations + " }"},
      {"CHANNELS before OFFSET", "HIERARCHY ROOT A { " + rotations + " OFFSET 0 1 2 }"},
      {"a second OFFSET", "HIERARCHY ROOT A { " + body + " OFFSET 0 1 2 }"},
      {"no CHANNELS", "HIERARCHY ROOT A { OFFSET 0 1 2 }"},
      {"channel count not a number",
       "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS three Xrotation Yrotation Zrotation }"},
      {"unknown channel",
       "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 3 Xrotation Yrotation Wrotation }"},
      {"a channel name that only begins like one",
       "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 3 Xrotation Yrotation Zrotations }"},
      {"channels cut short", "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 6 Xposition Yposition"},
      {"fewer channel names than the count",
       "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 4 Xrotation Yrotation Zrotation }"},
      {"End without Site", "HIERARCHY ROOT A { " + body + " End { OFFSET 0 0 1 } }"},
      {"end site without offset", "HIERARCHY ROOT A { " + body + " End Site { } }"},
      {"two end sites",
       "HIERARCHY ROOT A { " + body + " End Site { OFFSET 0 0 1 } End Site { OFFSET 0 0 1 } }"},
      {"stray word", "HIERARCHY ROOT A { " + body + " Joint B { " + body + " } }"},
  };
}

}  // namespace bvhtexts
