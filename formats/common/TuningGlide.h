// The way of a running filter from one tuning (centre frequency and bandwidth) to another, in
// steps. The filter's recursion keeps its history across a change of coefficients, and a jump
// of them makes it ring: a centre jump from 1000 to 3000 Hz peaks at about 1.5 times a sine it
// lets through, one from 15000 to 1000 Hz at 10 times. Gliding there in short steps keeps the
// output near the sine.
#pragma once

#include <cstdint>

#include "effects/EffectChain.h"

class CTuningGlide {
 public:
  // Starts the way from the tuning of from to that of to, over length samples (at least 1).
  // Only the centre frequencies and bandwidths are read. Real-time safe.
  void Start(const FractionalChainSettings& from, const FractionalChainSettings& to,
             uint32_t length);
  void Stop() { left_ = 0; }
  bool Active() const { return left_ > 0; }

  // Moves frames samples on and returns the tuning there (to's, exactly, at the end), with gain
  // as its gain. Real-time safe.
  FractionalChainSettings Advance(uint32_t frames, double gain);

 private:
  // Both frequencies move on a logarithmic scale, as the ear hears them.
  double fromCenter_ = 1, fromWidth_ = 1;
  double centerRatio_ = 1, widthRatio_ = 1;  // to / from
  FractionalChainSettings to_{};
  uint32_t length_ = 1, left_ = 0;
};
