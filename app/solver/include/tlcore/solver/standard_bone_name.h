// The names of the standard bone table.
#pragma once

#include <string>

namespace tlcore {
namespace solver {

// The name of a standard bone, 0 ("Hips") to 166, as the library names it; empty outside that
// range.
std::string StandardBoneName(int index);

}  // namespace solver
}  // namespace tlcore
