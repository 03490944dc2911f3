#include "effects/BandRejectFilter.h"

#include <cmath>

#include "effects/BufferAccess.h"
#include "effects/Pi.h"
#include "effects/VolumeEffect.h"
#include "effects/kernels/BandRejectKernels.h"

BandRejectCoefficients BandRejectCoefficientsFor(double center, double bandWidth,
                                                 double sampleRate) {
  const double c = std::tan((bandWidth * kPi) / sampleRate);
  const double d = std::cos((center * kTwoPi) / sampleRate);
  BandRejectCoefficients k{};
  // a1 and b2 by divisions of their own, not as products with a0: the bits differ.
  k.a0 = 1.0 / (1.0 + c);
  k.a1 = -((2.0 * d) / (1.0 + c));
  k.a2 = k.a0;
  k.b1 = k.a1;
  k.b2 = (1.0 - c) / (1.0 + c);
  return k;
}

void CBandRejectFilter::SetFormat(const StreamFormat* format) {
  CBaseEffect::SetFormat(format);
  // The kernels are chosen once, behind an initialisation guard: here, not on the audio path.
  SelectedBandRejectKernels();
  for (double& h : inputHistory) h = 0.0;
  for (double& h : outputHistory) h = 0.0;
}

bool CBandRejectFilter::BypassesAt(double center, int32_t sampleRate) {
  return center > static_cast<double>(sampleRate) / kBypassDivisor;
}

int32_t CBandRejectFilter::WidestBandAt(int32_t sampleRate) {
  return static_cast<int32_t>(static_cast<double>(sampleRate) / kBandwidthLimitDivisor);
}

double CBandRejectFilter::BandwidthLimit() const {
  return static_cast<double>(sampleRate) / kBandwidthLimitDivisor;
}

void CBandRejectFilter::Tune(double center, double bandWidth) {
  // No band to reject; a negative width would also put the poles outside the unit circle.
  noBand_ = bandWidth <= 0.0;
  // The rate as the format's unsigned field gave it.
  coeffs_ = BandRejectCoefficientsFor(center, bandWidth,
                                      static_cast<double>(static_cast<uint32_t>(sampleRate)));
}

bool CBandRejectFilter::Bypassed() const { return noBand_ || BypassesAt(CenterHz(), sampleRate); }

void CBandRejectFilter::Filter(const StreamBuffer& buffer, bool scaled, double gain) {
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

int CBandRejectFilter::ProcessBlock(StreamBuffer buffer) {
  if (!Bypassed()) Filter(buffer, false, 0.0);
  return 1;
}

void CBandRejectFilter::ProcessBlockThenGain(const StreamBuffer& buffer, CVolumeEffect& gain) {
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

BandRejectChannel CBandRejectFilter::FirstChannelThenGain(const CVolumeEffect& gain) const {
  return BandRejectChannel{coeffs_, BandRejectHistory::Load(inputHistory, outputHistory, 0),
                           Bypassed(), gain.gain};
}

void CBandRejectFilter::Resume(const BandRejectChannel& channel) {
  channel.history.Store(inputHistory, outputHistory, 0);
}
