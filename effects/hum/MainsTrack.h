// The mains frequency through a recording, measured from the whole comb of its harmonics at
// once: every frame's spectrum is searched within the mains tolerance for the fundamental whose
// harmonics together stand highest above their local floors, so that one strong neighbour (a
// bass note a hertz or two from the fundamental) weighs no more than any other member. The
// frames' readings are then smoothed over a few seconds, each weighed by how clearly its comb
// stood out. The local floors themselves are kept, per channel and harmonic, for the
// canceller's significance test.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/hum/SampleWeights.h"
#include "effects/hum/Tasks.h"

class CMainsTrack {
 public:
  // The mains fundamental lies within this of its nominal value.
  static constexpr double kToleranceHz = 0.5;

  // harmonics: members 1 to harmonics of a fundamental near mains (Hz); those above
  // sampleRate / 2.2 are left out.
  CMainsTrack(int sampleRate, double mains, int harmonics);

  // Measures channels, each frames samples long, as they are and with every sample multiplied
  // by its weight; tasks runs the work of each channel and spectrum.
  void Measure(const std::vector<const float*>& channels, int64_t frames,
               const CSampleWeights& weights, const TaskRunner& tasks = RunInTurn);

  // After Measure. The fundamental in Hz at a sample position; the nominal one where no comb
  // was ever heard.
  double FundamentalAt(double sample) const;
  // The variance of a white noise as loud as the floor around harmonic k of channel at a
  // sample position, of the weighted signal brought back to the signal's scale or, flat, of the
  // signal itself: what a harmonic's estimate is tested against.
  double FloorAt(int channel, int k, double sample, bool flat) const;
  // The harmonics that stood clearly above their floor in a few frames at least, in
  // increasing order: those worth estimating. Empty for a recording without hum.
  const std::vector<int>& Members() const { return members_; }
  int Harmonics() const { return harmonics_; }

 private:
  struct Frame {
    double fundamental = 0.0;  // as read from this frame alone
    double clarity = 0.0;      // how far its comb stood above the other candidates'
  };
  // The bins up to the highest harmonic's floor, the only ones read.
  std::size_t UsedBins() const;
  // The lower quartile of the power of the bins within kFloorSpanHz of hz, outside the line
  // there.
  double FloorPower(const std::vector<float>& logPower, double hz) const;
  // Where harmonic k may lie in a spectrum of log power: the highest of its bins within the
  // tolerance, how many those are, and the log of the floor about its nominal frequency.
  struct Reach {
    double peak = 0.0;
    double floor = 0.0;
    std::size_t bins = 0;
  };
  Reach ReachOf(const std::vector<float>& logPower, int k) const;
  // Whether each harmonic stands clear somewhere within the tolerance in one frame's spectrum,
  // its first used bins' log power (brought to at most kDeepestBelow under the loudest of them),
  // into seen[harmonic - 1]: how persistently each stands out through the file.
  void Glance(std::vector<float>& logPower, std::size_t used, uint8_t* seen) const;
  Frame FitComb(const std::vector<std::vector<float>>& logPower) const;
  // Keeps frame's floors around the harmonics of fundamental and counts the clear ones.
  void KeepFloors(const std::vector<std::vector<float>>& logPower,
                  const std::vector<double>& meanTrust, double fundamental, std::size_t frame);
  void Smooth(const std::vector<Frame>& readings);
  // Whether harmonic k stood clear of its floor in either spectrum of channel at the frame
  // nearest a sample position.
  bool Standing(int channel, int k, double sample) const;
  // Corrects the smoothed track by how the first members' phases advance against it, each
  // member demodulated at its own multiple of the track.
  void RefineByPhase(const std::vector<const float*>& channels, int64_t frames,
                     const CSampleWeights& weights, const TaskRunner& tasks);

  int sampleRate_;
  double mains_;
  int harmonics_;
  int frameLength_;
  int hop_;
  double binHz_;
  std::vector<float> window_;
  double windowPower_ = 0.0;  // sum of the window's squares
  int channels_ = 0;
  std::vector<double> fundamentals_;  // smoothed, one per frame
  std::vector<float> floors_;         // [frame][weighted channels, then flat ones][harmonic - 1]
  std::vector<uint8_t> standing_;     // as floors_: whether the harmonic stood clear there
  std::vector<int> clearCounts_;      // per harmonic, frames where it stood clear
  std::vector<int> members_;
  std::vector<double> persistence_;  // per harmonic
};
