/*
 * Limits the bandwidth, then tunes the filter, on a new format or new settings.
 */
#include "effects/FractionalBandReject.h"

#include <cmath>

void CFractionalBandReject::SetFormat(const StreamFormat* format) {
  CBandRejectFilter::SetFormat(format);
  Retune();
}

void CFractionalBandReject::Retune() {
  // A limit of 250.7 gives 250.
  if (bandWidth > BandwidthLimit()) bandWidth = std::trunc(BandwidthLimit());
  Tune(cutOffFreq, bandWidth);
}
