// Mains hum subtracted rather than notched. The fundamental is tracked through the recording
// (CMainsTrack, then locked to how the first harmonics' steady estimates turn against it); each
// harmonic's amplitude and phase are estimated per channel over Hann windows of kWindowSeconds,
// half overlapping, against a phase reference that follows the track, twice: with every sample
// weighted by the inverse of the recording's power about it (CSampleWeights: the pauses between
// words speak) and unweighted (a note beside a harmonic does not leak in with its swells),
// whichever the windows agree on better. Within a span of hum each member is then estimated
// again from its own baseband (the signal against its phasor, smoothed over 50 ms) averaged over
// the span's samples within 0.9 s either side, every moment weighted by the inverse of how far the
// baseband stands from that average about it, a few times over: a voice's or a note's partial
// passing the member weighs little, where the weights of the whole signal's power would let a loud
// vowel's partial far from it silence the pause. The phase all the members share beyond the
// track (the track's own error, k times as large at harmonic k) is read from how their basebands
// turn against those averages, jointly, and the members are estimated and resynthesised against
// it. The hum they describe is resynthesised, its estimates interpolated from one window centre
// to the next so that no step is heard, and subtracted.
//
// Only what stands out is taken: a channel holds the hum in a window when its members hold
// coherently over a neighbourhood of windows, above their floor and above the windows' own
// scatter; there each member above its floor counts. Where the hum starts and stops is found to
// a few milliseconds by testing where subtracting it lowers the weighted energy, and outside
// that span nothing is changed: a recording without hum comes out as it went in. Everything
// else of the signal, a voice's or a bass's own energy at the hum's frequencies included, stays.
//
// Works on whole recordings in memory, its channels' work run by the caller's TaskRunner; not
// for a real-time thread (it allocates).
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/hum/MainsTrack.h"
#include "effects/hum/SampleWeights.h"
#include "effects/hum/Tasks.h"

struct HumCancelResult {
  // The hum's fundamental, lowest and highest, where it was subtracted; 0 when it was nowhere.
  double lowestHz = 0.0;
  double highestHz = 0.0;
  // The harmonics subtracted somewhere, in increasing order.
  std::vector<int> members;
  // Per channel: how long the hum was subtracted (seconds), and the level of what was
  // subtracted there (dB of full scale, as the RMS of a full-scale sine is 0 dB; -infinity
  // when nothing was).
  std::vector<double> seconds;
  std::vector<double> levelDb;
};

class CHumCanceller {
 public:
  static constexpr double kWindowSeconds = 1.0;

  // harmonics: members 1 to harmonics of a fundamental within CMainsTrack::kToleranceHz of
  // mains (Hz), as far as sampleRate / 2.2. tasks runs the work of each channel.
  CHumCanceller(int sampleRate, double mains, int harmonics, TaskRunner tasks = RunInTurn);

  // Subtracts the hum from channels, each frames samples long, in place.
  HumCancelResult Cancel(const std::vector<float*>& channels, int64_t frames);

 private:
  // A channel's hum, rising over rampLength_ samples from rise and falling over rampLength_
  // samples to fall, and the windows within it that describe it best near each end.
  struct Span {
    int64_t rise = 0;
    int64_t fall = 0;
    int64_t heldRise = 0;
    int64_t heldFall = 0;
  };
  // What Subtract took from a channel: the members somewhere, the fundamental's range where it
  // did, and the energy.
  struct Subtracted {
    std::vector<unsigned char> taken;
    double lowestHz = 0.0;
    double highestHz = 0.0;
    double energy = 0.0;
  };

  // A member's estimate averaged over a channel's windows from before one to after it, the variance
  // of that average for noise as a share of one window's, and the windows' scatter about it.
  struct Neighbourhood {
    double re = 0.0;
    double im = 0.0;
    double noiseShare = 1.0;
    double scatter = 0.0;
  };
  Neighbourhood Average(int channel, int64_t window, int before, int after, std::size_t member,
                        bool flat) const;
  // Estimates these members from now on.
  void Use(std::vector<int> members);
  void SetPhases();
  // Each member's phasor at sample n, and its turn per sample about n.
  void FillPhasors(int64_t n, float* re, float* im) const;
  void Rotation(int64_t n, float* re, float* im) const;
  // Demodulates every channel once, in blocks, against the members' phasors as they stand, and
  // sums each window's weights.
  void Demodulate();
  void DemodulateChannel(int channel);
  // Every window's estimates of the members, under the track as it stands now, from the blocks.
  void EstimateAll();
  void EstimateChannel(int channel);
  // The track's phase per unit of harmonic number at sample position n, and its turn per sample
  // there, as phases and omegas (blockPhase_ and blockOmega_, or as they were) describe it.
  static double PhaseAt(double n, const std::vector<double>& phases,
                        const std::vector<double>& omegas);
  static double OmegaAt(double n, const std::vector<double>& omegas);
  // A block's sums (kMoments rows of momentStride_ members) under the phasors as the track has
  // turned since they were taken: the sum itself, and the sum of each sample times its distance
  // from the block's centre (in blocks), per member.
  struct Turned {
    std::vector<double> re, im, movedRe, movedIm;
  };
  void Turn(const float* sums, double centre, double length, Turned& turned) const;
  // Per segment from start to end, how much subtracting the hum of span would lower channel's
  // weighted energy (negative where it would raise it).
  std::vector<double> Gains(int channel, const Span& span, int64_t start, int64_t end);
  // Where in gains the hum starts (rising) or stops, in segments from the first.
  static std::size_t Boundary(const std::vector<double>& gains, bool rising);
  // [block of steadyBlock_ samples][member]: twice the mean of channel's samples against each
  // member's phasor, from the blocks' sums.
  std::vector<std::complex<double>> Basebands(int channel) const;
  // Corrects the track by how the first members' steady estimates turn against it.
  void LockTrack();
  // Whether window m of channel holds the hum, and which members count there.
  void TestSignificance();
  void FindSpans(int channel);
  // Within channel's spans each member's estimates taken again from its own baseband; a member
  // counts there when it counts in most of those windows.
  void EstimateSteadily(int channel);
  void Subtract(HumCancelResult& result);
  Subtracted SubtractFrom(int channel);
  void FillGate(int channel, int64_t first, int64_t count, float* gate) const;
  // The variance of a member's estimate in a window for noise as loud as its floor, of the
  // weighted estimates or of the flat ones.
  double NoiseOf(int channel, int member, int64_t window, bool flat) const;

  const float* Estimate(const std::vector<float>& values, int64_t window, int channel) const {
    return values.data() + (static_cast<std::size_t>(window) * channels_.size() +
                            static_cast<std::size_t>(channel)) *
                               padded_;
  }
  float* Estimate(std::vector<float>& values, int64_t window, int channel) {
    return values.data() + (static_cast<std::size_t>(window) * channels_.size() +
                            static_cast<std::size_t>(channel)) *
                               padded_;
  }
  std::size_t Slot(int64_t window, int channel) const {
    return static_cast<std::size_t>(window) * channels_.size() + static_cast<std::size_t>(channel);
  }

  TaskRunner tasks_;
  int sampleRate_;
  CMainsTrack track_;
  int64_t hop_;  // window centres apart, half a window
  int rampLength_;
  int64_t steadyBlock_ = 1024;  // samples of a block of the steady estimates, about 5 ms
  std::vector<float> rising_;   // the second window's share of each sample of an interval
  // Of the recording being cancelled.
  std::vector<float*> channels_;
  std::unique_ptr<CSampleWeights> trust_;
  int64_t frames_ = 0;
  int64_t intervals_ = 0;
  std::vector<int> members_;
  std::size_t padded_ = 0;     // members_ rounded up to whole groups of kGroup
  std::vector<double> omega_;  // per interval: the fundamental at its centre, radians per sample
  // Per block of the phasors: the fundamental, and its phase at the block's first sample.
  std::vector<double> blockOmega_;
  std::vector<double> blockPhase_;
  // The same as the channels were demodulated, and per channel the blocks' sums (momentStride_
  // members each): [interval][block][moment][member] of the weighted signal, [block of
  // steadyBlock_][moment][member] of the signal itself.
  std::vector<double> referencePhase_;
  std::vector<double> referenceOmega_;
  std::vector<std::vector<float>> weightedMoments_;
  std::vector<std::vector<float>> flatMoments_;
  std::size_t momentStride_ = 0;
  std::vector<float> estRe_;  // [window][channel][member]
  std::vector<float> estIm_;
  std::vector<float> flatRe_;  // [window][channel][member], of the signal unweighted
  std::vector<float> flatIm_;
  std::vector<unsigned char> flat_;  // [window][channel][member]: the flat estimates chosen
  std::vector<double> weight_;       // [window][channel]
  std::vector<double> power_;
  std::vector<double> plain_;
  std::vector<unsigned char> counts_;  // [window][channel][member]: the member counts there
  std::vector<std::vector<Span>> spans_;
  // [channel][block of steadyBlock_ samples]: the phase, per unit of harmonic number, that the
  // members share beyond the track, which the steady estimates are taken against; empty for a
  // channel without hum.
  std::vector<std::vector<double>> shared_;
};
