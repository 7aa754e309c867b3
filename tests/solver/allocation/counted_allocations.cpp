#include "counted_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocation_test {
namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<std::size_t> g_firstSize{0};

void* countedAllocation(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed) && g_allocations.fetch_add(1) == 0) {
    g_firstSize = size;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

CountedAllocations::CountedAllocations() {
  g_allocations = 0;
  g_firstSize = 0;
  g_counting = true;
}

CountedAllocations::~CountedAllocations() { g_counting = false; }

long CountedAllocations::count() const { return g_allocations.load(); }

std::size_t CountedAllocations::firstSize() const { return g_firstSize.load(); }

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
