// The mains hum of a recording as one object: the mains fundamental (50 or 60 Hz, within half a
// hertz) measured from all its harmonics together, the harmonics that stand out in the file's
// quiet moments, and how far the fundamental wanders. A buzz (many harmonics, odd and even) is
// such a comb too.
#pragma once

#include <optional>
#include <vector>

#include "host/analysis/Spectrum.h"

namespace cli {

struct CombMember {
  int harmonic = 0;      // k: the member lies at k x the fundamental
  double levelDb = 0.0;  // of a sine, in the whole file's mean: its power above the floor
  double floorDb = 0.0;  // the mean's floor around it
  double quietDb = 0.0;  // how far it stands above the floor of the quiet moments
};

struct MainsComb {
  int mainsHz = 0;           // 50 or 60
  double fundamental = 0.0;  // Hz, as measured
  // The rms of the fundamental's wander over the file (within frames and between them), and of
  // the spread every member shares whatever its harmonic (a level's wobble): member k's line
  // spreads by the root of the sum of their squares, the first k times.
  double wanderHz = 0.0;
  double commonSpreadHz = 0.0;
  std::vector<CombMember> members;  // in increasing harmonic

  double Frequency(int k) const { return k * fundamental; }
  double SpreadAt(int k) const;
  const CombMember* Member(int k) const;
};

// The mains frequencies stay within this of 50 or 60 Hz.
constexpr double kMainsToleranceHz = 0.5;
// A buzz reaches this many harmonics at most.
constexpr int kMostCombHarmonics = 80;

// The comb in spectrum, if there is one: at least two harmonics that stand quietThresholdDb
// above the floor of quiet (QuietSpectrum of spectrum; where the file is too short for it, the
// mean's threshold thresholdDb in the whole file's mean instead), of which at least two stand
// out in the mean too, to measure the fundamental by. No member's line lies below lowestDb.
std::optional<MainsComb> FindMainsComb(const Spectrum& spectrum, const std::vector<float>& quiet,
                                       double thresholdDb, double quietThresholdDb,
                                       double lowestDb);

}  // namespace cli
