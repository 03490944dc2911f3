/*
 * Works out the combined level of filter chains run in series without passing any samples through
 * them. ResponseFrequencies picks where to look, ExactLevels opens every chain once and multiplies
 * their gains at each frequency, and MagnitudeAt supplies one filter's share. Nothing is kept
 * between calls.
 */
#include "response/ExactResponse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

#include "effects/Pi.h"

namespace {

constexpr double kLowestHz = 20.0;
constexpr double kHighestHz = 20000.0;
// Far below anything audible, and finite so that it prints and sorts.
constexpr double kLowestLevelDb = -400.0;

}  // namespace

double MagnitudeAt(const CBandRejectFilter& filter, double hz) {
  if (filter.Bypassed()) return 1.0;
  const BandRejectCoefficients& k = filter.coefficients();
  // Radians per sample: 12000 Hz at a rate of 48000 gives pi/2, so z1 is -i and z2 is -1.
  const double w = kTwoPi * hz / static_cast<double>(static_cast<uint32_t>(filter.SampleRate()));
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((k.a0 + k.a1 * z1 + k.a2 * z2) / (1.0 + k.b1 * z1 + k.b2 * z2));
}

std::vector<ExactLevel> ExactLevels(const std::vector<FractionalChainSettings>& chains,
                                    int sampleRate, const std::vector<double>& frequencies) {
  StreamFormat format{};
  format.nChannels = 1;
  format.nSamplesPerSec = static_cast<uint32_t>(sampleRate);
  std::vector<std::unique_ptr<CPrivateFractionalChain>> opened;
  for (const FractionalChainSettings& settings : chains) {
    opened.push_back(std::make_unique<CPrivateFractionalChain>());
    opened.back()->Chain().Open(settings, format);
  }
  std::vector<ExactLevel> levels;
  levels.reserve(frequencies.size());
  for (const double hz : frequencies) {
    double magnitude = 1.0;
    for (const auto& chain : opened) {
      // A negative gain only inverts the signal, so its size alone counts: two gains of 0.5 with
      // filters at 1 give 0.25, about -12 dB.
      magnitude *= std::fabs(chain->Chain().Head().gain) * MagnitudeAt(chain->Chain().Filter(), hz);
    }
    levels.push_back({hz, magnitude > 0.0 ? std::max(20.0 * std::log10(magnitude), kLowestLevelDb)
                                          : kLowestLevelDb});
  }
  return levels;
}

std::vector<double> ResponseFrequencies(const std::vector<FractionalChainSettings>& chains,
                                        int sampleRate, int points) {
  const double highest = std::min(kHighestHz, sampleRate / 2.0);
  std::vector<double> frequencies;
  for (int i = 0; i < points; ++i) {
    // Neighbours keep an equal ratio: three points up to 20000 Hz give 20, about 632 and 20000. A
    // single point takes share 0, which avoids 0/0.
    const double share = points > 1 ? static_cast<double>(i) / (points - 1) : 0.0;
    frequencies.push_back(kLowestHz * std::pow(highest / kLowestHz, share));
  }
  for (const FractionalChainSettings& chain : chains) {
    if (chain.cutOffFreq >= kLowestHz && chain.cutOffFreq <= highest) {
      frequencies.push_back(chain.cutOffFreq);
    }
  }
  std::sort(frequencies.begin(), frequencies.end());
  // unique drops only adjacent equal values, so the sort must come first.
  frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
  return frequencies;
}
