// The band-reject filter's straightforward loop: each channel in turn, sample by sample. The
// vector kernels in kernels/ compute the same bits several channels at a time; this loop is
// their reference and the path of channels whose arrays overlap. Nothing here allocates; all
// runs on the caller's (audio) thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/BandRejectStep.h"
#include "effects/kernels/GainLag.h"

// One call of a loop or kernel: `channelCount` channels of `sampleCount` samples each, filtered
// in place, their histories in the arrays as BandRejectHistory lays them out.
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

void FilterChannelsReference(const BandRejectRun& run);

// One channel of the straightforward loop with its gain (the `scaled` pass), one sample at a
// time, with the same operations in the same order: for a caller that does work of its own
// with each sample (the response measurement takes the peak as it goes). The caller settles
// the history where a loop over the same samples would.
struct BandRejectChannel {
  BandRejectCoefficients k;
  BandRejectHistory history;
  // When set, samples pass through the filter unchanged, to the gain. Callers pass it again as
  // kBypassed, which keeps the branch out of their loops.
  bool bypassed;
  double gain;

  template <bool kBypassed>
  float Process(float sample) {
    const float out = kBypassed ? sample : static_cast<float>(history.Step(k, sample));
    return Scaled(out, gain);
  }
  void Settle() { history.Settle(); }
};
