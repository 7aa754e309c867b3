/*
 * Makes memory or threads run out on demand by replacing the global new and delete operators and
 * pthread_create for the whole program. Scoped objects set process-wide atomics that the
 * replacements consult, and their destructors lift the restriction. Direct malloc calls are not
 * counted.
 */
#include "resource_limits.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace limits {
namespace {

// Every block carries its size in front, so that delete can count it off.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::atomic<std::size_t> g_inUse{0};
// The highest total allowed in use, not the amount still left.
std::atomic<std::size_t> g_limit{0};  // 0: none
std::atomic<bool> g_noThreads{false};

void* allocate(std::size_t size) {
  const std::size_t limit = g_limit.load();
  // With 1000 bytes in use, MemoryLimit(500) sets 1500: a request for 500 passes, one for 501
  // fails. Freed blocks make room again. Headers are not counted.
  if (limit != 0 && g_inUse.load() + size > limit) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  g_inUse.fetch_add(size);
  // The header is one maximum alignment long, so the caller's pointer stays as aligned as
  // malloc's.
  return block + kHeader;
}

void* allocateOrThrow(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  // Steps back to the address malloc gave, which holds the size and is the only one free accepts.
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  g_inUse.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

std::size_t bytesInUse() { return g_inUse.load(); }

MemoryLimit::MemoryLimit(std::size_t bytes) { g_limit = g_inUse.load() + bytes; }
// Clears the limit rather than restoring an earlier one, so limits do not nest.
MemoryLimit::~MemoryLimit() { g_limit = 0; }

NoNewThreads::NoNewThreads() { g_noThreads = true; }
NoNewThreads::~NoNewThreads() { g_noThreads = false; }

}  // namespace limits

void* operator new(std::size_t size) { return limits::allocateOrThrow(size); }
void* operator new[](std::size_t size) { return limits::allocateOrThrow(size); }
// The nothrow forms report a refusal as null, where the plain ones throw bad_alloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return limits::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return limits::allocate(size);
}
void operator delete(void* p) noexcept { limits::release(p); }
void operator delete[](void* p) noexcept { limits::release(p); }
// The size passed in is ignored, since the header already has it.
void operator delete(void* p, std::size_t) noexcept { limits::release(p); }
void operator delete[](void* p, std::size_t) noexcept { limits::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { limits::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { limits::release(p); }

// Forwards to the next pthread_create (the sanitizer's, then the C library's) unless refused.
// Visible to the libraries of the program, so that std::thread comes here.
extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread,
                                                                     const pthread_attr_t* attr,
                                                                     void* (*start)(void*),
                                                                     void* arg) {
  // EAGAIN is the standard result for lacking resources; std::thread turns it into a system_error.
  if (limits::g_noThreads.load()) return EAGAIN;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // RTLD_NEXT skips this definition, which would otherwise call itself. The lookup happens once.
  static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return next(thread, attr, start, arg);
}
