// A small seeded random generator whose output is the same on every platform and standard
// library, so that a seed names one recording everywhere.
#pragma once

#include <cstdint>

namespace suitsim {

class RandomStream {
 public:
  // One independent stream per (seed, purpose, index): switching one imperfection on does not
  // change the values of another.
  RandomStream(std::uint64_t seed, std::uint64_t purpose, std::uint64_t index);

  std::uint64_t next();
  double uniform();   // [0, 1)
  double gaussian();  // mean 0, standard deviation 1

 private:
  std::uint64_t state_;
};

}  // namespace suitsim
