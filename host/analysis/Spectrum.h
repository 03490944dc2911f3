// The long-term spectrum of an audio file by Welch's method: Hann-windowed frames, half
// overlapping, of a length that resolves 0.5 Hz or finer, their power averaged over the whole
// file and over each of a few stretches of it (to tell steady tones from passing ones and to see
// how far they drift). Memory does not grow with the file's length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cli {

// Each bin holds the power of the signal's components in it, scaled so that a sine of
// amplitude A centred on a bin reads A squared.
struct Spectrum {
  int sampleRate = 0;
  int frameLength = 0;  // samples per FFT frame
  int64_t frames = 0;   // frames averaged
  std::vector<float> average;
  // Averages over consecutive stretches of the file, in order, at most kMaxStretches, and the
  // frames each averages.
  std::vector<std::vector<float>> stretches;
  std::vector<int64_t> stretchFrames;

  double BinHz() const { return static_cast<double>(sampleRate) / frameLength; }
  std::size_t Bins() const { return average.size(); }
};

constexpr std::size_t kMaxStretches = 32;

// The frame length for a sample rate: the shortest power of two whose bins are at most 0.5 Hz
// apart, up to 2^21 (768 kHz); above that the bins are wider.
int FrameLengthFor(int sampleRate);

// The file's spectrum: of the mono sum of its channels (each weighted 1 / channels), or one
// per channel. A long file that can seek is read in two halves at once where the processors
// allow (halves 0), or always (2), or never (1); the frames are the same. Throws
// CCommandError when the file cannot be read.
std::vector<Spectrum> AnalyseFile(const std::string& path, bool perChannel, int halves = 0);

// Accumulates the spectrum of one signal, fed in pieces. The frames are transformed on a few
// threads of their own and added up in order.
class CWelchSpectrum {
 public:
  // workers: the threads transforming frames.
  CWelchSpectrum(int sampleRate, int frameLength, unsigned workers);
  ~CWelchSpectrum();
  CWelchSpectrum(const CWelchSpectrum&) = delete;
  CWelchSpectrum& operator=(const CWelchSpectrum&) = delete;

  // count samples of the signal, every stride-th float from samples on, times scale.
  void Add(const float* samples, std::size_t count, std::size_t stride, float scale);
  // The result; a signal shorter than one frame gives one frame padded with silence, its
  // level that of a full frame.
  Spectrum Finish();

 private:
  class CTransforms;
  void Submit();
  // Lays a signal shorter than one frame into the frame, windowed by a window of its length.
  void WindowShortSignal();
  void Accumulate(const std::vector<float>& power);

  Spectrum result_;
  std::vector<float> frame_;  // the current frame's samples, filled up to fill_
  std::size_t fill_ = 0;
  int64_t framesPerStretch_ = 1;
  std::unique_ptr<CTransforms> transforms_;
};

}  // namespace cli
