#include "ui/ResponseMeasurement.h"

#include <cmath>
#include <utility>

#include "effects/BandRejectEffect.h"
#include "effects/VolumeEffect.h"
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
  // Two tones: while one is filtered, the next one's sines are made in the other.
  COwnedStreamBuffer tones;
  tones.Allocate(2, kToneSamples);
  float* samples = tones.Channel(0);
  float* next = tones.Channel(1);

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
  // Every tone starts at phase 0; the filter goes on from where the last tone left it.
  FillToneSine(samples, kToneSamples, f, static_cast<double>(kSampleRate));
  BandRejectChannel filter = chain.bandRejectEffect->FirstChannelThenGain(*chain.volumeEffect);
  do {
    const double nextF = ratio * f;
    // The chain's filter and gain over this tone, while the next tone's sines are made.
    FillToneSineFiltering(next, kToneSamples, nextF, static_cast<double>(kSampleRate), samples,
                          filter);
    // In floats, eight running peaks side by side: the same largest level (a NaN never counts).
    float peaks[8] = {};
    int32_t i = kSettledFrom;
    for (; i + 8 <= kToneSamples; i += 8) {
      for (int32_t j = 0; j < 8; ++j) {
        const float level = std::fabs(samples[i + j]);
        peaks[j] = level > peaks[j] ? level : peaks[j];
      }
    }
    for (; i < kToneSamples; ++i) {
      const float level = std::fabs(samples[i]);
      peaks[0] = level > peaks[0] ? level : peaks[0];
    }
    float peak = 0.0f;
    for (const float level : peaks) peak = level > peak ? level : peak;
    graph.response.Add(DPoint{std::log10(f) + 1.0, std::log10(peak + kPeakFloor) * 4.0, 0.0});
    f = nextF;
    std::swap(samples, next);
  } while (f < kSweepEnd);
  chain.bandRejectEffect->Resume(filter);
}
