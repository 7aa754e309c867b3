// The last result of a pure conversion of angles or rotations, kept with the exact bits of its
// input: a bone whose input did not change since the last frame (an unused bone, a prop without a
// sensor, a finger without one) gets its result back without recomputing it.
#pragma once

#include <cstring>

namespace ck {

// Inputs of N floats and two integer parameters (rotation orders), Out floats out.
template <int N, int Out = 3>
class BitsMemo {
 public:
  // Copies the remembered angles to out when the input bits and parameters are the last ones.
  bool Find(const float* in, int first, int second, float* out) const {
    if (!valid_ || first != first_ || second != second_ || std::memcmp(in, in_, sizeof in_) != 0) {
      return false;
    }
    std::memcpy(out, out_, sizeof out_);
    return true;
  }
  void Keep(const float* in, int first, int second, const float* out) {
    std::memcpy(in_, in, sizeof in_);
    std::memcpy(out_, out, sizeof out_);
    first_ = first;
    second_ = second;
    valid_ = true;
  }

 private:
  float in_[N] = {};
  float out_[Out] = {};
  int first_ = 0;
  int second_ = 0;
  bool valid_ = false;
};

}  // namespace ck
