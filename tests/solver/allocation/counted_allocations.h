// Counts the allocations of this test program (every global operator new) while a scope asks
// for it.
#pragma once

#include <cstddef>

namespace allocation_test {

// Counting runs from construction to destruction; count() is what it saw so far. One at a time.
class CountedAllocations {
 public:
  CountedAllocations();
  ~CountedAllocations();
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;

  long count() const;
  // Size of the first allocation counted (0 if none), to point at the culprit when one appears.
  std::size_t firstSize() const;
};

}  // namespace allocation_test
