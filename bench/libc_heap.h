// glibc's own allocator, for benchmarks that replace malloc, calloc, realloc and free with
// versions that count or measure and then hand the call on.
#ifndef BENCH_LIBC_HEAP_H
#define BENCH_LIBC_HEAP_H

#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
}

#endif
