// The band-reject filter's vector kernels: several channels side by side, one channel per
// lane, with the straightforward loop's operations (effects/BandRejectStep.h) in the same
// order, so that their outputs are bit-identical to its. No kernel allocates; all run on the
// caller's (audio) thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/BandRejectLoop.h"

using BandRejectKernel = void (*)(const BandRejectRun& run);

// The kernels for groups of channels that a processor can run; null where a set has none of
// that width.
struct BandRejectKernelSet {
  const char* name;
  BandRejectKernel single;
  BandRejectKernel pair;
  BandRejectKernel quad;
  BandRejectKernel octet;
};

// The kernel sets this build holds (the straightforward loop first), and the best one this
// processor runs, chosen once.
std::size_t BandRejectKernelSetCount();
const BandRejectKernelSet& BandRejectKernelSetAt(std::size_t index);
const BandRejectKernelSet& SelectedBandRejectKernels();

// Runs the channels of `run` through the set's kernels in groups, in channel order: each group
// as many channels as the narrowest kernel that takes all that are left (its spare lanes
// idle), or as the widest; a lone channel takes the set's single kernel, or the straightforward
// loop in a set without one. A group whose sample arrays overlap takes the straightforward
// loop, which filters one channel after the other.
void RunBandRejectKernels(const BandRejectKernelSet& set, const BandRejectRun& run);

// True when two of the channels' first `sampleCount` samples share memory.
bool ChannelsOverlap(float* const* channels, std::size_t channelCount, uint32_t sampleCount);
