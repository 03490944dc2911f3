// Stationary tones in a long-term spectrum: peaks that stand a set number of dB above the local
// noise floor through most of the file, with their frequency (interpolated between bins),
// level and drift, and a mains hum among them gathered into one family with its harmonics.
// Also the notches that would remove what was found.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/Notch.h"
#include "host/analysis/Spectrum.h"

namespace cli {

struct ToneSearch {
  double thresholdDb = 12.0;  // above the local noise floor
  double presence = 0.5;      // the least share of the file's stretches it must stand out in
};

struct Tone {
  double frequency = 0.0;  // Hz, the mean over the stretches it stands out in
  double levelDb = 0.0;    // of a sine: 20 log10 of its amplitude, full scale 1
  double floorDb = 0.0;    // the local noise floor, in the same bins
  double driftHz = 0.0;    // highest less lowest frequency over those stretches
  double presence = 0.0;   // share of the stretches it stands out in
  int harmonic = 0;        // k of the hum it belongs to, 0 for none
};

struct Hum {
  int mainsHz = 0;           // 50 or 60
  double fundamental = 0.0;  // Hz, as measured
  int highestHarmonic = 0;
};

struct Findings {
  std::vector<Tone> tones;  // in increasing frequency
  std::optional<Hum> hum;
};

// How far a peak must stand above the floor in spectrum: the search's threshold, raised where
// the spectrum averages so few frames that plain noise would stand that high in one spectrum out
// of a thousand (about 17 dB for a single frame, 13.6 dB for two).
double ThresholdFor(const Spectrum& spectrum, const ToneSearch& search);

Findings FindTones(const Spectrum& spectrum, const ToneSearch& search);

// The tones of several channels as one list: tones less than half a hertz apart count once, as
// the loudest of them with the widest drift, and the hum is looked for again among them.
Findings MergeFindings(const std::vector<Findings>& channels);

// The level in dB of what spectrum holds at frequency: its highest bin within the drift of a
// tone found there (at least a few bins either side).
double LevelAt(const Spectrum& spectrum, double frequency, double driftHz);

// The notches that remove what was found, for a file of sampleRate, at the frequencies
// measured: the hum as notches at k times its fundamental for its first harmonics, with widths
// that grow with k as its wander does, where none grows too wide, else its harmonics as notches
// of their own among the other tones. Each width keeps the tone at least 20 dB down (or down to
// the floor) wherever it drifts. Tones no notch can reach are left out.
struct Removal {
  struct HumNotches {
    double fundamental;  // Hz, as measured, to the thousandth
    int harmonics;       // the first this many
    HumWidth width;      // of the k-th
  };
  std::optional<HumNotches> hum;
  std::vector<Notch> notches;  // in increasing frequency
};
Removal RemovalNotches(const Findings& findings, int sampleRate);

}  // namespace cli
