// Shared by the kernels' sources: the sets each one defines.
#pragma once

#include "effects/kernels/BandRejectKernels.h"

// Defined by the vector kernels' sources; the AVX set is null in builds that do not hold it.
extern const BandRejectKernelSet kSse2BandRejectKernels;
const BandRejectKernelSet* AvxBandRejectKernels();

// The single-channel kernel of the vector sets: the straightforward loop with the gain applied
// kGainLag samples behind the filter.
void FilterLoneChannel(const BandRejectRun& run);
