// The one exception type of the simulator: every message says what was wrong and where.
#pragma once

#include <stdexcept>

namespace suitsim {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace suitsim
