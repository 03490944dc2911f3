// Second-order Butterworth band-reject (notch) filter, one history per channel: what the
// filter effects share. CEffectBWBandReject holds its centre frequency and bandwidth in whole
// hertz, as a settings record does; CFractionalBandReject in fractions of a hertz. Both tune
// through BandRejectCoefficientsFor and run the same passes over the samples.
#pragma once

#include <cstdint>

#include "effects/BandRejectLoop.h"
#include "effects/BaseEffect.h"

class CVolumeEffect;

// The coefficients of a notch at center Hz, bandWidth Hz wide, at sampleRate samples per
// second: the one formula every filter effect tunes by. The filters run no band of 0 Hz or
// less (see Bypassed).
BandRejectCoefficients BandRejectCoefficientsFor(double center, double bandWidth,
                                                 double sampleRate);

class CBandRejectFilter : public CBaseEffect {
 public:
  // The history holds this many channels; further channels pass through unfiltered.
  static constexpr int kMaxChannels = 10;

  // Filters every channel in place, continuing each channel's history. A null channel pointer
  // is skipped. A sample that is not finite (NaN or an infinity) makes every later output of
  // its channel NaN, until the next SetFormat clears the history; the other channels are not
  // affected.
  int ProcessBlock(StreamBuffer buffer) override;
  // Leaves the samples as ProcessBlock followed by gain.ProcessBlock would, in one pass over
  // the samples where that gives the same bits.
  void ProcessBlockThenGain(const StreamBuffer& buffer, CVolumeEffect& gain);

  // The widest band the sample rate allows, and the highest centre frequency that is filtered,
  // as the sample rate divided by these.
  static constexpr double kBandwidthLimitDivisor = 2.4;
  static constexpr double kBypassDivisor = 2.2;

  // At sampleRate, whether a notch centred at center leaves the samples unfiltered, and the
  // widest band the filter takes (a wider one is lowered to it). Hosts use these to tell users.
  static bool BypassesAt(double center, int32_t sampleRate);
  static int32_t WidestBandAt(int32_t sampleRate);

  // The first channel's filter followed by gain, as ProcessBlockThenGain runs them, for a
  // caller that filters one channel sample by sample; Resume takes its history back.
  BandRejectChannel FirstChannelThenGain(const CVolumeEffect& gain) const;
  void Resume(const BandRejectChannel& channel);

  using Coefficients = BandRejectCoefficients;
  const Coefficients& coefficients() const { return coeffs_; }
  // Whether the samples pass unfiltered: no band, or a centre frequency too high for the rate.
  bool Bypassed() const;

 protected:
  // The base's fields, the kernels chosen and the history cleared; the effect's own SetFormat
  // then tunes the filter.
  void SetFormat(const StreamFormat* format) override;
  // The sample rate divided by kBandwidthLimitDivisor.
  double BandwidthLimit() const;
  // Computes the coefficients for the current sample rate, keeping the history.
  void Tune(double center, double bandWidth);

 private:
  // The centre frequency, as the effect holds it now: the bypass test reads it for every block.
  virtual double CenterHz() const = 0;
  // Runs the first (at most ten) channels through the selected kernels.
  void Filter(const StreamBuffer& buffer, bool scaled, double gain);

  Coefficients coeffs_{0.0, 0.0, 0.0, 0.0, 0.0};
  // Set by Tune when the bandwidth is 0 or below.
  bool noBand_ = false;
  // As BandRejectHistory lays them out.
  double inputHistory[4 * kMaxChannels] = {};
  double outputHistory[4 * kMaxChannels] = {};
};
