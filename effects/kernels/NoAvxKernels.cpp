// Builds without the AVX kernels (the 32-bit one: its compiler does not align the stack for
// 32-byte spills).
#include "effects/kernels/KernelSets.h"

const BandRejectKernelSet* AvxBandRejectKernels() { return nullptr; }
