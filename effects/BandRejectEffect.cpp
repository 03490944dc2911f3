/*
 * Caps the bandwidth in place at the current sample rate's limit, then tunes the filter.
 */
#include "effects/BandRejectEffect.h"

void CEffectBWBandReject::SetFormat(const StreamFormat* format) {
  CBandRejectFilter::SetFormat(format);
  Retune();
}

void CEffectBWBandReject::Retune() {
  // At 48000 Hz, 30000 becomes 20000.
  if (static_cast<double>(bandWidth) > BandwidthLimit()) {
    bandWidth = static_cast<int32_t>(BandwidthLimit());
  }
  Tune(static_cast<double>(cutOffFreq), static_cast<double>(bandWidth));
}
