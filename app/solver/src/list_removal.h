// Taking a listener out of a plain list of listeners.
#pragma once

#include <algorithm>

namespace tlcore {
namespace solver {
namespace internal {

// Removes the first occurrence of item; a list without it stays as it is.
template <typename List, typename Item>
void RemoveFirst(List& list, Item item) {
  const auto found = std::find(list.begin(), list.end(), item);
  if (found != list.end()) list.erase(found);
}

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
