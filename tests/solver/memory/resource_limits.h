// An address-space limit and a thread limit for this test program.
//
// A real address-space limit (setrlimit RLIMIT_AS) cannot be used under AddressSanitizer, which
// reserves terabytes of shadow memory at start, and its allocator aborts instead of throwing
// when memory runs out. This program therefore replaces the global operator new and delete: they
// keep count of the bytes in use and, while a limit is set, refuse any allocation that would
// pass it (std::bad_alloc, or null for the nothrow forms), as an exhausted address space does.
// It also replaces pthread_create, which fails with EAGAIN while threads are refused.
#pragma once

#include <cstddef>

namespace limits {

std::size_t bytesInUse();

// Allows `bytes` more than are in use when it is made; lifted when it goes.
class MemoryLimit {
 public:
  explicit MemoryLimit(std::size_t bytes);
  ~MemoryLimit();
  MemoryLimit(const MemoryLimit&) = delete;
  MemoryLimit& operator=(const MemoryLimit&) = delete;
};

// No new thread starts while it exists.
class NoNewThreads {
 public:
  NoNewThreads();
  ~NoNewThreads();
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;
};

}  // namespace limits
