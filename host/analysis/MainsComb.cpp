#include "host/analysis/MainsComb.h"

#include <algorithm>
#include <cmath>

#include "host/analysis/SpectrumPeaks.h"

namespace cli {

namespace {

// In the search for the fundamental, a harmonic counts by how far it stands above its floor,
// up to this: one loud harmonic (or a loud note on one) does not outweigh the others.
constexpr double kHeightCapDb = 30.0;
// Harmonics that stand this far above the mean's floor measure the fundamental; those that stand
// further, how far it wanders.
constexpr double kFitHeightDb = 6.0;
constexpr double kSpreadHeightDb = 10.0;
// Harmonics may be missing (a hum of odd harmonics only), but not this many in a row.
constexpr int kLargestHarmonicGap = 4;
// A peak beside a harmonic, within a bin of the quiet spectrum, that stands this much higher
// than the mean at the harmonic is a note played there: the harmonic is not told from it.
constexpr double kNoteAboveDb = 6.0;
// Nor is it where the quiet spectrum holds more than the harmonic's own line in the mean does.
constexpr double kQuietAboveLineDb = 6.0;
// A harmonic above those searched on holds its level through the file: in no stretch does it
// fall this far below its mean, as a recording's partial that happens to lie there does where
// its note is not played. (Lower down, the fundamental's fit has vouched for the comb; and a
// harmonic under a voice falls further than this in the pauses, below the voice's level.)
constexpr double kMemberDipDb = 10.0;
// The comb's lowest line measured in the mean is one of its first harmonics, and its fundamental
// lies this far inside the tolerance at least.
constexpr int kLowestFirstHarmonic = 3;
constexpr double kEdgeHz = 0.01;
// A comb's members are at least this share of the harmonics up to its highest.
constexpr double kLeastShare = 0.4;
// The fundamental is searched for on the first harmonics only: higher up a recording's own
// partials lie so densely that some line up with any fundamental.
constexpr int kSearchHarmonics = 12;

// The mean's level in dB at hz, between bins on a straight line in dB.
double MeanDbAt(const Spectrum& spectrum, double hz) {
  const double bin = hz / spectrum.BinHz();
  const auto low = static_cast<std::size_t>(bin);
  if (low + 1 >= spectrum.Bins()) return Db(0.0);
  const double part = bin - static_cast<double>(low);
  return (1.0 - part) * Db(spectrum.average[low]) + part * Db(spectrum.average[low + 1]);
}

// How far the quiet spectrum at hz stands above its floor there: the median of the bins within
// a spacing (or a few bins) of it that lie outside every harmonic's lobe.
struct QuietReading {
  double heightDb = 0.0;
  double levelDb = 0.0;
};

QuietReading ReadQuiet(const std::vector<float>& quiet, double quietBinHz, double hz,
                       double spacing) {
  const double center = hz / quietBinHz;
  const auto low = static_cast<std::size_t>(center);
  if (low + 1 >= quiet.size()) return {};
  const double level = std::max(quiet[low], quiet[low + 1]);
  const double reach = std::max(spacing, 6.0 * quietBinHz) / quietBinHz;
  std::vector<float> floor;
  const auto from = static_cast<long>(std::floor(center - reach));
  const auto to = static_cast<long>(std::ceil(center + reach));
  for (int pass = 0; pass < 2 && floor.size() < 3; ++pass) {
    floor.clear();
    for (long i = std::max(from, 1L); i <= to && i < static_cast<long>(quiet.size()); ++i) {
      const double i_hz = static_cast<double>(i) * quietBinHz;
      // The first pass keeps clear of every harmonic, the second only of this one.
      const double nearest = pass == 0 ? std::round(i_hz / spacing) * spacing : hz;
      if (std::fabs(i_hz - nearest) / quietBinHz <= kQuietLobeBins) continue;
      floor.push_back(quiet[static_cast<std::size_t>(i)]);
    }
  }
  if (floor.empty()) return {};
  return {Db(level) - MedianDb(floor), Db(level)};
}

double QuietHeightDb(const std::vector<float>& quiet, double quietBinHz, double hz,
                     double spacing) {
  return ReadQuiet(quiet, quietBinHz, hz, spacing).heightDb;
}

// How far the highest bin within a bin and spread of hz falls, in the stretch where it is lowest,
// below where it stands in the whole file's mean.
double DeepestDipDb(const Spectrum& spectrum, double hz, double spread) {
  const double bin = spectrum.BinHz();
  const double reach = 1.0 + spread / bin;
  const auto from = static_cast<std::size_t>(std::max(0.0, hz / bin - reach));
  const auto to = std::min(spectrum.Bins(), static_cast<std::size_t>(hz / bin + reach) + 1);
  if (from >= to) return 0.0;
  double lowest = 1e9;
  for (const std::vector<float>& stretch : spectrum.stretches) {
    lowest = std::min(lowest, Db(stretch[Highest(stretch, from, to)]));
  }
  return Db(spectrum.average[Highest(spectrum.average, from, to)]) - lowest;
}

struct Candidate {
  MainsComb comb;
  double score = 0.0;
};

// The fundamental near mains that lines the most of harmonics up with peaks of the mean (each
// counting up to a cap, so that no single one decides), searched from low to high in steps fine
// enough for the highest of them.
double SearchFundamental(const Spectrum& spectrum, double low, double high,
                         const std::vector<int>& harmonics, const std::vector<double>& floors) {
  const int highest = harmonics.empty() ? 1 : harmonics.back();
  const double step = std::min(0.01, spectrum.BinHz() / (4.0 * highest));
  double best = 0.5 * (low + high), bestScore = -1.0;
  for (double f = low; f <= high; f += step) {
    double score = 0.0;
    for (const int k : harmonics) {
      score += std::clamp(MeanDbAt(spectrum, k * f) - floors[static_cast<std::size_t>(k)], 0.0,
                          kHeightCapDb);
    }
    if (score > bestScore) {
      bestScore = score;
      best = f;
    }
  }
  return best;
}

// The same in the quiet spectrum, whose bins are too wide to measure the fundamental but show
// which harmonics stand through the file: notes, which come and go, hardly show there. Returns
// the harmonics that stand out at the fundamental found, and sets it.
std::vector<int> QuietHarmonics(const std::vector<float>& quiet, double quietBinHz, int mains,
                                int harmonics, double quietThresholdDb, double& fundamental) {
  const double step = std::min(0.05, quietBinHz / (4.0 * harmonics));
  double bestScore = -1.0;
  for (double f = mains - kMainsToleranceHz; f <= mains + kMainsToleranceHz; f += step) {
    double score = 0.0;
    for (int k = 1; k <= harmonics; ++k) {
      score += std::clamp(QuietHeightDb(quiet, quietBinHz, k * f, f), 0.0, kHeightCapDb);
    }
    if (score > bestScore) {
      bestScore = score;
      fundamental = f;
    }
  }
  std::vector<int> standing;
  for (int k = 1; k <= harmonics; ++k) {
    if (QuietHeightDb(quiet, quietBinHz, k * fundamental, fundamental) >= quietThresholdDb) {
      standing.push_back(k);
    }
  }
  return standing;
}

struct Line {
  int harmonic;
  double heightDb;      // in the steady spectrum, above its floor
  double centerBin;     // there, interpolated
  Spread spread;        // in the mean
  double meanHeightDb;  // of the mean's peak there, above its floor
};

// The peaks of the steady spectrum at those harmonics of fundamental that stand kFitHeightDb
// above its floor, with their spread in the mean.
std::vector<Line> HarmonicLines(const Spectrum& spectrum, const Spectrum& steady,
                                double fundamental, const std::vector<int>& harmonics,
                                const std::vector<double>& floors,
                                const std::vector<double>& meanFloors) {
  std::vector<Line> lines;
  const double bin = spectrum.BinHz();
  for (const int k : harmonics) {
    const double center = k * fundamental / bin;
    const double reach = std::max(2.0, 0.02 * k / bin);
    const auto from = static_cast<std::size_t>(std::max(1.0, center - reach));
    const auto to = std::min(spectrum.Bins() - 1, static_cast<std::size_t>(center + reach) + 1);
    if (from >= to) break;
    const std::size_t top = Highest(steady.average, from, to);
    const double heightDb = Db(steady.average[top]) - floors[static_cast<std::size_t>(k)];
    if (heightDb < kFitHeightDb) continue;
    // Where the line lies: found in the steady spectrum, read in the mean (which averages its
    // wander) over the lobe's bins only, clear of a note's skirt beside it.
    const double meanFloor = std::pow(10.0, meanFloors[static_cast<std::size_t>(k)] / 10.0);
    double sum = 0.0, moment = 0.0;
    for (std::size_t b = top > 2 ? top - 2 : 0; b <= top + 2 && b < spectrum.Bins(); ++b) {
      const double above = std::max(0.0, static_cast<double>(spectrum.average[b]) - meanFloor);
      sum += above;
      moment += above * static_cast<double>(b);
    }
    const double centerBin = sum > 0.0 ? moment / sum : Interpolate(steady.average, top).bin;
    const Spread spread =
        SpreadAround(spectrum.average, centerBin,
                     std::pow(10.0, meanFloors[static_cast<std::size_t>(k)] / 10.0));
    const double meanHeightDb = Db(spectrum.average[Highest(spectrum.average, from, to)]) -
                                meanFloors[static_cast<std::size_t>(k)];
    lines.push_back({k, heightDb, centerBin, spread, meanHeightDb});
  }
  return lines;
}

// The fundamental all lines agree on best: each line k is k times as precise a measure of it,
// and weighs by how far it stands out.
double FittedFundamental(const std::vector<Line>& lines, double binHz, double fallback) {
  double sum = 0.0, weights = 0.0;
  for (const Line& line : lines) {
    const double w = std::min(std::pow(10.0, line.heightDb / 10.0), 1e4);
    sum += w * line.harmonic * line.centerBin * binHz;
    weights += w * line.harmonic * line.harmonic;
  }
  return weights > 0.0 ? sum / weights : fallback;
}

// The wander of the fundamental and the spread every member shares, fitted to the lines'
// spreads: spread of line k squared = common squared + (k x wander) squared.
void FitWander(const std::vector<Line>& lines, double binHz, MainsComb& comb) {
  double s0 = 0.0, s2 = 0.0, s4 = 0.0, v0 = 0.0, v2 = 0.0;
  for (const Line& line : lines) {
    if (line.meanHeightDb < kSpreadHeightDb) continue;
    const double w = std::min(std::pow(10.0, line.meanHeightDb / 10.0), 1e4);
    const double k2 = static_cast<double>(line.harmonic) * line.harmonic;
    const double v = std::pow(line.spread.wanderBins * binHz, 2.0);
    s0 += w;
    s2 += w * k2;
    s4 += w * k2 * k2;
    v0 += w * v;
    v2 += w * k2 * v;
  }
  if (s0 <= 0.0) return;
  const double determinant = s0 * s4 - s2 * s2;
  double common = 0.0, wander = 0.0;
  if (determinant > 1e-12 * s0 * s4) {
    common = (v0 * s4 - v2 * s2) / determinant;
    wander = (s0 * v2 - s2 * v0) / determinant;
  }
  if (common < 0.0 || determinant <= 1e-12 * s0 * s4) {
    common = 0.0;
    wander = v2 / s4;
  }
  if (wander < 0.0) {
    wander = 0.0;
    common = v0 / s0;
  }
  comb.commonSpreadHz = std::sqrt(common);
  comb.wanderHz = std::sqrt(wander);
}

Candidate Search(const Spectrum& spectrum, const std::vector<float>& quiet, int mains,
                 double thresholdDb, double quietThresholdDb, double lowestDb) {
  Candidate candidate;
  const double highest = spectrum.sampleRate / 2.0 - 2.0 * kFloorHalfWidthHz;
  const int harmonics = std::min(
      kMostCombHarmonics, static_cast<int>(std::floor(highest / (mains + kMainsToleranceHz))));
  if (harmonics < 2) return candidate;
  const double bin = spectrum.BinHz();
  // What stands through the file: each bin's lowest over the stretches. A hum's line is in
  // every stretch; a note's partials, and their skirts, are not.
  Spectrum steady;
  steady.sampleRate = spectrum.sampleRate;
  steady.frameLength = spectrum.frameLength;
  steady.average = spectrum.average;
  for (const std::vector<float>& stretch : spectrum.stretches) {
    for (std::size_t b = 0; b < stretch.size(); ++b) {
      steady.average[b] = std::min(steady.average[b], stretch[b]);
    }
  }
  std::vector<double> floors(static_cast<std::size_t>(harmonics) + 1);
  std::vector<double> steadyFloors(floors.size());
  std::vector<float> window;
  const auto half = static_cast<std::size_t>(kFloorHalfWidthHz / bin);
  for (int k = 1; k <= harmonics; ++k) {
    const auto at = static_cast<std::size_t>(std::lround(k * mains / bin));
    floors[static_cast<std::size_t>(k)] = FloorDbAt(spectrum.average, at, half, window);
    steadyFloors[static_cast<std::size_t>(k)] = FloorDbAt(steady.average, at, half, window);
  }
  // Which harmonics stand out, from the quiet spectrum where there is one; then the fundamental
  // from those alone, in the mean, within what the quiet spectrum's bins leave open.
  double fundamental = mains;
  double low = mains - kMainsToleranceHz, high = mains + kMainsToleranceHz;
  std::vector<int> standing;
  if (!quiet.empty()) {
    standing = QuietHarmonics(quiet, spectrum.QuietBinHz(), mains,
                              std::min(harmonics, kSearchHarmonics), quietThresholdDb, fundamental);
    if (standing.size() < 2) return candidate;
    const double open = spectrum.QuietBinHz() / standing.back();
    low = std::max(low, fundamental - open);
    high = std::min(high, fundamental + open);
  } else {
    for (int k = 1; k <= std::min(harmonics, kSearchHarmonics); ++k) standing.push_back(k);
  }
  fundamental = SearchFundamental(steady, low, high, standing, steadyFloors);
  std::vector<Line> lines;
  for (int pass = 0; pass < 2; ++pass) {
    lines = HarmonicLines(spectrum, steady, fundamental, standing, steadyFloors, floors);
    fundamental = std::clamp(FittedFundamental(lines, bin, fundamental), mains - kMainsToleranceHz,
                             mains + kMainsToleranceHz);
  }
  // A fit that ends on the edge of the mains' tolerance found no mains there; nor is a comb
  // without one of its first harmonics a hum.
  if (lines.size() < 2 || lines.front().harmonic > kLowestFirstHarmonic ||
      std::fabs(fundamental - mains) > kMainsToleranceHz - kEdgeHz) {
    return candidate;
  }

  MainsComb& comb = candidate.comb;
  comb.mainsHz = mains;
  comb.fundamental = fundamental;
  FitWander(lines, bin, comb);
  int last = 0;
  bool held = quiet.empty();
  for (int k = 1; k <= harmonics && k <= last + kLargestHarmonicGap + 1; ++k) {
    const double hz = k * fundamental;
    const double floorDb = floors[static_cast<std::size_t>(k)];
    const double meanDb = MeanDbAt(spectrum, hz);
    const QuietReading reading = quiet.empty()
                                     ? QuietReading{meanDb - floorDb, meanDb}
                                     : ReadQuiet(quiet, spectrum.QuietBinHz(), hz, fundamental);
    if (reading.heightDb < (quiet.empty() ? thresholdDb : quietThresholdDb)) continue;
    const Spread spread = SpreadAround(spectrum.average, hz / bin, std::pow(10.0, floorDb / 10.0));
    const double lineDb = spread.power > 0.0 ? Db(spread.power) : meanDb;
    if (lineDb < lowestDb) continue;
    if (!quiet.empty() && reading.levelDb > lineDb + kQuietAboveLineDb) continue;
    // A note played beside the harmonic, not the harmonic: unless the harmonic stands out in the
    // steady spectrum as a line of its own.
    const double steadyDb = Db(steady.average[std::min(
        steady.Bins() - 1,
        Highest(steady.average, static_cast<std::size_t>(std::max(1.0, hz / bin - 1.0)),
                std::min(steady.Bins(), static_cast<std::size_t>(hz / bin + 1.0) + 1)))]);
    const bool ownLine = steadyDb - steadyFloors[static_cast<std::size_t>(k)] >= thresholdDb;
    const double near = quiet.empty() ? 2.0 * bin : spectrum.QuietBinHz();
    const auto from = static_cast<std::size_t>(std::max(1.0, (hz - near) / bin));
    const auto to = std::min(spectrum.Bins(), static_cast<std::size_t>((hz + near) / bin) + 1);
    const std::size_t top = Highest(spectrum.average, from, to);
    const double topHz = Interpolate(spectrum.average, top).bin * bin;
    if (!ownLine && std::fabs(topHz - hz) > 2.0 * bin + 0.02 * k &&
        Db(spectrum.average[top]) - meanDb > kNoteAboveDb &&
        Db(spectrum.average[top]) - floorDb > thresholdDb) {
      continue;
    }
    if (k > kSearchHarmonics && DeepestDipDb(spectrum, hz, comb.SpreadAt(k)) > kMemberDipDb) {
      continue;
    }
    CombMember member;
    member.harmonic = k;
    member.floorDb = floorDb;
    member.levelDb = lineDb;
    member.quietDb = reading.heightDb;
    comb.members.push_back(member);
    candidate.score += std::min(reading.heightDb, kHeightCapDb);
    held = held || reading.levelDb >= lineDb - kSteadyLevelDb;
    last = k;
  }
  // Two or three lines that happen to lie at harmonics far apart are no comb. Nor is one of which
  // no member is steady (the loudest of a hum is, where the recording adds least to its line): a
  // monotone voice's harmonics are lines of the mean at even multiples of a fundamental near
  // mains too, but they fade between its syllables.
  if (!held || comb.members.size() < 2 ||
      static_cast<double>(comb.members.size()) < kLeastShare * comb.members.back().harmonic) {
    return Candidate{};
  }
  return candidate;
}

}  // namespace

double MainsComb::SpreadAt(int k) const { return std::hypot(commonSpreadHz, k * wanderHz); }

const CombMember* MainsComb::Member(int k) const {
  for (const CombMember& member : members) {
    if (member.harmonic == k) return &member;
  }
  return nullptr;
}

std::optional<MainsComb> FindMainsComb(const Spectrum& spectrum, const std::vector<float>& quiet,
                                       double thresholdDb, double quietThresholdDb,
                                       double lowestDb) {
  std::optional<MainsComb> best;
  double bestScore = 0.0;
  for (const int mains : {50, 60}) {
    Candidate candidate = Search(spectrum, quiet, mains, thresholdDb, quietThresholdDb, lowestDb);
    if (candidate.comb.members.empty()) continue;
    if (!best || candidate.score > bestScore) {
      bestScore = candidate.score;
      best = std::move(candidate.comb);
    }
  }
  return best;
}

}  // namespace cli
