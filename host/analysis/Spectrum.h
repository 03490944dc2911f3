// The long-term spectrum of an audio file by Welch's method: Hann-windowed frames, half
// overlapping, of a length that resolves 0.5 Hz or finer, their power averaged over the whole
// file and over each of a few stretches of it (to tell steady tones from passing ones and to see
// how far they drift). Memory does not grow with the file's length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/FileProcessor.h"

namespace cli {

// Each bin holds the power of the signal's components in it, scaled so that a sine of
// amplitude A centred on a bin reads A squared.
struct Spectrum {
  int sampleRate = 0;
  int frameLength = 0;  // samples per FFT frame
  int64_t frames = 0;   // frames averaged
  bool empty = true;    // the signal held no sample: its one frame is all padding
  std::vector<float> average;
  // Averages over consecutive stretches of the file, in order, at most kMaxStretches, and the
  // frames each averages.
  std::vector<std::vector<float>> stretches;
  std::vector<int64_t> stretchFrames;
  // Beside the long frames, short ones (a sixteenth of their length, a few tenths of a second)
  // that fit between words or notes: how many of them held each level in each of their bins,
  // kQuietLevels steps, step after step, each of QuietBins bins, so that the quiet moments of the
  // file can be read from it.
  int quietFrameLength = 0;
  int64_t quietFrames = 0;
  std::vector<uint32_t> levelCounts;

  double BinHz() const { return static_cast<double>(sampleRate) / frameLength; }
  std::size_t Bins() const { return average.size(); }
  double QuietBinHz() const { return static_cast<double>(sampleRate) / quietFrameLength; }
  std::size_t QuietBins() const { return static_cast<std::size_t>(quietFrameLength / 2 + 1); }
};

constexpr std::size_t kMaxStretches = 32;
// The steps of a short frame's bin level: a quarter of an octave of power (0.75 dB) each, from
// about -190 dB to +24 dB of full scale.
constexpr int kQuietLevels = 288;
// The share of the short frames whose level a quiet spectrum reads: the file's quietest
// moments, the pauses of a voice or between notes.
constexpr double kQuietShare = 0.1;

// The power that the given share of the short frames stays at or below, bin by bin: of plain
// noise, about a tenth of its mean; of a steady tone, the tone's own. Empty when the file is
// shorter than one short frame.
std::vector<float> QuietSpectrum(const Spectrum& spectrum, double share = kQuietShare);

// The frame length for a sample rate: the shortest power of two whose bins are at most 0.5 Hz
// apart, up to 2^21 (768 kHz); above that the bins are wider.
int FrameLengthFor(int sampleRate);

// Each channel's spectrum takes some 13 MB: files of more channels than the filter takes are
// refused before any is made, so that no header sets what the analysis takes.
constexpr int kMostAnalysedChannels = kMaxChannels;

// The file's spectra: first of the mono sum of its channels (each weighted 1 / channels), then,
// for a file of several channels, one per channel. A long file that can seek is read in two
// halves at once where the processors allow (halves 0), or always (2), or never (1); the
// frames are the same. Throws CCommandError when the file cannot be read, has more than
// kMostAnalysedChannels, or the memory or threads for the analysis cannot be had.
std::vector<Spectrum> AnalyseFile(const std::string& path, int halves = 0);

// Accumulates the spectra of a signal of one or more channels, fed in pieces: that of the mix
// of its channels (each weighted 1 / channels), then, for several channels, one per channel. The
// mix's frames are the sums of the channels' transforms, which are linear, so each frame is
// transformed once per channel. The frames are transformed on a few threads of their own and
// added up in order.
class CWelchSpectrum {
 public:
  // workers: the threads transforming frames.
  CWelchSpectrum(int sampleRate, int frameLength, int channels, unsigned workers);
  ~CWelchSpectrum();
  CWelchSpectrum(const CWelchSpectrum&) = delete;
  CWelchSpectrum& operator=(const CWelchSpectrum&) = delete;

  // frames of interleaved samples, one of each channel a frame.
  void Add(const float* samples, std::size_t frames);
  // The spectra, the mix's first; a signal shorter than one frame gives one frame padded with
  // silence, its level that of a full frame.
  std::vector<Spectrum> Finish();

 private:
  class CTransforms;
  void Submit();
  // Lays a signal shorter than one frame into the frame, windowed by a window of its length.
  void WindowShortSignal();
  void Accumulate(const std::vector<float>& power);
  void SubmitQuiet();
  void CountLevels(const std::vector<float>& power, std::size_t worker);

  const std::size_t channels_;
  std::vector<Spectrum> results_;
  // The current frame's samples, channel after channel, each filled up to fill_.
  std::vector<float> frame_;
  std::size_t fill_ = 0;
  std::vector<float> quietFrame_;  // the same for the short frames
  std::size_t quietFill_ = 0;
  // The level counts of the quiet frames' workers after the first, spectrum after spectrum.
  std::vector<std::vector<uint32_t>> extraCounts_;
  int64_t framesPerStretch_ = 1;
  std::unique_ptr<CTransforms> transforms_;
  std::unique_ptr<CTransforms> quietTransforms_;
};

}  // namespace cli
