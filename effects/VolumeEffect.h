// The output gain: every sample times a linear factor.
#pragma once

#include "effects/BaseEffect.h"

class CVolumeEffect : public CBaseEffect {
 public:
  // Scales every channel in place; a null channel pointer is skipped.
  int ProcessBlock(StreamBuffer buffer) override;

  // Set by the creator before use.
  double gain = 1.0;
};
