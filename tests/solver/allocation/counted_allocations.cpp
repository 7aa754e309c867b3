/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * count allocations while a CountedAllocations object lives. The switch, the counter and the first
 * size are process-wide atomics, so allocations from other threads count too. The frame helper
 * opens one such scope around each measured push and adds up the results.
 */
#include "counted_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "CkLib.h"
#include "support/sensor_samples.h"

namespace allocation_test {
namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<std::size_t> g_firstSize{0};

void* countedAllocation(std::size_t size) {
  // With counting off the && stops before the counter is touched. fetch_add returns the old value,
  // so just the allocation that moves the counter from 0 to 1 records its size.
  if (g_counting.load(std::memory_order_relaxed) && g_allocations.fetch_add(1) == 0) {
    g_firstSize = size;
  }
  // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
  // asks for one.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

CountedAllocations::CountedAllocations() {
  g_allocations = 0;
  g_firstSize = 0;
  // Switched on last, so that no allocation is counted and then wiped by the resets above.
  g_counting = true;
}

CountedAllocations::~CountedAllocations() { g_counting = false; }

long CountedAllocations::count() const { return g_allocations.load(); }

std::size_t CountedAllocations::firstSize() const { return g_firstSize.load(); }

std::vector<std::uint8_t> bindFullBody() {
  std::vector<std::uint8_t> ids;
  for (int bone = 0; bone < 21; ++bone) {
    CkBindSensor(0, bone, bone + 1);
    ids.push_back(static_cast<std::uint8_t>(bone + 1));
  }
  return ids;
}

long allocationsOfLaterFrames(const std::vector<std::uint8_t>& sensorIds, int warmUp, int frames,
                              const std::function<void(int)>& beforeFrame) {
  // The frames are built before any scope opens, which keeps the helper's own allocations out of
  // the result. Ids wrap at one byte: frame 256 gets id 0.
  std::vector<testsupport::Bytes> stream;
  for (int id = 0; id < warmUp + frames; ++id) {
    stream.push_back(testsupport::deviceFrame(static_cast<std::uint8_t>(id & 0xFF), sensorIds));
  }
  long allocated = 0;
  for (int i = 0; i < warmUp + frames; ++i) {
    const testsupport::Bytes& bytes = stream[static_cast<std::size_t>(i)];
    if (i < warmUp) {
      CkPushData(bytes.data(), static_cast<int>(bytes.size()));
      continue;
    }
    if (beforeFrame) beforeFrame(i);
    // A new scope for each frame restarts the count at 0, so it is added to the sum before the
    // scope closes.
    CountedAllocations allocations;
    CkPushData(bytes.data(), static_cast<int>(bytes.size()));
    allocated += allocations.count();
  }
  return allocated;
}

}  // namespace allocation_test

using allocation_test::countedAllocation;

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAllocation(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
