#include "response/ResponseMeasurement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/BandRejectLoop.h"
#include "response/ToneSine.h"

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr int32_t kToneSamples = 4000;
// The first 50 ms of a tone carry the step from the previous tone and the filter's settling.
constexpr auto kSettledFrom = static_cast<int32_t>(kSampleRate / 20);
constexpr double kFirstFrequency = 20.0;
constexpr double kSweepEnd = 21000.0;

// The sweep's tones depend on nothing but the constants above, so they are made once, by the
// first measurement in the process (about 1.6 MB), and only read after that: a measurement is
// then the filter's chain of dependent steps and little else.
struct ToneSweep {
  std::vector<double> frequencies;
  // kToneSamples per frequency, one tone after the other; every tone starts at phase 0.
  std::vector<float> samples;
};

const ToneSweep& Sweep() {
  static const ToneSweep sweep = [] {
    ToneSweep made;
    const double ratio = std::pow(10.0, 0.03);
    for (double f = kFirstFrequency; f < kSweepEnd; f = ratio * f) made.frequencies.push_back(f);
    made.samples.resize(made.frequencies.size() * kToneSamples);
    for (std::size_t t = 0; t < made.frequencies.size(); ++t) {
      FillToneSine(&made.samples[t * kToneSamples], kToneSamples, made.frequencies[t],
                   static_cast<double>(kSampleRate));
    }
    return made;
  }();
  return sweep;
}

// Runs one tone through the filter and gain, settling the history where one kernel call over
// the tone would, and returns the largest level of its settled part (a NaN never counts).
template <bool kBypassed>
float SettledPeak(const float* tone, BandRejectChannel& channel) {
  // A copy of its own, kept in registers.
  BandRejectChannel filter = channel;
  constexpr auto kInterval = static_cast<int32_t>(kHistoryFlushInterval);
  float peak = 0.0f;
  for (int32_t start = 0; start < kToneSamples; start += kInterval) {
    const int32_t end = std::min(start + kInterval, kToneSamples);
    for (int32_t n = start; n < end; ++n) {
      const float level = std::fabs(filter.template Process<kBypassed>(tone[n]));
      if (n >= kSettledFrom && level > peak) peak = level;
    }
    filter.Settle();
  }
  channel = filter;
  return peak;
}

}  // namespace

void MeasureResponse(const PluginSettings& settings, CEffectChain& chain, CGraphContainer& graph) {
  const ToneSweep& sweep = Sweep();

  StreamFormat format{};
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  // Computes the coefficients for 44100 Hz and clears the history, once for the whole sweep.
  chain.Open(ChainSettingsOf(settings), format);

  graph.response.RemoveAll();
  // The filter goes on from where the last tone left it.
  BandRejectChannel filter = chain.Filter().FirstChannelThenGain(chain.Head());
  for (std::size_t t = 0; t < sweep.frequencies.size(); ++t) {
    const float* tone = &sweep.samples[t * kToneSamples];
    const float peak =
        filter.bypassed ? SettledPeak<true>(tone, filter) : SettledPeak<false>(tone, filter);
    graph.response.Add(ResponsePoint(sweep.frequencies[t], peak));
  }
  chain.Filter().Resume(filter);
}

void MeasureResponse(const std::function<void(float* samples, int32_t count)>& filterTone,
                     CGraphContainer& graph) {
  const ToneSweep& sweep = Sweep();
  graph.response.RemoveAll();
  std::vector<float> tone(kToneSamples);
  for (std::size_t t = 0; t < sweep.frequencies.size(); ++t) {
    const auto first = sweep.samples.begin() + static_cast<std::ptrdiff_t>(t * kToneSamples);
    std::copy(first, first + kToneSamples, tone.begin());
    filterTone(tone.data(), kToneSamples);
    float peak = 0.0f;
    for (int32_t n = kSettledFrom; n < kToneSamples; ++n) {
      const float level = std::fabs(tone[static_cast<std::size_t>(n)]);
      if (level > peak) peak = level;
    }
    graph.response.Add(ResponsePoint(sweep.frequencies[t], peak));
  }
}
