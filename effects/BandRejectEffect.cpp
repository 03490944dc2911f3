#include "effects/BandRejectEffect.h"

#include <cmath>

#include "effects/BufferAccess.h"
#include "effects/VolumeEffect.h"
#include "effects/kernels/BandRejectKernels.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

void CEffectBWBandReject::SetFormat(const StreamFormat* format) {
  CBaseEffect::SetFormat(format);
  // The kernels are chosen once, behind an initialisation guard: here, not on the audio path.
  SelectedBandRejectKernels();
  Retune();
  for (double& h : inputHistory) h = 0.0;
  for (double& h : outputHistory) h = 0.0;
}

bool CEffectBWBandReject::BypassesAt(double center, int32_t sampleRate) {
  return center > static_cast<double>(sampleRate) / kBypassDivisor;
}

int32_t CEffectBWBandReject::WidestBandAt(int32_t sampleRate) {
  return static_cast<int32_t>(static_cast<double>(sampleRate) / kBandwidthLimitDivisor);
}

void CEffectBWBandReject::Retune() {
  const double limit = static_cast<double>(sampleRate) / kBandwidthLimitDivisor;
  // Lowered to whole hertz, as a record's bandwidth is.
  if (bandWidth > limit) bandWidth = std::trunc(limit);
  // No band to reject; a negative width would also put the poles outside the unit circle.
  noBand_ = bandWidth <= 0.0;

  // The rate as the format's unsigned field gave it.
  const double fs = static_cast<double>(static_cast<uint32_t>(sampleRate));
  const double c = std::tan((bandWidth * kPi) / fs);
  const double d = std::cos((cutOffFreq * kTwoPi) / fs);
  coeffs_.a0 = 1.0 / (1.0 + c);
  coeffs_.a1 = -((2.0 * d) / (1.0 + c));
  coeffs_.a2 = coeffs_.a0;
  coeffs_.b1 = coeffs_.a1;
  coeffs_.b2 = (1.0 - c) / (1.0 + c);
}

bool CEffectBWBandReject::Bypassed() const { return noBand_ || BypassesAt(cutOffFreq, sampleRate); }

void CEffectBWBandReject::Filter(const StreamBuffer& buffer, bool scaled, double gain) {
  std::size_t channels = ChannelCount(buffer);
  if (channels > kMaxChannels) channels = kMaxChannels;
  // Each stretch of channels between null pointers runs on its own, with its own histories,
  // so a null channel changes nothing in the others.
  std::size_t first = 0;
  while (first < channels) {
    if (buffer.channelsBegin[first] == nullptr) {
      ++first;
      continue;
    }
    std::size_t end = first + 1;
    while (end < channels && buffer.channelsBegin[end] != nullptr) ++end;
    const BandRejectRun run{buffer.channelsBegin + first,
                            end - first,
                            SamplesToProcess(buffer),
                            coeffs_,
                            inputHistory + 4 * first,
                            outputHistory + 4 * first,
                            scaled,
                            gain};
    RunBandRejectKernels(SelectedBandRejectKernels(), run);
    first = end;
  }
}

int CEffectBWBandReject::ProcessBlock(StreamBuffer buffer) {
  if (!Bypassed()) Filter(buffer, false, 0.0);
  return 1;
}

void CEffectBWBandReject::ProcessBlockThenGain(const StreamBuffer& buffer, CVolumeEffect& gain) {
  const std::size_t channels = ChannelCount(buffer);
  // Fused, an overlapping channel would be filtered again after its gain, not before.
  if (Bypassed() || ChannelsOverlap(buffer.channelsBegin, channels, SamplesToProcess(buffer))) {
    ProcessBlock(buffer);
    gain.ProcessBlock(buffer);
    return;
  }
  Filter(buffer, true, gain.gain);
  if (channels > kMaxChannels) {
    StreamBuffer unfiltered = buffer;
    unfiltered.channelsBegin += kMaxChannels;
    gain.ProcessBlock(unfiltered);
  }
}

BandRejectChannel CEffectBWBandReject::FirstChannelThenGain(const CVolumeEffect& gain) const {
  return BandRejectChannel{coeffs_, BandRejectHistory::Load(inputHistory, outputHistory, 0),
                           Bypassed(), gain.gain};
}

void CEffectBWBandReject::Resume(const BandRejectChannel& channel) {
  channel.history.Store(inputHistory, outputHistory, 0);
}
