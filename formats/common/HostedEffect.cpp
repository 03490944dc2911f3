#include "formats/common/HostedEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The control's value inside its declared range; a value that is no number counts as the
// default, so a faulty host cannot feed the filter a NaN or an unrepresentable frequency.
double ControlValue(const float* port, const ports::ControlPort& control) {
  const float value = port != nullptr ? *port : control.defaultValue;
  if (std::isnan(value)) return control.defaultValue;
  return std::clamp(value, control.minimum, control.maximum);
}

constexpr uint64_t kLargestPart = uint64_t{1} << 30;

// A port-based host has no stream callback: every block counts as delivered.
int32_t BANDREJECT_CALL AllDelivered(void* /*context*/, StreamBuffer* block) {
  return block->sampleCount;
}

FractionalChainSettings DefaultSettings() {
  return FractionalChainSettings{ports::kControls[ports::kDryOut].defaultValue,
                                 ports::kControls[ports::kCenterFreq].defaultValue,
                                 ports::kControls[ports::kBandWidth].defaultValue};
}

}  // namespace

CHostedEffect::CHostedEffect(uint32_t channels, uint32_t sampleRate)
    : channels_(std::min(channels, kMaxChannels)),
      asked_(DefaultSettings()),
      running_(asked_),
      glideLength_(static_cast<uint32_t>(std::lround(kGlideSeconds * sampleRate))) {
  format_.nChannels = static_cast<uint16_t>(channels_);
  format_.nSamplesPerSec = sampleRate;
  chain_.Chain().Open(running_, format_);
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
  glide_.Stop();
  chain_.Chain().Open(running_, format_);
  activated_ = true;
}

void CHostedEffect::ApplyControls() {
  const FractionalChainSettings wanted{
      ControlValue(controls_[ports::kDryOut], ports::kControls[ports::kDryOut]),
      ControlValue(controls_[ports::kCenterFreq], ports::kControls[ports::kCenterFreq]),
      ControlValue(controls_[ports::kBandWidth], ports::kControls[ports::kBandWidth])};
  const bool retuned =
      wanted.cutOffFreq != asked_.cutOffFreq || wanted.bandWidth != asked_.bandWidth;
  asked_ = wanted;
  running_.gain = wanted.gain;
  if (activated_) {
    // The filter's history is clear: tuning it now is as opening it with these settings.
    activated_ = false;
    glide_.Stop();
    running_ = wanted;
    chain_.Chain().Retune(running_);
  } else if (retuned) {
    glide_.Start(running_, wanted, glideLength_);
  }
  chain_.Chain().SetGain(wanted.gain);
}

void CHostedEffect::Filter(uint64_t done, uint64_t frames) {
  float* channels[kMaxChannels];
  StreamBuffer buffer{};
  buffer.channelsBegin = channels;
  buffer.channelsEnd = channels + channels_;
  buffer.channelsCapacityEnd = buffer.channelsEnd;
  // A stream buffer counts in 31 bits: a longer run goes through in parts, which the filter's
  // history makes one signal.
  for (const uint64_t end = done + frames; done < end;) {
    const uint64_t part = std::min(end - done, kLargestPart);
    for (uint32_t c = 0; c < channels_; ++c) channels[c] = outputs_[c] + done;
    buffer.sampleCount = static_cast<int32_t>(part);
    chain_.Chain().RunInBlocks(buffer, AllDelivered, nullptr);
    done += part;
  }
}

void CHostedEffect::Run(uint64_t frames) {
  for (uint32_t c = 0; c < channels_; ++c) {
    if (inputs_[c] == nullptr || outputs_[c] == nullptr) return;
  }
  ApplyControls();

  for (uint32_t c = 0; c < channels_; ++c) {
    // In place when the host passes one buffer as both; otherwise the input is left as it is.
    if (outputs_[c] != inputs_[c]) std::copy(inputs_[c], inputs_[c] + frames, outputs_[c]);
  }
  uint64_t done = 0;
  // Each step of a glide runs with the tuning at its end.
  while (glide_.Active() && done < frames) {
    const auto step = static_cast<uint32_t>(std::min<uint64_t>(frames - done, kGlideStep));
    const FractionalChainSettings next = glide_.Advance(step, running_.gain);
    if (next.cutOffFreq != running_.cutOffFreq || next.bandWidth != running_.bandWidth) {
      running_ = next;
      chain_.Chain().Retune(running_);
    }
    Filter(done, step);
    done += step;
  }
  Filter(done, frames - done);
}

uint32_t CHostedEffect::SampleRateFromHost(double rate) {
  // The filter keeps the rate as a signed 32-bit number.
  if (!(rate >= 1.0 && rate <= static_cast<double>(std::numeric_limits<int32_t>::max()))) return 0;
  return static_cast<uint32_t>(rate + 0.5);
}
