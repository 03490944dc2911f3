// Second-order Butterworth band-reject (notch) filter, one history per channel.
#pragma once

#include <cstdint>

#include "effects/BaseEffect.h"

class CEffectBWBandReject : public CBaseEffect {
 public:
  // The history holds this many channels; further channels pass through unfiltered.
  static constexpr int kMaxChannels = 10;

  // Lowers an over-wide bandwidth, computes the coefficients and clears the history.
  void SetFormat(const StreamFormat* format) override;
  // Applies changed parameters to a running stream: lowers an over-wide bandwidth and
  // recomputes the coefficients for the current sample rate, keeping the history, so the
  // signal goes on without a restart. Allocates nothing; safe on a real-time thread.
  void Retune();
  // Filters every channel in place, continuing each channel's history.
  int ProcessBlock(StreamBuffer buffer) override;

  // Set by the creator before SetFormat.
  int32_t cutOffFreq = 1000;
  int32_t bandWidth = 400;

  struct Coefficients {
    double a0, a1, a2, b1, b2;
  };
  const Coefficients& coefficients() const { return coeffs; }

 private:
  bool Bypassed() const;

  Coefficients coeffs{0.0, 0.0, 0.0, 0.0, 0.0};
  // Channel c keeps x1 (y1) in element 4c and x2 (y2) in element 4c + 1.
  double inputHistory[4 * kMaxChannels] = {};
  double outputHistory[4 * kMaxChannels] = {};
};
