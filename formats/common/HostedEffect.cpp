#include "formats/common/HostedEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/kernels/BandRejectKernels.h"

namespace {

// Runs longer than this go through the chain in pieces, since a StreamBuffer counts in int32;
// the filter's history makes the pieces one signal.
constexpr uint32_t kMaxBlock = 16384;

// The control's value inside its declared range; a value that is no number counts as the
// default, so a faulty host cannot feed the filter a NaN or an unrepresentable frequency.
double ControlValue(const float* port, const ports::ControlSpec& control) {
  const float value = port != nullptr ? *port : control.defaultValue;
  if (std::isnan(value)) return control.defaultValue;
  return std::clamp(value, control.minimum, control.maximum);
}

int32_t WholeHertz(const float* port, const ports::ControlSpec& control) {
  return static_cast<int32_t>(ControlValue(port, control) + 0.5);
}

}  // namespace

CHostedEffect::CHostedEffect(uint32_t channels, uint32_t sampleRate)
    : channels_(std::min(channels, kMaxChannels)),
      appliedCenter_(bandReject_.cutOffFreq),
      appliedWidth_(bandReject_.bandWidth) {
  format_.nChannels = static_cast<uint16_t>(channels_);
  format_.nSamplesPerSec = sampleRate;
  // The kernels are chosen on first use, behind an initialisation guard: here, not in Run.
  SelectedBandRejectKernels();
  volume_.Prepare();
  volume_.SetFormat(&format_);
  bandReject_.SetFormat(&format_);
}

void CHostedEffect::Connect(uint32_t port, float* data) {
  if (port < ports::kControlCount) {
    controls_[port] = data;
  } else if (port < ports::AudioInput(channels_)) {
    inputs_[port - ports::kControlCount] = data;
  } else if (port < ports::PortCount(channels_)) {
    outputs_[port - ports::AudioOutput(channels_, 0)] = data;
  }
}

void CHostedEffect::Activate() {
  bandReject_.cutOffFreq = appliedCenter_;
  bandReject_.bandWidth = appliedWidth_;
  bandReject_.SetFormat(&format_);
}

void CHostedEffect::ApplyControls() {
  volume_.gain = ControlValue(controls_[ports::kDryOut], ports::kControls[ports::kDryOut]);
  const int32_t center =
      WholeHertz(controls_[ports::kCenterFreq], ports::kControls[ports::kCenterFreq]);
  const int32_t width =
      WholeHertz(controls_[ports::kBandWidth], ports::kControls[ports::kBandWidth]);
  if (center == appliedCenter_ && width == appliedWidth_) return;
  appliedCenter_ = center;
  appliedWidth_ = width;
  bandReject_.cutOffFreq = center;
  bandReject_.bandWidth = width;
  bandReject_.Retune();
}

void CHostedEffect::Run(uint32_t frames) {
  for (uint32_t c = 0; c < channels_; ++c) {
    if (inputs_[c] == nullptr || outputs_[c] == nullptr) return;
  }
  ApplyControls();

  for (uint32_t c = 0; c < channels_; ++c) {
    // In place when the host passes one buffer as both; otherwise the input is left as it is.
    if (outputs_[c] != inputs_[c]) std::copy(inputs_[c], inputs_[c] + frames, outputs_[c]);
  }
  float* channels[kMaxChannels];
  for (uint32_t done = 0; done < frames;) {
    const uint32_t length = std::min(frames - done, kMaxBlock);
    for (uint32_t c = 0; c < channels_; ++c) channels[c] = outputs_[c] + done;
    StreamBuffer block{};
    block.channelsBegin = channels;
    block.channelsEnd = channels + channels_;
    block.channelsCapacityEnd = block.channelsEnd;
    block.sampleCount = static_cast<int32_t>(length);
    // The stream path's pass: the filter, then the gain.
    bandReject_.ProcessBlockThenGain(block, volume_);
    done += length;
  }
}

uint32_t CHostedEffect::SampleRateFromHost(double rate) {
  // The filter keeps the rate as a signed 32-bit number.
  if (!(rate >= 1.0 && rate <= static_cast<double>(std::numeric_limits<int32_t>::max()))) return 0;
  return static_cast<uint32_t>(rate + 0.5);
}
