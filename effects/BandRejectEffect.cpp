#include "effects/BandRejectEffect.h"

#include <cmath>

#include "effects/BufferAccess.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// Widest band the sample rate allows, and the highest centre frequency that is filtered, as
// fractions of the sample rate.
constexpr double kBandwidthLimitDivisor = 2.4;
constexpr double kBypassDivisor = 2.2;
}  // namespace

void CEffectBWBandReject::SetFormat(const StreamFormat* format) {
  CBaseEffect::SetFormat(format);
  Retune();
  for (double& h : inputHistory) h = 0.0;
  for (double& h : outputHistory) h = 0.0;
}

void CEffectBWBandReject::Retune() {
  const double limit = static_cast<double>(sampleRate) / kBandwidthLimitDivisor;
  if (static_cast<double>(bandWidth) > limit) bandWidth = static_cast<int32_t>(limit);

  // The rate as the format's unsigned field gave it.
  const double fs = static_cast<double>(static_cast<uint32_t>(sampleRate));
  const double c = std::tan((static_cast<double>(bandWidth) * kPi) / fs);
  const double d = std::cos((static_cast<double>(cutOffFreq) * kTwoPi) / fs);
  coeffs.a0 = 1.0 / (1.0 + c);
  coeffs.a1 = -((2.0 * d) / (1.0 + c));
  coeffs.a2 = coeffs.a0;
  coeffs.b1 = coeffs.a1;
  coeffs.b2 = (1.0 - c) / (1.0 + c);
}

bool CEffectBWBandReject::Bypassed() const {
  return static_cast<double>(cutOffFreq) > static_cast<double>(sampleRate) / kBypassDivisor;
}

int CEffectBWBandReject::ProcessBlock(StreamBuffer buffer) {
  if (Bypassed()) return 1;

  std::size_t channels = ChannelCount(buffer);
  if (channels > kMaxChannels) channels = kMaxChannels;
  const uint32_t count = SamplesToProcess(buffer);
  const Coefficients k = coeffs;

  for (std::size_t c = 0; c < channels; ++c) {
    float* samples = buffer.channelsBegin[c];
    double x1 = inputHistory[4 * c], x2 = inputHistory[4 * c + 1];
    double y1 = outputHistory[4 * c], y2 = outputHistory[4 * c + 1];
    for (uint32_t n = 0; n < count; ++n) {
      const double x0 = samples[n];
      const double y = (((x0 * k.a0 + x1 * k.a1) + x2 * k.a2) - y1 * k.b1) - y2 * k.b2;
      x2 = x1;
      x1 = x0;
      y2 = y1;
      y1 = y;
      samples[n] = static_cast<float>(y);
    }
    inputHistory[4 * c] = x1;
    inputHistory[4 * c + 1] = x2;
    outputHistory[4 * c] = y1;
    outputHistory[4 * c + 1] = y2;
  }
  return 1;
}
