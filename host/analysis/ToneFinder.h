// What a recording holds that can be removed: the steady lines of its long-term spectrum (peaks
// that stand a set number of dB above the local floor through most of the file, with their
// frequency, level and how far they wander), the mains comb among them, and which of them are
// interference (the comb's members, lines steady through the whole file, the line-scan
// whistles) rather than part of the recording. Also the notches that remove the interference,
// channel by channel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/Notch.h"
#include "host/analysis/MainsComb.h"
#include "host/analysis/Spectrum.h"

namespace cli {

struct ToneSearch {
  double thresholdDb = 12.0;  // above the local noise floor
  double presence = 0.5;      // the least share of the file's stretches it must stand out in
};

enum class ToneKind {
  Mains,      // a member of the mains comb
  Whistle,    // a line-scan whistle of a television set or a monitor
  Steady,     // a line through the whole file at a steady level
  Recording,  // probably part of the recording: a held note, a voice's steady partial
};

struct Tone {
  double frequency = 0.0;  // Hz
  double levelDb = 0.0;    // of a sine: 20 log10 of its amplitude, full scale 1
  double floorDb = 0.0;    // the local noise floor, in the same bins
  // The span its frequency wanders over: the width of its peak beyond the window's, as of a
  // wander to and fro like a slow sine (2 root 2 times its rms).
  double driftHz = 0.0;
  double presence = 0.0;  // share of the stretches it stands out in
  double quietDb = 0.0;   // how far it stands above the floor in the file's quiet moments
  ToneKind kind = ToneKind::Recording;
  int harmonic = 0;  // k of the mains comb it belongs to, 0 for none

  bool Interference() const { return kind != ToneKind::Recording; }
};

struct Findings {
  std::vector<Tone> tones;  // in increasing frequency
  std::optional<MainsComb> comb;
};

// How far a peak must stand above the floor in spectrum: the search's threshold, raised where
// the spectrum averages so few frames that plain noise would stand that high in one spectrum out
// of a thousand (about 17 dB for a single frame, 13.6 dB for two).
double ThresholdFor(const Spectrum& spectrum, const ToneSearch& search);
// How far a line must stand above the floor of the quiet moments to count: a few dB, more where
// few short frames make the quiet spectrum scatter.
double QuietThresholdFor(const Spectrum& spectrum);

Findings FindTones(const Spectrum& spectrum, const ToneSearch& search);

// The level in dB of what spectrum holds at frequency: its highest bin within the drift of a
// tone found there (at least a few bins either side).
double LevelAt(const Spectrum& spectrum, double frequency, double driftHz);

// The notches that remove the interference found in a file of sampleRate: findings holds those
// of the channels' mix first, then, for a file of several channels, one per channel. A line
// found in some channels only is removed from those; one found in the mix, or in every channel,
// from all. Each width keeps its line down wherever it wanders: a comb's members together to
// about 30 dB below the comb, each taking as little as it may where the recording is loudest;
// other lines by 45 dB (or down to the floor). Lines no notch can reach are left out. Centres and
// widths are rounded to the hundredth of a hertz, as the options write them, so a run of the
// printed options removes exactly these.
std::vector<Notch> PlanRemoval(const std::vector<Findings>& findings, int sampleRate);

// A file read and searched: its spectra (the mix's first, then each channel's, as AnalyseFile
// gives them), what was found in each, and the notches that remove the interference.
struct RecordingAnalysis {
  std::vector<Spectrum> spectra;
  std::vector<Findings> findings;
  std::vector<Notch> removal;  // in increasing frequency
};

// Throws CCommandError when the file cannot be read.
RecordingAnalysis AnalyseRecording(const std::string& path, const ToneSearch& search,
                                   int halves = 0);

}  // namespace cli
