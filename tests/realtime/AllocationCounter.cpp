// The program's own malloc family, counting each call and passing it to the C library's. A
// library loaded into the program binds its calls to the program's definitions, which come
// first in the search order; operator new and delete of the C++ run time allocate through
// them as well.
#include "tests/realtime/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<uint64_t> calls{0};

void Count() { calls.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

uint64_t AllocatorCalls() { return calls.load(std::memory_order_relaxed); }

#define ALLOCATOR extern "C" __attribute__((visibility("default")))

ALLOCATOR void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}

ALLOCATOR void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}

ALLOCATOR void* realloc(void* pointer, std::size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}

ALLOCATOR void* reallocarray(void* pointer, std::size_t count, std::size_t size) {
  Count();
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(pointer, bytes);
}

ALLOCATOR void free(void* pointer) {
  // free(nullptr) does nothing; hosts and run times call it freely.
  if (pointer != nullptr) Count();
  __libc_free(pointer);
}

ALLOCATOR void* memalign(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

ALLOCATOR void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

ALLOCATOR int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  Count();
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *out = pointer;
  return 0;
}

ALLOCATOR void* valloc(std::size_t size) {
  Count();
  return __libc_valloc(size);
}

ALLOCATOR void* pvalloc(std::size_t size) {
  Count();
  return __libc_pvalloc(size);
}
