/*
 * Caches the processor query in a static local, initialised thread-safely on first call.
 */
#include "effects/kernels/Processor.h"

bool ProcessorRunsAvx() {
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return runs;
}
