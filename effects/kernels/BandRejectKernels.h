// The band-reject filter's inner loops. Every kernel computes, per channel and sample,
//   y = (((x0·a0 + x1·a1) + x2·a2) − y1·b1) − y2·b2
// in double, in this order, without fused multiply-add, and stores y rounded to float. The
// vector kernels run several channels side by side, one channel per lane, with the same
// operations in the same order, so their outputs are bit-identical to the straightforward
// loop's. No kernel allocates; all run on the caller's (audio) thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/kernels/GainLag.h"
#include "effects/kernels/HistorySettling.h"

struct BandRejectCoefficients {
  double a0, a1, a2, b1, b2;
};

// One kernel call: `channelCount` channels of `sampleCount` samples each, filtered in place.
// Channel c keeps x1 (y1) in element 4c of the history arrays and x2 (y2) in element 4c + 1.
struct BandRejectRun {
  float* const* channels;
  std::size_t channelCount;
  uint32_t sampleCount;
  BandRejectCoefficients k;
  double* inputHistory;
  double* outputHistory;
  // When set, each filtered float is then multiplied by `gain` in double and rounded to float
  // again: the gain effect's pass, done in the filter's pass.
  bool scaled;
  double gain;
};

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

// The straightforward loop, one channel after the other (defined beside the coefficients, in
// effects/BandRejectEffect.cpp): the reference for the other kernels and the path of channels
// whose arrays overlap.
void FilterChannelsReference(const BandRejectRun& run);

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

// One channel of the straightforward loop with its gain (the `scaled` pass), one sample at a
// time, with the same operations in the same order: for a caller that does work of its own
// with each sample (the response measurement takes the peak as it goes). The caller settles
// the history where a kernel call over the same samples would.
struct BandRejectChannel {
  BandRejectCoefficients k;
  double x1, x2, y1, y2;
  // When set, samples pass through the filter unchanged, to the gain. Callers pass it again as
  // kBypassed, which keeps the branch out of their loops.
  bool bypassed;
  double gain;

  template <bool kBypassed>
  float Process(float sample) {
    float out = sample;
    if (!kBypassed) {
      const double x0 = sample;
      const double y = (((x0 * k.a0 + x1 * k.a1) + x2 * k.a2) - y1 * k.b1) - y2 * k.b2;
      x2 = x1;
      x1 = x0;
      y2 = y1;
      y1 = y;
      out = static_cast<float>(y);
    }
    return Scaled(out, gain);
  }
  void Settle() { SettleHistory(x1, x2, y1, y2); }
};
