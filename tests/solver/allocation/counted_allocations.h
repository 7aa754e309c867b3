// Counts the allocations of this test program (every global operator new) while a scope asks
// for it, and pushes the device frames whose allocations the tests count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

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

// Binds sensors 1 to 21 to bones 0 to 20 of avatar 0 (a full body) and returns their ids.
std::vector<std::uint8_t> bindFullBody();

// Pushes `warmUp` device frames of the given sensors through the C interface, then `frames` more,
// and returns the allocations of those. beforeFrame, when given, runs uncounted before each
// counted frame with the frame's index.
long allocationsOfLaterFrames(const std::vector<std::uint8_t>& sensorIds, int warmUp, int frames,
                              const std::function<void(int)>& beforeFrame = {});

}  // namespace allocation_test
