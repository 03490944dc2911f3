#include "ui/ResponseMeasurement.h"

#include <cmath>

#include "effects/BandRejectEffect.h"
#include "effects/VolumeEffect.h"
#include "plugin/EffectChain.h"
#include "plugin/OwnedStreamBuffer.h"
#include "ui/ToneSine.h"

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr int32_t kToneSamples = 4000;
// The first 50 ms of a tone carry the step from the previous tone and the filter's settling.
constexpr int32_t kSettledFrom = 2205;
constexpr double kFirstFrequency = 20.0;
constexpr double kSweepEnd = 21000.0;
// Keeps the logarithm of silence finite: y = -20 (-100 dB) at the floor.
constexpr double kPeakFloor = 1e-5;

}  // namespace

void MeasureResponse(const PluginSettings& settings, PluginSettings& chain,
                     CGraphContainer& graph) {
  COwnedStreamBuffer buffer;
  buffer.Allocate(1, kToneSamples);
  float* samples = buffer.Channel(0);

  StreamFormat format{};
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  chain.volumeEffect->gain = settings.dryOut;
  chain.volumeEffect->SetFormat(&format);
  chain.bandRejectEffect->cutOffFreq = settings.cutOffFreq;
  chain.bandRejectEffect->bandWidth = settings.bandWidth;
  // Computes the coefficients for 44100 Hz and clears the history, once for the whole sweep.
  chain.bandRejectEffect->SetFormat(&format);

  graph.response.RemoveAll();
  const double ratio = std::pow(10.0, 0.03);
  double f = kFirstFrequency;
  do {
    // Every tone starts at phase 0; the filter goes on from where the last tone left it.
    FillToneSine(samples, kToneSamples, f, static_cast<double>(kSampleRate));
    // The chain's filter and gain, in one pass.
    RunEffectChain(&chain, buffer.record);

    double peak = 0.0;
    for (int32_t i = kSettledFrom; i < kToneSamples; ++i) {
      const float level = std::fabs(samples[i]);
      if (level > peak) peak = level;
    }
    graph.response.Add(DPoint{std::log10(f) + 1.0, std::log10(peak + kPeakFloor) * 4.0, 0.0});
    f = ratio * f;
  } while (f < kSweepEnd);
}
