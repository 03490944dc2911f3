// Every call to the allocator in this process, counted: the test program replaces malloc and
// its kin, which the libraries it loads call too.
#pragma once

#include <cstdint>

// Allocations, reallocations and releases so far, on any thread.
uint64_t AllocatorCalls();
