// The body's segment part lengths (metres) and the sizes derived from them.
#pragma once

namespace ck {

constexpr int kPartLengthCount = 23;

struct PartLengths {
  float firstPart[kPartLengthCount] = {};
  float secondPart[kPartLengthCount] = {};
  float heelHeight = 0.06f;
  float hipWidth = 0.2f;
  float hipHeight = 0;
};

}  // namespace ck
