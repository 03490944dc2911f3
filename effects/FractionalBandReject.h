// The band-reject filter tuned in fractions of a hertz, for hosts that run the filter
// themselves (the command line's notch banks, the LV2 and LADSPA ports). The same coefficients
// and passes as CEffectBWBandReject: whole values give its output bit for bit.
#pragma once

#include "effects/BandRejectFilter.h"

class CFractionalBandReject : public CBandRejectFilter {
 public:
  // As CEffectBWBandReject's: an over-wide bandwidth is lowered to whole hertz.
  void SetFormat(const StreamFormat* format) override;
  void Retune();

  // Set by the creator before SetFormat, in Hz.
  double cutOffFreq = 1000;
  double bandWidth = 400;

 private:
  double CenterHz() const override { return cutOffFreq; }
};
