/*
 * Filters each channel to its end before starting the next, in place.
 */
#include "effects/BandRejectLoop.h"

void FilterChannelsReference(const BandRejectRun& run) {
  const BandRejectCoefficients k = run.k;
  for (std::size_t c = 0; c < run.channelCount; ++c) {
    float* samples = run.channels[c];
    BandRejectHistory h = BandRejectHistory::Load(run.inputHistory, run.outputHistory, c);
    for (uint32_t n = 0; n < run.sampleCount; ++n) {
      const float out = static_cast<float>(h.Step(k, samples[n]));
      // Gain comes after Step, so it stays out of this channel's history.
      samples[n] = run.scaled ? Scaled(out, run.gain) : out;
      // A 100-sample call settles after samples 64 and 100.
      if ((n + 1) % kHistoryFlushInterval == 0 || n + 1 == run.sampleCount) h.Settle();
    }
    h.Store(run.inputHistory, run.outputHistory, c);
  }
}
