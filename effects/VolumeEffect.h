// The output gain: every sample times a linear factor.
#pragma once

#include "effects/BaseEffect.h"

class CVolumeEffect : public CBaseEffect {
 public:
  int ProcessBlock(StreamBuffer buffer) override;

  // Set by the creator before use.
  double gain = 1.0;
};
