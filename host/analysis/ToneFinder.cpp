#include "host/analysis/ToneFinder.h"

#include <algorithm>
#include <cmath>

#include "effects/BandRejectEffect.h"
#include "settings/Parameters.h"

namespace cli {

namespace {

// The noise floor at a bin: the median power of the bins within this many hertz of it, which
// a tone or two among them does not move.
constexpr double kFloorHalfWidthHz = 10.0;
// A peak is the highest bin this near on either side (past the window's side lobes).
constexpr int kPeakHalfWidthBins = 8;
// Nothing below this is looked at: below it lies the signal's offset and the subsonic.
constexpr double kLowestHz = 20.0;
// A stretch counts a tone as standing out at this much less than the whole file's threshold:
// it averages fewer frames, so its bins scatter more.
constexpr double kStretchAllowanceDb = 3.0;
// Nothing this far below the spectrum's highest bin counts: the single-precision transform's own
// rounding lies about 120 dB down, and no recording holds a tone so far below its loudest part.
constexpr double kDynamicRangeDb = 100.0;
// The chance that a spectrum of plain noise shows a tone: what a peak must stand above the floor
// to be a tone is raised, where few frames are averaged, until noise stands so high no more often.
constexpr double kFalseToneChance = 1e-3;
// The correlation of the powers of two half-overlapping Hann-windowed frames of noise: the square
// of the windows' overlap, the sum of w(n) w(n + N / 2) over that of w(n) squared, 1/3.
constexpr double kOverlapCorrelation = 1.0 / 9.0;
// The floor a peak is measured against is itself a median of a few dozen neighbouring bins that
// scatter together, and a file shorter than a frame has peaks between its bins: plain noise stands
// this much higher than the bins' own spread says, less the more frames are averaged (measured:
// up to 16.8 dB over one frame in 150 files of 0.5 to 3.5 s, where the spread says 14.1).
constexpr double kFloorScatterDb = 3.0;
// Mains frequencies stay within this of their nominal value.
constexpr double kMainsToleranceHz = 0.5;
constexpr int kMostHarmonics = kDefaultHumHarmonics;
// Harmonics of a hum may be missing (a hum of odd harmonics only), but not this many in a row.
constexpr int kLargestHarmonicGap = 4;
// Widths: at least this many hertz, and a tone kept this far down wherever it drifts.
constexpr int32_t kNarrowestWidth = 2;
constexpr double kWantedDepthDb = 20.0;
// Above this one hum width would take too much between the harmonics: one notch each instead.
constexpr int32_t kWidestHumWidth = 20;

double Db(double power) { return 10.0 * std::log10(std::max(power, 1e-30)); }

// The chance that a gamma-distributed variable of the given shape (and scale 1) exceeds x: the
// regularized upper incomplete gamma function, by its series below shape + 1, else its continued
// fraction.
double GammaTail(double shape, double x) {
  if (x <= 0.0) return 1.0;
  const double front = std::exp(shape * std::log(x) - x - std::lgamma(shape));
  if (x < shape + 1.0) {
    double term = 1.0 / shape, sum = term;
    for (int n = 1; n < 10000 && term > sum * 1e-15; ++n) {
      term *= x / (shape + n);
      sum += term;
    }
    return std::max(0.0, 1.0 - front * sum);
  }
  constexpr double kTiny = 1e-300;
  double b = x + 1.0 - shape, c = 1.0 / kTiny, d = 1.0 / b, fraction = d;
  for (int n = 1; n < 10000; ++n) {
    const double an = -n * (n - shape);
    b += 2.0;
    d = an * d + b;
    d = std::fabs(d) < kTiny ? 1.0 / kTiny : 1.0 / d;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    const double step = c * d;
    fraction *= step;
    if (std::fabs(step - 1.0) < 1e-15) break;
  }
  return front * fraction;
}

// The x that the variable exceeds with the given chance.
double GammaQuantile(double shape, double chance) {
  double low = 0.0, high = shape + 1.0;
  while (GammaTail(shape, high) > chance) high *= 2.0;
  for (int i = 0; i < 100; ++i) {
    const double middle = 0.5 * (low + high);
    (GammaTail(shape, middle) > chance ? low : high) = middle;
  }
  return high;
}

// How far in dB above its median a bin of plain noise averaged over frames half-overlapping
// frames stands with the given chance. Such a bin's power is near a gamma variable of shape
// frames / (1 + 2 (1 - 1 / frames) r) for the overlap's correlation r: exactly 1 for one frame,
// whose bins are exponential and stand 12 dB over their median once in 60000.
double NoiseHeightDb(int64_t frames, double chance) {
  const auto k = static_cast<double>(std::max<int64_t>(frames, 1));
  const double shape = k / (1.0 + 2.0 * (1.0 - 1.0 / k) * kOverlapCorrelation);
  return Db(GammaQuantile(shape, chance) / GammaQuantile(shape, 0.5)) +
         kFloorScatterDb / std::sqrt(shape);
}

// Asked only at the peaks: a median at every bin would cost more than the rest of the search.
double NoiseFloorDb(const Spectrum& spectrum, std::size_t k, std::vector<float>& window) {
  const std::size_t bins = spectrum.Bins();
  const auto half = static_cast<std::size_t>(std::max(2.0, kFloorHalfWidthHz / spectrum.BinHz()));
  const std::size_t from = k > half ? k - half : 0;
  const std::size_t to = std::min(bins, k + half + 1);
  window.assign(spectrum.average.begin() + static_cast<std::ptrdiff_t>(from),
                spectrum.average.begin() + static_cast<std::ptrdiff_t>(to));
  const auto middle = window.begin() + static_cast<std::ptrdiff_t>(window.size() / 2);
  std::nth_element(window.begin(), middle, window.end());
  return Db(*middle);
}

// The highest bin of bins within [from, to).
std::size_t Highest(const std::vector<float>& bins, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(std::max_element(bins.begin() + static_cast<std::ptrdiff_t>(from),
                                                   bins.begin() + static_cast<std::ptrdiff_t>(to)) -
                                  bins.begin());
}

struct Peak {
  double bin;      // interpolated
  double levelDb;  // interpolated
};

// A parabola through the peak bin and its neighbours, in dB: for the Hann window it finds a
// sine's frequency to a small part of a bin.
Peak Interpolate(const std::vector<float>& bins, std::size_t k) {
  if (k == 0 || k + 1 >= bins.size()) return {static_cast<double>(k), Db(bins[k])};
  const double a = Db(bins[k - 1]), b = Db(bins[k]), c = Db(bins[k + 1]);
  const double denominator = a - 2.0 * b + c;
  const double offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
  return {static_cast<double>(k) + offset, b - 0.25 * (a - c) * offset};
}

std::optional<Hum> FindHum(std::vector<Tone>& tones) {
  std::optional<Hum> best;
  std::size_t bestMembers = 0;
  for (const int mains : {50, 60}) {
    std::vector<double> fundamentals;
    for (const Tone& tone : tones) {
      const int k = static_cast<int>(std::lround(tone.frequency / mains));
      if (k < 1 || k > kMostHarmonics) continue;
      if (std::fabs(tone.frequency / k - mains) <= kMainsToleranceHz) {
        fundamentals.push_back(tone.frequency / k);
      }
    }
    if (fundamentals.size() < 2 || fundamentals.size() <= bestMembers) continue;
    const auto middle = fundamentals.begin() + static_cast<std::ptrdiff_t>(fundamentals.size() / 2);
    std::nth_element(fundamentals.begin(), middle, fundamentals.end());
    bestMembers = fundamentals.size();
    best = Hum{mains, *middle, 0};
  }
  if (!best) return best;
  std::size_t members = 0;
  // In increasing frequency: a harmonic far above the last one found is a tone of its own (a
  // 1 kHz whistle is not the 20th harmonic of a 50 Hz hum that stops at the 3rd).
  for (Tone& tone : tones) {
    const int k = static_cast<int>(std::lround(tone.frequency / best->fundamental));
    if (k < 1 || k > kMostHarmonics || k > best->highestHarmonic + kLargestHarmonicGap + 1) {
      continue;
    }
    // Each harmonic lies k times as far from its nominal place as the fundamental may.
    if (std::fabs(tone.frequency - k * best->fundamental) <= 0.2 + 0.01 * k + tone.driftHz) {
      tone.harmonic = k;
      best->highestHarmonic = std::max(best->highestHarmonic, k);
      ++members;
    }
  }
  if (members >= 2) return best;
  for (Tone& tone : tones) tone.harmonic = 0;
  return std::nullopt;
}

// The width that keeps a tone that strays up to offset hertz from the notch's centre down by
// the wanted depth, or down to the floor when it stands less high.
double NeededWidth(double offset, double heightDb) {
  const double depth = std::min(kWantedDepthDb, std::max(heightDb, 0.0));
  return 2.0 * offset * std::pow(10.0, depth / 20.0);
}

// The same in whole hertz, at least the narrowest.
double WidthFor(double offset, double heightDb) {
  return std::clamp(std::ceil(NeededWidth(offset, heightDb)), static_cast<double>(kNarrowestWidth),
                    parameters::kWidth.maximum);
}

// Frequencies as the suggestions print them: a notch's centre to the hundredth of a hertz, a
// hum's fundamental to the thousandth, since its 40th harmonic is 40 times as far off.
double ToHundredth(double hz) { return std::round(hz * 100.0) / 100.0; }
double ToThousandth(double hz) { return std::round(hz * 1000.0) / 1000.0; }

// Whether a notch at center can be given and does anything at sampleRate (the bypass by this
// program's own copy of the filter's rule; the loaded library does not tell it).
bool Reachable(double center, int sampleRate) {
  return center >= parameters::kCenter.minimum && center <= parameters::kCenter.maximum &&
         !CEffectBWBandReject::BypassesAt(center, sampleRate);
}

}  // namespace

double ThresholdFor(const Spectrum& spectrum, const ToneSearch& search) {
  const double chance =
      kFalseToneChance / static_cast<double>(std::max<std::size_t>(spectrum.Bins(), 1));
  return std::max(search.thresholdDb, NoiseHeightDb(spectrum.frames, chance));
}

Findings FindTones(const Spectrum& spectrum, const ToneSearch& search) {
  Findings findings;
  const double thresholdDb = ThresholdFor(spectrum, search);
  const std::vector<float>& average = spectrum.average;
  std::vector<float> window;
  const std::size_t bins = spectrum.Bins();
  const auto first = static_cast<std::size_t>(std::ceil(kLowestHz / spectrum.BinHz()));
  const auto reach = static_cast<std::size_t>(kPeakHalfWidthBins);
  if (first >= bins) return findings;
  const double lowest = Db(average[Highest(average, first, bins)]) - kDynamicRangeDb;
  for (std::size_t k = std::max(first, reach); k + reach < bins; ++k) {
    if (Highest(average, k - reach, k + reach + 1) != k) continue;
    const double levelDb = Db(average[k]);
    if (levelDb < lowest) continue;
    const double floorDb = NoiseFloorDb(spectrum, k, window);
    if (levelDb - floorDb < thresholdDb) continue;
    Tone tone;
    std::vector<double> frequencies;
    for (const std::vector<float>& stretch : spectrum.stretches) {
      const std::size_t top = Highest(stretch, k - reach, k + reach + 1);
      if (Db(stretch[top]) - floorDb < thresholdDb - kStretchAllowanceDb) continue;
      frequencies.push_back(Interpolate(stretch, top).bin * spectrum.BinHz());
    }
    tone.presence =
        static_cast<double>(frequencies.size()) / static_cast<double>(spectrum.stretches.size());
    if (frequencies.empty() || tone.presence < search.presence) continue;
    double sum = 0.0;
    for (double f : frequencies) sum += f;
    tone.frequency = sum / static_cast<double>(frequencies.size());
    const auto [low, high] = std::minmax_element(frequencies.begin(), frequencies.end());
    tone.driftHz = *high - *low;
    tone.levelDb = Interpolate(average, k).levelDb;
    tone.floorDb = floorDb;
    findings.tones.push_back(tone);
  }
  findings.hum = FindHum(findings.tones);
  return findings;
}

Findings MergeFindings(const std::vector<Findings>& channels) {
  constexpr double kSameToneHz = 0.5;
  std::vector<Tone> all;
  for (const Findings& findings : channels) {
    all.insert(all.end(), findings.tones.begin(), findings.tones.end());
  }
  std::sort(all.begin(), all.end(),
            [](const Tone& a, const Tone& b) { return a.frequency < b.frequency; });
  Findings merged;
  for (Tone tone : all) {
    tone.harmonic = 0;
    if (!merged.tones.empty() && tone.frequency - merged.tones.back().frequency < kSameToneHz) {
      Tone& kept = merged.tones.back();
      const double drift = std::max(kept.driftHz, tone.driftHz);
      if (tone.levelDb > kept.levelDb) kept = tone;
      kept.driftHz = drift;
      continue;
    }
    merged.tones.push_back(tone);
  }
  merged.hum = FindHum(merged.tones);
  return merged;
}

double LevelAt(const Spectrum& spectrum, double frequency, double driftHz) {
  const double bin = frequency / spectrum.BinHz();
  const double reach = std::max(3.0, driftHz / spectrum.BinHz());
  const auto from = static_cast<std::size_t>(std::clamp(bin - reach, 0.0, bin));
  const auto to = std::min(spectrum.Bins(), static_cast<std::size_t>(bin + reach) + 1);
  if (from >= to) return Db(0.0);
  return Db(spectrum.average[Highest(spectrum.average, from, to)]);
}

Removal RemovalNotches(const Findings& findings, int sampleRate) {
  Removal removal;
  std::vector<const Tone*> single;
  for (const Tone& tone : findings.tones) {
    if (tone.harmonic == 0) single.push_back(&tone);
  }
  if (const auto& hum = findings.hum) {
    // Notches at k times the measured fundamental, each as wide as its harmonic's wander (k
    // times the fundamental's) needs: the narrowest width, and as much more per harmonic as
    // the one that needs most.
    const double fundamental = ToThousandth(hum->fundamental);
    HumWidth width{static_cast<double>(kNarrowestWidth)};
    int highest = 0;
    std::vector<const Tone*> harmonics;
    for (const Tone& tone : findings.tones) {
      const double center = tone.harmonic * fundamental;
      if (tone.harmonic == 0 || !Reachable(center, sampleRate)) continue;
      const double offset = std::fabs(tone.frequency - center) + tone.driftHz / 2.0;
      const double more = NeededWidth(offset, tone.levelDb - tone.floorDb) - width.base;
      width.perHarmonic = std::max(width.perHarmonic, more / tone.harmonic);
      highest = std::max(highest, tone.harmonic);
      harmonics.push_back(&tone);
    }
    width.perHarmonic = std::ceil(width.perHarmonic * 100.0) / 100.0;
    if (width.At(highest) <= kWidestHumWidth && highest > 0) {
      removal.hum = Removal::HumNotches{fundamental, highest, width};
    } else {
      single.insert(single.end(), harmonics.begin(), harmonics.end());
    }
  }
  std::sort(single.begin(), single.end(),
            [](const Tone* a, const Tone* b) { return a->frequency < b->frequency; });
  for (const Tone* tone : single) {
    const double center = ToHundredth(tone->frequency);
    if (!Reachable(center, sampleRate)) continue;
    const double offset = std::fabs(tone->frequency - center) + tone->driftHz / 2.0;
    removal.notches.push_back({center, WidthFor(offset, tone->levelDb - tone->floorDb)});
  }
  return removal;
}

}  // namespace cli
