#include "host/analysis/ToneFinder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

#include "effects/BandRejectEffect.h"
#include "host/analysis/SpectrumPeaks.h"
#include "host/audio/JoinedThreads.h"
#include "settings/Parameters.h"

namespace cli {

namespace {

// kFloorHalfWidthHz in the quiet spectrum, whose bins are some 16 times wider.
constexpr double kQuietFloorHalfWidthHz = 40.0;
// A peak is the highest bin this near on either side (past the window's side lobes).
constexpr int kPeakHalfWidthBins = 8;
// Nothing below this is looked at: below it lies the signal's offset and the subsonic.
constexpr double kLowestHz = 20.0;
// A stretch counts a tone as standing out at this much less than the whole file's threshold:
// it averages fewer frames, so its bins scatter more.
constexpr double kStretchAllowanceDb = 3.0;
// Nothing this far below the spectrum's highest bin counts: the single-precision transform's own
// rounding lies about 120 dB down, and no recording holds a tone so far below its loudest part.
// The highest bin is sought down to 0 Hz: the rounding goes with the whole signal, an offset too.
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
// A line stands out in the quiet moments when it stands this far above their floor, or more
// where the quiet spectrum rests on few short frames.
constexpr double kQuietThresholdDb = 6.0;
// A steady line stands out in every stretch, or in all but one of this many or more.
constexpr std::size_t kStretchesForOneMiss = 8;
// The line-scan whistles of 625- and 525-line television sets and monitors, and how near a line
// must lie to be one.
constexpr double kWhistlesHz[] = {15625.0, 15734.2657};
constexpr double kWhistleToleranceHz = 3.0;
// A comb member found as a peak of its own lies this near k x the fundamental, or within its
// own drift.
constexpr double kMemberToleranceHz = 0.3;
// Widths: at least this many hertz; a comb's members together kept this far below the comb, each
// at least down to the quiet moments' floor (up to the most); every other line this far down
// (or down to its floor and a little more).
constexpr double kNarrowestWidth = 1.0;
constexpr double kCombDepthDb = 21.0;
constexpr double kMemberDepthDb = 6.0;
// Where the recording is quiet around a member, the share above would give it a wide notch for
// little: no member is taken further down than this.
constexpr double kDeepestMemberDb = 35.0;
constexpr double kLineDepthDb = 45.0;
constexpr double kLineMarginDb = 10.0;
// How far a notch's centre may miss its line: the measurement's precision and the rounding to
// the hundredth of a hertz, and for a comb's member k, k times the fundamental's precision.
constexpr double kCenterErrorHz = 0.01;
constexpr double kFundamentalErrorHz = 0.002;
// A comb's member takes no more than this share of the spacing between harmonics.
constexpr double kWidestMemberShare = 0.8;
// A line's drift, the span it wanders over, as of a slow sine: 2 root 2 times its rms.
constexpr double kDriftPerRms = 2.8284271247461903;
// Two lines of different channels this near are one.
constexpr double kSameLineHz = 0.5;

// std::lgamma, one call at a time: it sets the global signgam, and the spectra are searched on
// threads at once.
double LogGamma(double x) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  return std::lgamma(x);
}

// The chance that a gamma-distributed variable of the given shape (and scale 1) exceeds x: the
// regularized upper incomplete gamma function, by its series below shape + 1, else its continued
// fraction.
double GammaTail(double shape, double x) {
  if (x <= 0.0) return 1.0;
  const double front = std::exp(shape * std::log(x) - x - LogGamma(shape));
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

double Quantized(double hz) { return std::round(hz * 100.0) / 100.0; }
double QuantizedUp(double hz) { return std::ceil(hz * 100.0 - 1e-6) / 100.0; }

// How far the quiet spectrum at hz stands above its floor, and its level there.
struct QuietReading {
  double heightDb = 0.0;
  double levelDb = 0.0;
};

QuietReading ReadQuiet(const std::vector<float>& quiet, double quietBinHz, double hz,
                       std::vector<float>& window) {
  QuietReading reading;
  const double center = hz / quietBinHz;
  const auto low = static_cast<std::size_t>(center);
  if (quiet.empty() || low + 1 >= quiet.size()) return reading;
  reading.levelDb = Db(std::max(quiet[low], quiet[low + 1]));
  const double reach = std::max(kQuietFloorHalfWidthHz / quietBinHz, 6.0);
  window.clear();
  for (long i = std::max(1L, static_cast<long>(center - reach));
       i <= static_cast<long>(center + reach) && i < static_cast<long>(quiet.size()); ++i) {
    if (std::fabs(static_cast<double>(i) - center) <= kQuietLobeBins) continue;
    window.push_back(quiet[static_cast<std::size_t>(i)]);
  }
  if (window.empty()) return reading;
  reading.heightDb = reading.levelDb - MedianDb(window);
  return reading;
}

bool IsWhistle(double hz) {
  for (const double whistle : kWhistlesHz) {
    if (std::fabs(hz - whistle) <= kWhistleToleranceHz) return true;
  }
  return false;
}

// The least level of a line in spectrum: kLeastLineDb, or kDynamicRangeDb below its highest bin.
double LowestLineDb(const Spectrum& spectrum) {
  if (spectrum.average.empty()) return kLeastLineDb;
  return std::max(
      kLeastLineDb,
      Db(spectrum.average[Highest(spectrum.average, 0, spectrum.Bins())]) - kDynamicRangeDb);
}

// The peaks of the mean at lowestDb or higher that stand the threshold above their floor in it
// and in enough of the stretches.
std::vector<Tone> FindPeaks(const Spectrum& spectrum, const ToneSearch& search, double thresholdDb,
                            double lowestDb) {
  std::vector<Tone> tones;
  const std::vector<float>& average = spectrum.average;
  std::vector<float> window;
  const std::size_t bins = spectrum.Bins();
  const double binHz = spectrum.BinHz();
  const auto first = static_cast<std::size_t>(std::ceil(kLowestHz / binHz));
  const auto reach = static_cast<std::size_t>(kPeakHalfWidthBins);
  const auto floorHalf = static_cast<std::size_t>(kFloorHalfWidthHz / binHz);
  if (first >= bins) return tones;
  for (std::size_t k = std::max(first, reach); k + reach < bins; ++k) {
    if (Highest(average, k - reach, k + reach + 1) != k) continue;
    const double levelDb = Db(average[k]);
    if (levelDb < lowestDb) continue;
    const double floorDb = FloorDbAt(average, k, floorHalf, window);
    if (levelDb - floorDb < thresholdDb) continue;
    std::size_t standing = 0;
    for (const std::vector<float>& stretch : spectrum.stretches) {
      const std::size_t top = Highest(stretch, k - reach, k + reach + 1);
      if (Db(stretch[top]) - floorDb >= thresholdDb - kStretchAllowanceDb) ++standing;
    }
    Tone tone;
    tone.presence = static_cast<double>(standing) / static_cast<double>(spectrum.stretches.size());
    if (standing == 0 || tone.presence < search.presence) continue;
    const Peak peak = Interpolate(average, k);
    const Spread spread = SpreadAround(average, peak.bin, std::pow(10.0, floorDb / 10.0));
    tone.frequency = spread.centerBin * binHz;
    tone.driftHz = kDriftPerRms * spread.wanderBins * binHz;
    tone.levelDb = peak.levelDb;
    tone.floorDb = floorDb;
    tones.push_back(tone);
  }
  return tones;
}

// Marks the comb's members among tones, and adds those that are no peak of the mean of their
// own (a harmonic under a voice, which stands out only between its words).
void MarkComb(const MainsComb& comb, std::vector<Tone>& tones) {
  for (const CombMember& member : comb.members) {
    const double hz = comb.Frequency(member.harmonic);
    const double drift = kDriftPerRms * comb.SpreadAt(member.harmonic);
    Tone* found = nullptr;
    for (Tone& tone : tones) {
      if (std::fabs(tone.frequency - hz) <=
              kMemberToleranceHz + 0.01 * member.harmonic + std::max(tone.driftHz, drift) / 2.0 &&
          (found == nullptr || tone.levelDb > found->levelDb)) {
        found = &tone;
      }
    }
    if (found == nullptr) {
      tones.push_back(Tone{});
      found = &tones.back();
      found->levelDb = member.levelDb;
      found->floorDb = member.floorDb;
      found->presence = 1.0;
    }
    found->frequency = hz;
    found->driftHz = drift;
    found->quietDb = member.quietDb;
    found->kind = ToneKind::Mains;
    found->harmonic = member.harmonic;
  }
}

bool StandsInEveryStretch(const Tone& tone, std::size_t stretches) {
  const double misses = stretches >= kStretchesForOneMiss ? 1.0 : 0.0;
  return tone.presence * static_cast<double>(stretches) >=
         static_cast<double>(stretches) - misses - 1e-9;
}

// Whether a notch at center can be given and does anything at sampleRate.
bool Reachable(double center, int sampleRate) {
  return center >= parameters::kCenter.minimum && center <= parameters::kCenter.maximum &&
         !CEffectBWBandReject::BypassesAt(static_cast<int32_t>(std::ceil(center)), sampleRate);
}

// The width that keeps a line whose frequency spreads by spread (rms) about the notch's centre
// depthDb down: a notch w wide leaves (2 d / w) squared of a line d from its centre.
double WidthFor(double spreadHz, double depthDb) {
  return 2.0 * spreadHz * std::pow(10.0, depthDb / 20.0);
}

double Power(double db) { return std::pow(10.0, db / 10.0); }

struct Wanted {
  Notch notch;
  double levelDb;
  std::size_t spectrum;
  bool member;  // of the mains comb
};

// The comb's members' notches. Together they leave kCombDepthDb below the comb's power; within
// that, the narrowest widths in all, weighed by the floor (the recording) each takes from,
// which a Lagrange multiplier gives: each width grows as the cube root of its member's power
// times its spread squared over its floor.
void CombNotches(const Findings& findings, int sampleRate, std::size_t spectrum,
                 std::vector<Wanted>& wanted) {
  const MainsComb& comb = *findings.comb;
  struct Member {
    const Tone* tone;
    double power, variance, floor, width;
  };
  std::vector<Member> members;
  double total = 0.0;
  for (const Tone& tone : findings.tones) {
    if (tone.kind != ToneKind::Mains || !Reachable(tone.frequency, sampleRate)) continue;
    const double error = kCenterErrorHz + kFundamentalErrorHz * tone.harmonic;
    const double spread = comb.SpreadAt(tone.harmonic);
    const double power = Power(tone.levelDb);
    members.push_back({&tone, power, spread * spread + error * error,
                       std::max(Power(tone.floorDb), power * 1e-8), 0.0});
    total += power;
  }
  if (members.empty()) return;
  const double allowed = total * Power(-kCombDepthDb);
  double sum = 0.0;
  for (const Member& m : members) {
    const double c = m.power * m.variance / m.floor;
    sum += 4.0 * m.power * m.variance / std::cbrt(c * c);
  }
  const double scale = std::sqrt(sum / allowed);
  const double widest = kWidestMemberShare * comb.fundamental;
  for (Member& m : members) {
    const double spread = std::sqrt(m.variance);
    const double own = scale * std::cbrt(m.power * m.variance / m.floor);
    const double floorWidth = WidthFor(spread, std::min(m.tone->quietDb, kMemberDepthDb));
    const double deepest = WidthFor(spread, kDeepestMemberDb);
    m.width = std::clamp(std::max(std::min(own, deepest), floorWidth), kNarrowestWidth, widest);
    wanted.push_back(
        {{Quantized(m.tone->frequency), QuantizedUp(m.width)}, m.tone->levelDb, spectrum, true});
  }
}

void LineNotches(const Findings& findings, int sampleRate, std::size_t spectrum,
                 std::vector<Wanted>& wanted) {
  for (const Tone& tone : findings.tones) {
    if (!tone.Interference() || tone.kind == ToneKind::Mains) continue;
    if (!Reachable(tone.frequency, sampleRate)) continue;
    const double spread = std::hypot(tone.driftHz / kDriftPerRms, kCenterErrorHz);
    const double depth =
        std::min(kLineDepthDb, std::max(tone.levelDb - tone.floorDb, 0.0) + kLineMarginDb);
    const double width =
        std::clamp(WidthFor(spread, depth), kNarrowestWidth, parameters::kWidth.maximum);
    wanted.push_back(
        {{Quantized(tone.frequency), QuantizedUp(width)}, tone.levelDb, spectrum, false});
  }
}

}  // namespace

double ThresholdFor(const Spectrum& spectrum, const ToneSearch& search) {
  const double chance =
      kFalseToneChance / static_cast<double>(std::max<std::size_t>(spectrum.Bins(), 1));
  return std::max(search.thresholdDb, NoiseHeightDb(spectrum.frames, chance));
}

double QuietThresholdFor(const Spectrum& spectrum) {
  // A tenth-percentile bin of noise over n frames scatters by about 3.2 / sqrt(n) of itself.
  const double independent = std::max(1.0, static_cast<double>(spectrum.quietFrames));
  return std::max(kQuietThresholdDb, Db(1.0 + 10.0 / std::sqrt(independent)));
}

Findings FindTones(const Spectrum& spectrum, const ToneSearch& search) {
  Findings findings;
  const double thresholdDb = ThresholdFor(spectrum, search);
  const double quietThresholdDb = QuietThresholdFor(spectrum);
  const std::vector<float> quiet = QuietSpectrum(spectrum);
  const double lowestDb = LowestLineDb(spectrum);
  findings.tones = FindPeaks(spectrum, search, thresholdDb, lowestDb);
  std::vector<float> window;
  for (Tone& tone : findings.tones) {
    const QuietReading reading = ReadQuiet(quiet, spectrum.QuietBinHz(), tone.frequency, window);
    tone.quietDb = reading.heightDb;
    if (IsWhistle(tone.frequency)) {
      tone.kind = ToneKind::Whistle;
    } else if (StandsInEveryStretch(tone, spectrum.stretches.size()) &&
               (quiet.empty() || (reading.heightDb >= quietThresholdDb &&
                                  reading.levelDb >= tone.levelDb - kSteadyLevelDb))) {
      tone.kind = ToneKind::Steady;
    }
  }
  findings.comb = FindMainsComb(spectrum, quiet, thresholdDb, quietThresholdDb, lowestDb);
  if (findings.comb) MarkComb(*findings.comb, findings.tones);
  std::sort(findings.tones.begin(), findings.tones.end(),
            [](const Tone& a, const Tone& b) { return a.frequency < b.frequency; });
  return findings;
}

double LevelAt(const Spectrum& spectrum, double frequency, double driftHz) {
  const double bin = frequency / spectrum.BinHz();
  const double reach = std::max(3.0, driftHz / spectrum.BinHz());
  const auto from = static_cast<std::size_t>(std::clamp(bin - reach, 0.0, bin));
  const auto to = std::min(spectrum.Bins(), static_cast<std::size_t>(bin + reach) + 1);
  if (from >= to) return Db(0.0);
  return Db(spectrum.average[Highest(spectrum.average, from, to)]);
}

std::vector<Notch> PlanRemoval(const std::vector<Findings>& findings, int sampleRate) {
  std::vector<Wanted> wanted;
  for (std::size_t s = 0; s < findings.size(); ++s) {
    if (findings[s].comb) CombNotches(findings[s], sampleRate, s, wanted);
    LineNotches(findings[s], sampleRate, s, wanted);
  }
  std::sort(wanted.begin(), wanted.end(),
            [](const Wanted& a, const Wanted& b) { return a.notch.center < b.notch.center; });
  const std::size_t channels = findings.size() > 1 ? findings.size() - 1 : 0;
  // A member of the mix's comb that no channel's comb has is still the hum of those channels.
  uint32_t humming = 0;
  for (std::size_t c = 1; c < findings.size(); ++c) {
    if (findings[c].comb) humming |= 1u << (c - 1);
  }
  std::vector<Notch> removal;
  for (std::size_t i = 0; i < wanted.size();) {
    // The same line in several spectra: one notch, at its loudest reading's centre, as wide as
    // the widest needs, for the channels it was found in.
    std::size_t end = i + 1;
    while (end < wanted.size() && wanted[end].notch.center - wanted[i].notch.center < kSameLineHz) {
      ++end;
    }
    // The channels' own readings where they have it; the mix's where only the mix does.
    bool inChannels = false;
    for (std::size_t j = i; j < end; ++j) inChannels = inChannels || wanted[j].spectrum > 0;
    const Wanted* loudest = nullptr;
    double width = 0.0;
    uint32_t mask = 0;
    for (std::size_t j = i; j < end; ++j) {
      if (inChannels && wanted[j].spectrum == 0) continue;
      if (loudest == nullptr || wanted[j].levelDb > loudest->levelDb) loudest = &wanted[j];
      width = std::max(width, wanted[j].notch.width);
      if (wanted[j].spectrum > 0) mask |= 1u << (wanted[j].spectrum - 1);
    }
    if (mask == 0 && loudest->member) mask = humming;
    Notch notch = loudest->notch;
    notch.width = width;
    if (mask != 0 && !CChannelSet::Of(mask).Covers(static_cast<int>(channels))) {
      notch.channels = CChannelSet::Of(mask);
    }
    removal.push_back(notch);
    i = end;
  }
  return removal;
}

RecordingAnalysis AnalyseRecording(const std::string& path, const ToneSearch& search, int halves) {
  RecordingAnalysis analysis;
  analysis.spectra = AnalyseFile(path, halves);
  // Each spectrum is searched on a thread of its own, the mix's on this one.
  const std::size_t count = analysis.spectra.size();
  analysis.findings.resize(count);
  std::vector<std::exception_ptr> failures(count);
  const auto searchOne = [&](std::size_t i) {
    try {
      analysis.findings[i] = FindTones(analysis.spectra[i], search);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  {
    CJoinedThreads searches;
    for (std::size_t i = 1; i < count; ++i) searches.Start([&searchOne, i] { searchOne(i); });
    searchOne(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  analysis.removal = PlanRemoval(analysis.findings, analysis.spectra[0].sampleRate);
  return analysis;
}

}  // namespace cli
