// The plug-in's band-reject filter: centre frequency and bandwidth in whole hertz, as the
// settings record holds them.
#pragma once

#include <cstdint>

#include "effects/BandRejectFilter.h"

class CEffectBWBandReject : public CBandRejectFilter {
 public:
  // Lowers an over-wide bandwidth, computes the coefficients and clears the history. A
  // bandwidth of 0 or below rejects nothing: the samples pass through unchanged.
  void SetFormat(const StreamFormat* format) override;
  // Applies changed parameters to a running stream: lowers an over-wide bandwidth and
  // recomputes the coefficients for the current sample rate, keeping the history, so the
  // signal goes on without a restart. Allocates nothing; safe on a real-time thread.
  void Retune();

  // Set by the creator before SetFormat, in Hz.
  int32_t cutOffFreq = 1000;
  int32_t bandWidth = 400;

 private:
  double CenterHz() const override { return static_cast<double>(cutOffFreq); }
};
