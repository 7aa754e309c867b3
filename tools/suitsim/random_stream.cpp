/*
 * Steps a 64-bit counter by a fixed odd constant and mixes each value into a random number;
 * uniform and gaussian draw from the same counter, so call order decides the results.
 */
#include "suitsim/random_stream.h"

#include <cmath>

namespace suitsim {
namespace {

// SplitMix64's finaliser: a good 64-bit mixing function.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

RandomStream::RandomStream(std::uint64_t seed, std::uint64_t purpose, std::uint64_t index)
    : state_(mix(mix(mix(seed) ^ purpose) ^ (index * 0x9e3779b97f4a7c15ULL))) {}

std::uint64_t RandomStream::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  return mix(state_);
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and nothing rounds up
// to 1.
double RandomStream::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double RandomStream::gaussian() {
  // Box-Muller; 1 - u keeps the logarithm finite.
  const double u = 1.0 - uniform();
  const double v = uniform();
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

}  // namespace suitsim
