// The plug-in's effect chain as a port-based host (LV2, LADSPA) drives it: the host connects
// control and audio buffers, then calls Run from its audio thread. The samples go through the
// same chain, in the same blocks, as a stream opened through the library's exports, its filter
// the twin that takes the controls' fractions of a hertz.
#pragma once

#include <cstdint>

#include "effects/EffectChain.h"
#include "formats/common/Ports.h"
#include "formats/common/TuningGlide.h"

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
  // same buffers). The controls of the first call after Activate tune the filter at once, so
  // that a run with constant controls gives the stream path's output bit for bit. A centre
  // frequency or bandwidth that changed later glides there over kGlideSeconds, keeping the
  // history; a changed gain applies at once. Audio thread: no allocation, lock or system call.
  void Run(uint64_t frames);

  // Long enough to keep a centre jump of a few octaves from ringing above the signal; short
  // enough for a knob or a preset change to follow without a lag anyone hears.
  static constexpr double kGlideSeconds = 0.02;
  // While gliding, the filter is retuned every this many samples.
  static constexpr uint32_t kGlideStep = 32;

  // The sample rate a host's value maps to, or 0 when it is no usable rate.
  static uint32_t SampleRateFromHost(double rate);

 private:
  void ApplyControls();
  // frames samples of the outputs from done on through the chain, as the tuning stands.
  void Filter(uint64_t done, uint64_t frames);

  const uint32_t channels_;
  StreamFormat format_{};
  CPrivateFractionalChain chain_;

  const float* controls_[ports::kControlCount] = {};
  const float* inputs_[kMaxChannels] = {};
  float* outputs_[kMaxChannels] = {};

  // The settings the controls last asked for, and those the chain runs now (the filter may
  // have lowered its own bandwidth copy); they differ while a glide is on its way.
  FractionalChainSettings asked_;
  FractionalChainSettings running_;
  CTuningGlide glide_;
  uint32_t glideLength_;
  bool activated_ = true;  // no Run since the chain was opened
};
