// The plug-in's effect chain as a port-based host (LV2, LADSPA) drives it: the host connects
// control and audio buffers, then calls Run from its audio thread. The samples go through the
// same chain, in the same blocks, as a stream opened through the library's exports.
#pragma once

#include <cstdint>

#include "effects/EffectChain.h"
#include "formats/common/Ports.h"

class CHostedEffect {
 public:
  static constexpr uint32_t kMaxChannels = 2;

  // channels is 1 or 2; sampleRate in whole hertz. Called from the host's loading context.
  CHostedEffect(uint32_t channels, uint32_t sampleRate);

  // Stores the host's buffer for the port; an unknown port is ignored. Real-time safe.
  void Connect(uint32_t port, float* data);
  // Starts the signal anew: coefficients from the current parameters, history cleared.
  // Not called on the audio thread by LV2 rules, but allocates nothing either.
  void Activate();
  // Filters frames samples of every channel from the inputs into the outputs (which may be the
  // same buffers). A control that changed since the last call retunes the filter and keeps
  // its history. Audio thread: no allocation, lock or system call.
  void Run(uint64_t frames);

  // The sample rate a host's value maps to, or 0 when it is no usable rate.
  static uint32_t SampleRateFromHost(double rate);

 private:
  void ApplyControls();

  const uint32_t channels_;
  StreamFormat format_{};
  CPrivateChain chain_;

  const float* controls_[ports::kControlCount] = {};
  const float* inputs_[kMaxChannels] = {};
  float* outputs_[kMaxChannels] = {};

  // The settings last given to the chain, as the controls asked for them (the filter may have
  // lowered its own bandwidth copy).
  ChainSettings applied_;
};
