#include "host/audio/ExampleSignal.h"

#include <algorithm>
#include <cmath>

#include "effects/Pi.h"

namespace cli {

namespace {

struct Vowel {
  double formants[3];  // Hz
};

// A, E, I, O, U: typical formant frequencies of a speaking voice.
constexpr Vowel kVowels[] = {
    {{730, 1090, 2440}}, {{530, 1840, 2480}}, {{270, 2290, 3010}},
    {{570, 840, 2410}},  {{300, 870, 2240}},
};
constexpr double kFormantWidths[3] = {90, 110, 170};
constexpr double kSyllablesPerSecond = 3.5;
constexpr double kHighestHarmonic = 5000.0;

// Level of a harmonic at frequency f under the vowel's three formant peaks.
double Envelope(const Vowel& vowel, double f) {
  double level = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double x = (f - vowel.formants[k]) / kFormantWidths[k];
    level += (k == 0 ? 1.0 : 0.5) / (1.0 + x * x);
  }
  return level;
}

}  // namespace

std::vector<float> MakeExampleSignal(double seconds) {
  const auto count = static_cast<std::size_t>(seconds * kExampleSampleRate);
  std::vector<double> voice(count);
  double phase = 0.0;  // of the fundamental, in cycles
  uint32_t noise = 22222;
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / kExampleSampleRate;
    const double syllable = t * kSyllablesPerSecond;
    const auto index = static_cast<std::size_t>(syllable);
    const double within = syllable - static_cast<double>(index);
    const Vowel& vowel = kVowels[(index * 3) % 5];
    // Pitch glides around 130 Hz within each syllable, as speech does.
    const double pitch = 130.0 + 25.0 * std::sin(2.0 * kPi * 0.4 * t) - 15.0 * within;
    phase += pitch / kExampleSampleRate;
    // Each syllable swells and fades, with a short pause between.
    const double loudness = within < 0.8 ? std::pow(std::sin(kPi * within / 0.8), 2.0) : 0.0;
    double sample = 0.0;
    if (loudness > 0.0) {
      for (int h = 1; h * pitch < kHighestHarmonic; ++h) {
        sample += Envelope(vowel, h * pitch) / h * std::sin(2.0 * kPi * h * phase);
      }
    }
    noise = noise * 1664525u + 1013904223u;
    const double breath = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.02;
    voice[n] = loudness * sample + breath * loudness;
  }
  double peak = 1e-9;
  for (double v : voice) peak = std::max(peak, std::fabs(v));

  std::vector<float> signal(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / kExampleSampleRate;
    const double whistle = 0.25 * std::sin(2.0 * kPi * kExampleWhistleHz * t);
    signal[n] = static_cast<float>(0.6 * voice[n] / peak + whistle);
  }
  return signal;
}

}  // namespace cli
