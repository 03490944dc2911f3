#include "effects/hum/HumCanceller.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>

#include "effects/Pi.h"
#include "effects/hum/RunningBoxes.h"
#include "effects/hum/SteadyFollowing.h"
#include "effects/hum/Turns.h"

namespace {

using hum::Boxes;
using hum::CTurns;
using hum::FollowAlongSlope;
using hum::FollowSteadily;
using hum::PowerOf;
using hum::Times;
using hum::Triangle;

// Members are handled in groups of this many, which the compiler keeps in vector registers.
constexpr std::size_t kGroup = 8;
// Each channel is demodulated once, in blocks: the weighted signal in kSubBlocks blocks of each
// interval (about 20 ms), the signal itself in blocks of steadyBlock_. Their sums against the
// phasors, and of the same times each sample's distance from the block's centre (kMoments sums,
// real and imaginary, per member), give any window's sums and any block's baseband under a track
// corrected since (the window and the correction's turn taken as straight across a block: a few
// parts in ten thousand).
constexpr int64_t kSubBlocks = 24;
constexpr std::size_t kMoments = 4;
// The phasors run in single precision from one exact value to the next this many samples on.
constexpr int64_t kResync = 1024;
// A member counts when the power of its estimate, averaged over its neighbourhood of windows,
// is this many times what noise as loud as its floor would give (13 dB: noise passes it in about
// one test in 500 million); a window holds the hum with two such members, or the fundamental
// alone standing kClearly times higher.
constexpr double kSignificance = 20.0;
constexpr double kClearly = 4.0;
// One of those two is among the first kLowestCoherent harmonics, where a hum's strength lies: a
// note's partials 2 and 4 (an E4's at 659.3 and 1318.5 Hz, 0.7 and 1.5 Hz from harmonics 11 and
// 22 of 60 Hz) come as near a comb as that, its lower members not.
constexpr int kLowestCoherent = 4;
// Where the hum is, a member counts when its estimate's power stands this many times above what
// reaches it besides the hum: subtracting it then takes away more than it adds.
constexpr double kMemberSignificance = 2.0;
// A member this far below the strongest in its window (80 dB) is not taken.
constexpr double kLeastShare = 1e-8;
// Neighbourhoods of windows reach this far either side, weighted triangularly; two neighbouring
// estimates of noise correlate by this much (Hann windows overlapping by half).
constexpr int kReach = 2;
constexpr double kNeighbourCorrelation = 1.0 / 3.0;
// A member counts when it holds over this many windows either side, and its average stands this
// many times above the windows' scatter about it.
constexpr int kTestReach = 4;
constexpr std::pair<int, int> kTestReaches[] = {
    {kTestReach, kTestReach}, {0, kTestReach}, {kTestReach, 0}};
constexpr double kCoherence = 8.0;
// A floor is taken as what reaches a member's estimates unless the windows' scatter about their
// average, times this, is lower.
constexpr double kScatterTrust = 1.0;
// A member is estimated window by window where the windows' estimates agree to kOwnFromDb +
// kOwnSpanDb (its power against their scatter), from the short neighbourhood below kOwnFromDb,
// from the long one where they do not agree at all, and from blends between.
constexpr double kOwnFromDb = 10.0;
constexpr double kOwnSpanDb = 10.0;
// The track is locked to the first kRefiningMembers: each member's baseband smoothed over
// kLockShortSeconds (a cubic B-spline, whose side lobes let no note a few hertz away through) and
// taken every kLockDecimation-th block, followed steadily over kLockSteadySeconds, and the
// steady estimates' phase advance over kLockLagSeconds either side read, jointly over the members
// and weighed by the steady estimate's power against what else passes there, smoothed over
// kLockTurnSeconds, kLockRounds times. A reading counts where the member stands above what else
// passes (kLockLeastReading); where the members together stand less than kLockLeastPower above it,
// the correction fades, so that none is made without hum.
constexpr std::size_t kRefiningMembers = 12;
constexpr double kLockShortSeconds = 0.25;
constexpr int64_t kLockDecimation = 4;
constexpr double kLockSteadySeconds = 2.0;
constexpr double kLockLagSeconds = 0.5;
constexpr double kLockResidueSeconds = 0.3;
constexpr int kLockPasses = 8;
constexpr double kLockTurnSeconds = 1.0;
constexpr int kLockRounds = 2;
constexpr double kLockLeastReading = 1.0;
constexpr double kLockLeastPower = 0.1;
// Where the hum starts or stops is searched this many windows either side of where the windows
// say, in segments of 1 / kSegmentsPerSecond, each also the length of the gate's ramp.
constexpr int kEdgeWindows = kTestReach + 1;
constexpr int kSegmentsPerSecond = 800;
// The gate opens this many segments after where the hum was found to start, and has closed this
// many before where it was found to stop.
constexpr int kEdgeMargin = 3;
// The windows that describe the hum near an end of its run are the strongest of this many at
// that end.
constexpr int kHeldWindows = 3;
// Windows of a channel's hum apart by fewer than this many without it are one stretch.
constexpr int kGapWindows = 2;

// One sample's share of a block's sums for count members, against their phasors (zr, zi): of the
// sample x and of x times its distance from the block's centre (xd), into the real and imaginary
// parts of each. Separate arrays, which the compiler keeps in vector registers.
void AddMoments(std::size_t count, float x, float xd, const float* __restrict zr,
                const float* __restrict zi, float* __restrict re, float* __restrict im,
                float* __restrict movedRe, float* __restrict movedIm) {
  for (std::size_t m = 0; m < count; ++m) {
    re[m] += x * zr[m];
    im[m] -= x * zi[m];
    movedRe[m] += xd * zr[m];
    movedIm[m] -= xd * zi[m];
  }
}

// The steady estimate: each member's baseband summed over blocks of about kBlockSeconds (a
// whole fraction of kResync samples), smoothed over kShortSeconds, and averaged over kSteadySeconds
// with every moment weighted by the inverse of the baseband's power about the average there
// (smoothed over kResidueSeconds), kPasses times.
constexpr double kBlockSeconds = 0.005;
constexpr double kShortSeconds = 0.05;
constexpr double kSteadySeconds = 1.75;
constexpr double kResidueSeconds = 0.1;
constexpr int kPasses = 5;
// A member standing on average less than kFaintClarity times (7 dB) above what passes beside it
// (its estimate's power against the residue the weights are drawn from: a weak even harmonic
// under a voice) is averaged over kFaintSeconds instead: there the noise of the shorter average
// costs more than the hum's swell it would follow.
constexpr double kFaintClarity = 5.0;
constexpr double kFaintSeconds = 3.0;
// A member is also followed apart: its baseband smoothed over kApartSeconds by a cubic B-spline
// (which lets no note a hertz or two away through) and averaged over kApartSteadySeconds likewise,
// kApartPasses times, the residue smoothed over kApartResidueSeconds; the member's final estimate
// takes its last average as a line through each moment, not a flat mean, which over six seconds
// would flatten the hum's swell. That estimate is taken where its weights hold the member
// kApartCertainty times more clearly than the short one's, both brought to a share of their own
// averages' spans: beside a bass line, not beside a voice, whose partials sweep through any span.
constexpr double kApartSeconds = 0.75;
constexpr double kApartSteadySeconds = 6.0;
constexpr int kApartPasses = 6;
constexpr double kApartResidueSeconds = 0.3;
constexpr double kApartCertainty = 25.0;
// It is also taken where the short estimate strays from it, by the power of their difference
// over the span against its own, more than kApartStray over that ratio of certainties: the short
// one has then followed a note's partial within a hertz or two of the member (a B1 1.7 Hz from
// 60 Hz, an E4's second 0.74 Hz from 660 Hz) for the hum, which the long average lets through
// far less; beside a voice the short one holds the member far more clearly, or keeps to it.
constexpr double kApartStray = 0.5;
// The phase the counted members share beyond the track (per unit of harmonic number) is read,
// from the first kRefiningMembers, from how their basebands turn against their steady averages,
// smoothed over kTurnSeconds, kRounds times; one wandering further than kWidestShared (radians),
// more than the track's error could, is a note's pull and is not taken. A member followed apart
// is read from its spline's baseband against the estimate apart, and only where the two differ
// by less than kSharedStray of the estimate's power: beside a bass line the short baseband turns
// with every note, and where a note passes even the spline's does.
constexpr double kTurnSeconds = 0.7;
constexpr int kRounds = 3;
constexpr double kWidestShared = 0.2;
constexpr double kSharedStray = 0.1;

double Wrapped(double angle) { return angle - kTwoPi * std::round(angle / kTwoPi); }

double RaisedCosine(double t) { return 0.5 - 0.5 * std::cos(kPi * t); }

}  // namespace

CHumCanceller::CHumCanceller(int sampleRate, double mains, int harmonics, TaskRunner tasks)
    : tasks_(std::move(tasks)),
      sampleRate_(sampleRate),
      track_(sampleRate, mains, harmonics),
      hop_(std::max<int64_t>(1, std::lround(sampleRate * kWindowSeconds / 2.0))),
      rampLength_(std::max(1, sampleRate / kSegmentsPerSecond)) {
  while (steadyBlock_ > 1 && static_cast<double>(steadyBlock_) > kBlockSeconds * sampleRate)
    steadyBlock_ /= 2;
  rising_.resize(static_cast<std::size_t>(hop_));
  for (int64_t u = 0; u < hop_; ++u) {
    rising_[static_cast<std::size_t>(u)] =
        static_cast<float>(RaisedCosine(static_cast<double>(u) / static_cast<double>(hop_)));
  }
}

HumCancelResult CHumCanceller::Cancel(const std::vector<float*>& channels, int64_t frames) {
  channels_ = channels;
  frames_ = frames;
  HumCancelResult result;
  result.seconds.assign(channels.size(), 0.0);
  result.levelDb.assign(channels.size(), -std::numeric_limits<double>::infinity());
  if (frames <= 0 || channels.empty()) return result;
  const std::vector<const float*> input(channels.begin(), channels.end());
  trust_ = std::make_unique<CSampleWeights>(input, frames, sampleRate_);
  track_.Measure(input, frames, *trust_, tasks_);
  const std::vector<int> members = track_.Members();
  if (members.empty()) return result;
  intervals_ = (frames + hop_ - 1) / hop_;
  omega_.resize(static_cast<std::size_t>(intervals_));
  for (int64_t i = 0; i < intervals_; ++i) {
    omega_[static_cast<std::size_t>(i)] =
        kTwoPi * track_.FundamentalAt((static_cast<double>(i) + 0.5) * hop_) / sampleRate_;
  }
  SetPhases();
  // The track is locked to the first members alone, which cost least and turn slowest (the
  // least ambiguous); then every member is estimated on it.
  Use(members);
  Demodulate();
  Use(std::vector<int>(members.begin(),
                       members.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                             members.size(), kRefiningMembers))));
  LockTrack();
  Use(members);
  EstimateAll();
  weightedMoments_.clear();
  weightedMoments_.shrink_to_fit();
  TestSignificance();
  spans_.assign(channels.size(), {});
  shared_.assign(channels.size(), {});
  tasks_(channels.size(), [this](std::size_t c) {
    FindSpans(static_cast<int>(c));
    EstimateSteadily(static_cast<int>(c));
    flatMoments_[c].clear();
    flatMoments_[c].shrink_to_fit();
  });
  Subtract(result);
  return result;
}

void CHumCanceller::Use(std::vector<int> members) {
  members_ = std::move(members);
  padded_ = (members_.size() + kGroup - 1) / kGroup * kGroup;
}

void CHumCanceller::SetPhases() {
  // The fundamental runs straight from one interval's centre to the next; each block of the
  // phasors takes it at its own centre, so the phase follows the track to well within a degree.
  const int64_t blocks = (frames_ + kResync - 1) / kResync;
  blockOmega_.resize(static_cast<std::size_t>(blocks));
  blockPhase_.resize(static_cast<std::size_t>(blocks));
  double phase = 0.0;
  for (int64_t b = 0; b < blocks; ++b) {
    const double position = ((static_cast<double>(b) + 0.5) * kResync) / hop_ - 0.5;
    const double clamped = std::clamp(position, 0.0, static_cast<double>(intervals_ - 1));
    const auto i = static_cast<std::size_t>(clamped);
    const double t = clamped - static_cast<double>(i);
    const double omega =
        i + 1 < omega_.size() ? omega_[i] * (1.0 - t) + omega_[i + 1] * t : omega_[i];
    blockOmega_[static_cast<std::size_t>(b)] = omega;
    blockPhase_[static_cast<std::size_t>(b)] = phase;
    phase = std::fmod(phase + omega * kResync, kTwoPi);
  }
}

void CHumCanceller::FillPhasors(int64_t n, float* re, float* im) const {
  const auto block = static_cast<std::size_t>(n / kResync);
  const double phase =
      blockPhase_[block] +
      blockOmega_[block] * static_cast<double>(n - static_cast<int64_t>(block) * kResync);
  for (std::size_t m = 0; m < padded_; ++m) {
    if (m < members_.size()) {
      const double angle = std::fmod(members_[m] * phase, kTwoPi);
      re[m] = static_cast<float>(std::cos(angle));
      im[m] = static_cast<float>(std::sin(angle));
    } else {
      re[m] = 0.0f;
      im[m] = 0.0f;
    }
  }
}

void CHumCanceller::Rotation(int64_t n, float* re, float* im) const {
  const double omega = blockOmega_[static_cast<std::size_t>(n / kResync)];
  for (std::size_t m = 0; m < padded_; ++m) {
    const double step = m < members_.size() ? members_[m] * omega : 0.0;
    re[m] = static_cast<float>(std::cos(step));
    im[m] = static_cast<float>(std::sin(step));
  }
}

double CHumCanceller::PhaseAt(double n, const std::vector<double>& phases,
                              const std::vector<double>& omegas) {
  const auto block =
      std::min(static_cast<std::size_t>(n) / static_cast<std::size_t>(kResync), phases.size() - 1);
  return phases[block] +
         omegas[block] * (n - static_cast<double>(block) * static_cast<double>(kResync));
}

double CHumCanceller::OmegaAt(double n, const std::vector<double>& omegas) {
  return omegas[std::min(static_cast<std::size_t>(n) / static_cast<std::size_t>(kResync),
                         omegas.size() - 1)];
}

void CHumCanceller::Demodulate() {
  const std::size_t channels = channels_.size();
  const auto windows = static_cast<std::size_t>(intervals_ + 1);
  weight_.assign(windows * channels, 0.0);
  power_.assign(windows * channels, 0.0);
  plain_.assign(windows * channels, 0.0);
  referencePhase_ = blockPhase_;
  referenceOmega_ = blockOmega_;
  momentStride_ = padded_;
  weightedMoments_.assign(channels, {});
  flatMoments_.assign(channels, {});
  tasks_(channels, [this](std::size_t c) { DemodulateChannel(static_cast<int>(c)); });
}

void CHumCanceller::DemodulateChannel(int channel) {
  const auto c = static_cast<std::size_t>(channel);
  const std::size_t stride = momentStride_;
  const std::size_t size = kMoments * stride;
  std::vector<float>& weighted = weightedMoments_[c];
  std::vector<float>& flat = flatMoments_[c];
  weighted.assign(static_cast<std::size_t>(intervals_ * kSubBlocks) * size, 0.0f);
  flat.assign(static_cast<std::size_t>((frames_ + steadyBlock_ - 1) / steadyBlock_) * size, 0.0f);
  std::vector<float> trust(static_cast<std::size_t>(hop_));
  std::vector<float> zr(stride), zi(stride), rr(stride), ri(stride);
  const float* const x = channels_[c];
  const double subBlock = static_cast<double>(hop_) / static_cast<double>(kSubBlocks);
  const auto steadyLength = static_cast<double>(steadyBlock_);
  // The weights' sums of the window centred at an interval's start (this) and of the next one.
  double thisWeight = 0.0, thisPower = 0.0, thisPlain = 0.0;
  for (int64_t i = 0; i < intervals_; ++i) {
    const int64_t start = i * hop_;
    const int64_t end = std::min(start + hop_, frames_);
    trust_->Fill(channel, start, end - start, trust.data());
    double nextWeight = 0.0, nextPower = 0.0, nextPlain = 0.0;
    for (int64_t j = 0; j < kSubBlocks; ++j) {
      const int64_t first = start + hop_ * j / kSubBlocks;
      const int64_t last = std::min(start + hop_ * (j + 1) / kSubBlocks, end);
      const double centre = 0.5 * static_cast<double>(first + last - 1);
      float* const w = weighted.data() + static_cast<std::size_t>(i * kSubBlocks + j) * size;
      for (int64_t n = first; n < last;) {
        if (n == start || n % kResync == 0) {
          FillPhasors(n, zr.data(), zi.data());
          Rotation(n, rr.data(), ri.data());
        }
        const int64_t block = n / steadyBlock_;
        const int64_t until = std::min(last, (block + 1) * steadyBlock_);
        const double flatCentre =
            0.5 * static_cast<double>(block * steadyBlock_ +
                                      std::min((block + 1) * steadyBlock_, frames_) - 1);
        float* const f = flat.data() + static_cast<std::size_t>(block) * size;
        for (; n < until; ++n) {
          const auto u = static_cast<std::size_t>(n - start);
          const float rising = rising_[u];
          const float t = trust[u];
          const float sample = x[n];
          const float weightedSample = sample * t;
          const auto along = static_cast<float>((static_cast<double>(n) - centre) / subBlock);
          const auto flatAlong =
              static_cast<float>((static_cast<double>(n) - flatCentre) / steadyLength);
          const double wNext = rising;
          const double wThis = 1.0 - wNext;
          thisWeight += wThis * t;
          thisPower += wThis * wThis;
          thisPlain += wThis;
          nextWeight += wNext * t;
          nextPower += wNext * wNext;
          nextPlain += wNext;
          AddMoments(stride, weightedSample, weightedSample * along, zr.data(), zi.data(), w,
                     w + stride, w + 2 * stride, w + 3 * stride);
          AddMoments(stride, sample, sample * flatAlong, zr.data(), zi.data(), f, f + stride,
                     f + 2 * stride, f + 3 * stride);
          for (std::size_t m = 0; m < stride; ++m) {
            const float re = zr[m] * rr[m] - zi[m] * ri[m];
            const float im = zr[m] * ri[m] + zi[m] * rr[m];
            zr[m] = re;
            zi[m] = im;
          }
        }
      }
    }
    const std::size_t slot = Slot(i, channel);
    weight_[slot] = thisWeight;
    power_[slot] = thisPower;
    plain_[slot] = thisPlain;
    thisWeight = nextWeight;
    thisPower = nextPower;
    thisPlain = nextPlain;
  }
  const std::size_t slot = Slot(intervals_, channel);
  weight_[slot] = thisWeight;
  power_[slot] = thisPower;
  plain_[slot] = thisPlain;
}

void CHumCanceller::Turn(const float* sums, double centre, double length, Turned& turned) const {
  const std::size_t stride = momentStride_;
  // How far the track has turned since the demodulation, at the centre and over a block, per unit
  // of harmonic number; its multiples for the members, each from the last's.
  const double angle = Wrapped(PhaseAt(centre, blockPhase_, blockOmega_) -
                               PhaseAt(centre, referencePhase_, referenceOmega_));
  const double turning = (OmegaAt(centre, blockOmega_) - OmegaAt(centre, referenceOmega_)) * length;
  const std::complex<double> step = std::polar(1.0, -angle);
  std::complex<double> rotation = 1.0;
  int rotated = 0;
  for (std::vector<double>* v : {&turned.re, &turned.im, &turned.movedRe, &turned.movedIm}) {
    v->resize(padded_);
  }
  for (std::size_t m = 0; m < padded_; ++m) {
    const int k = m < members_.size() ? members_[m] : 0;
    // e^(-i k angle) (M0 - i k turning M1), and e^(-i k angle) M1.
    const double q = k * turning;
    const double r = sums[m] + q * sums[3 * stride + m];
    const double i = sums[stride + m] - q * sums[2 * stride + m];
    if (k > rotated) {
      rotation = Times(rotation, PowerOf(step, k - rotated));
      rotated = k;
    } else if (k < rotated) {
      rotation = 1.0;
      rotated = 0;
    }
    turned.re[m] = rotation.real() * r - rotation.imag() * i;
    turned.im[m] = rotation.real() * i + rotation.imag() * r;
    turned.movedRe[m] =
        rotation.real() * sums[2 * stride + m] - rotation.imag() * sums[3 * stride + m];
    turned.movedIm[m] =
        rotation.real() * sums[3 * stride + m] + rotation.imag() * sums[2 * stride + m];
  }
}

void CHumCanceller::EstimateAll() {
  const std::size_t channels = channels_.size();
  const auto windows = static_cast<std::size_t>(intervals_ + 1);
  for (std::vector<float>* v : {&estRe_, &estIm_, &flatRe_, &flatIm_}) {
    v->assign(windows * channels * padded_, 0.0f);
  }
  tasks_(channels, [this](std::size_t c) { EstimateChannel(static_cast<int>(c)); });
}

void CHumCanceller::EstimateChannel(int channel) {
  const std::size_t size = kMoments * momentStride_;
  const float* const weighted = weightedMoments_[static_cast<std::size_t>(channel)].data();
  const float* const flat = flatMoments_[static_cast<std::size_t>(channel)].data();
  const double subBlock = static_cast<double>(hop_) / static_cast<double>(kSubBlocks);
  const auto steadyLength = static_cast<double>(steadyBlock_);
  const int64_t steadyBlocks = (frames_ + steadyBlock_ - 1) / steadyBlock_;
  const auto hop = static_cast<double>(hop_);
  const auto windows = static_cast<std::size_t>(intervals_ + 1);
  // [window][member]: the weighted sums, then the plain ones.
  std::vector<double> sumRe(windows * padded_), sumIm(windows * padded_);
  std::vector<double> plainRe(windows * padded_), plainIm(windows * padded_);
  Turned turned;
  // A block centred at centre, length samples long, into the windows on both sides of it: each
  // rising over the interval before its centre and falling over the one after.
  const auto add = [&](double centre, double length, std::vector<double>& re,
                       std::vector<double>& im) {
    const auto before = static_cast<int64_t>(centre / hop);
    for (const int64_t w : {before, before + 1}) {
      if (w > intervals_) continue;
      const double angle = kPi * (centre - static_cast<double>(w) * hop) / hop;
      const double height = 0.5 + 0.5 * std::cos(angle);
      const double slope = -0.5 * kPi / hop * std::sin(angle) * length;
      double* const r = re.data() + static_cast<std::size_t>(w) * padded_;
      double* const i = im.data() + static_cast<std::size_t>(w) * padded_;
      for (std::size_t m = 0; m < padded_; ++m) {
        r[m] += height * turned.re[m] + slope * turned.movedRe[m];
        i[m] += height * turned.im[m] + slope * turned.movedIm[m];
      }
    }
  };
  for (int64_t i = 0; i < intervals_; ++i) {
    const int64_t start = i * hop_;
    const int64_t end = std::min(start + hop_, frames_);
    for (int64_t j = 0; j < kSubBlocks; ++j) {
      const int64_t first = start + hop_ * j / kSubBlocks;
      const int64_t last = std::min(start + hop_ * (j + 1) / kSubBlocks, end);
      if (first >= last) break;
      const double centre = 0.5 * static_cast<double>(first + last - 1);
      Turn(weighted + static_cast<std::size_t>(i * kSubBlocks + j) * size, centre, subBlock,
           turned);
      add(centre, subBlock, sumRe, sumIm);
    }
  }
  for (int64_t b = 0; b < steadyBlocks; ++b) {
    const double centre =
        0.5 * static_cast<double>(b * steadyBlock_ + std::min((b + 1) * steadyBlock_, frames_) - 1);
    Turn(flat + static_cast<std::size_t>(b) * size, centre, steadyLength, turned);
    add(centre, steadyLength, plainRe, plainIm);
  }
  for (int64_t w = 0; w <= intervals_; ++w) {
    const std::size_t slot = Slot(w, channel);
    const double scale = weight_[slot] > 0.0 ? 2.0 / weight_[slot] : 0.0;
    const double flatScale = plain_[slot] > 0.0 ? 2.0 / plain_[slot] : 0.0;
    const std::size_t at = static_cast<std::size_t>(w) * padded_;
    float* re = Estimate(estRe_, w, channel);
    float* im = Estimate(estIm_, w, channel);
    float* fre = Estimate(flatRe_, w, channel);
    float* fim = Estimate(flatIm_, w, channel);
    for (std::size_t m = 0; m < padded_; ++m) {
      re[m] = static_cast<float>(sumRe[at + m] * scale);
      im[m] = static_cast<float>(sumIm[at + m] * scale);
      fre[m] = static_cast<float>(plainRe[at + m] * flatScale);
      fim[m] = static_cast<float>(plainIm[at + m] * flatScale);
    }
  }
}

double CHumCanceller::NoiseOf(int channel, int member, int64_t window, bool flat) const {
  const std::size_t slot = Slot(window, channel);
  if (weight_[slot] <= 0.0) return std::numeric_limits<double>::infinity();
  const double floor = track_.FloorAt(channel, members_[static_cast<std::size_t>(member)],
                                      static_cast<double>(window * hop_), flat);
  // The floor is of the weighted signal, brought back to the signal's own scale: the weights'
  // scale cancels in the estimate.
  return 4.0 * floor * power_[slot] / (plain_[slot] * plain_[slot]);
}

std::vector<std::complex<double>> CHumCanceller::Basebands(int channel) const {
  const int64_t block = steadyBlock_;
  const int64_t blocks = (frames_ + block - 1) / block;
  const std::size_t size = kMoments * momentStride_;
  const float* const flat = flatMoments_[static_cast<std::size_t>(channel)].data();
  std::vector<std::complex<double>> base(static_cast<std::size_t>(blocks) * padded_);
  Turned turned;
  for (int64_t b = 0; b < blocks; ++b) {
    const int64_t end = std::min((b + 1) * block, frames_);
    Turn(flat + static_cast<std::size_t>(b) * size, 0.5 * static_cast<double>(b * block + end - 1),
         static_cast<double>(block), turned);
    const double scale = 2.0 / static_cast<double>(end - b * block);
    for (std::size_t m = 0; m < padded_; ++m) {
      base[static_cast<std::size_t>(b) * padded_ + m] = {turned.re[m] * scale,
                                                         turned.im[m] * scale};
    }
  }
  return base;
}

void CHumCanceller::LockTrack() {
  // A fundamental off by d Hz turns harmonic k's baseband by 2 pi k d per second. A member's
  // steady estimate, which the moments where a note or a voice stands beside it hardly move,
  // turns with it; its turn from lag before to lag after each moment, fitted over the members
  // (the higher ones, which turn faster, unwrapped from the estimate of the lower ones), is the
  // track's error there.
  const std::size_t channels = channels_.size();
  const std::size_t count = members_.size();
  const int64_t block = steadyBlock_ * kLockDecimation;
  const int64_t blocks = (frames_ + steadyBlock_ - 1) / steadyBlock_ / kLockDecimation;
  if (blocks < 2) return;
  const double blockRate = static_cast<double>(sampleRate_) / static_cast<double>(block);
  const auto halfOf = [&](double seconds, int boxes) {
    return std::max<int64_t>(1, std::lround(seconds * blockRate / (2.0 * boxes)));
  };
  // [channel][member][block]: the smoothed basebands, every kLockDecimation-th.
  std::vector<std::vector<std::vector<std::complex<double>>>> near(channels);
  tasks_(channels, [&](std::size_t c) {
    const std::vector<std::complex<double>> base = Basebands(static_cast<int>(c));
    const std::size_t all = base.size() / padded_;
    std::vector<std::complex<double>> one(all);
    std::vector<std::complex<double>> scratch;
    near[c].resize(count);
    for (std::size_t m = 0; m < count; ++m) {
      for (std::size_t b = 0; b < all; ++b) one[b] = base[b * padded_ + m];
      Boxes(one, halfOf(kLockShortSeconds, 4) * kLockDecimation, 4, scratch);
      near[c][m].resize(static_cast<std::size_t>(blocks));
      for (int64_t d = 0; d < blocks; ++d) {
        near[c][m][static_cast<std::size_t>(d)] =
            one[static_cast<std::size_t>(d * kLockDecimation + kLockDecimation / 2)];
      }
    }
  });
  const auto size = static_cast<std::size_t>(blocks);
  const auto lag = static_cast<std::size_t>(std::max<int64_t>(
      1, std::min<int64_t>(std::lround(kLockLagSeconds * blockRate), blocks / 2 - 1)));
  double squares = 0.0;
  for (const int k : members_) squares += static_cast<double>(channels) * k * k;
  std::vector<double> phase(size, 0.0);
  const std::vector<double> everywhere(size, 1.0);
  std::vector<double> realScratch;
  for (int round = 0; round < kLockRounds; ++round) {
    std::vector<std::vector<double>> num(channels), den(channels);
    tasks_(channels, [&](std::size_t c) {
      num[c].assign(size, 0.0);
      den[c].assign(size, 0.0);
      std::vector<std::complex<double>> turned(size);
      std::vector<double> weight;
      std::vector<double> held;
      CTurns turns;
      turns.Reset(phase);
      for (std::size_t m = 0; m < count; ++m) {
        const int k = members_[m];
        const std::vector<std::complex<double>>& turn = turns.At(k);
        for (std::size_t d = 0; d < size; ++d) turned[d] = near[c][m][d] * turn[d];
        const std::vector<std::complex<double>> steady =
            FollowSteadily(turned, everywhere, halfOf(kLockSteadySeconds, 4),
                           halfOf(kLockResidueSeconds, 2), weight, held, 4, kLockPasses);
        for (std::size_t d = lag; d + lag < size; ++d) {
          const double power = std::min(std::norm(steady[d - lag]) * weight[d - lag],
                                        std::norm(steady[d + lag]) * weight[d + lag]);
          if (!(power > kLockLeastReading)) continue;
          const double predicted = den[c][d] > 0.0 ? k * num[c][d] / den[c][d] : 0.0;
          const double angle =
              predicted +
              Wrapped(std::arg(steady[d + lag] * std::conj(steady[d - lag])) - predicted);
          num[c][d] += power * k * angle;
          den[c][d] += power * k * k;
        }
      }
    });
    for (std::size_t c = 1; c < channels; ++c) {
      for (std::size_t d = 0; d < size; ++d) {
        num[0][d] += num[c][d];
        den[0][d] += den[c][d];
      }
    }
    Triangle(num[0], halfOf(kLockTurnSeconds, 2), realScratch);
    Triangle(den[0], halfOf(kLockTurnSeconds, 2), realScratch);
    double turning = 0.0;
    for (std::size_t d = 0; d < size; ++d) {
      turning += num[0][d] / (den[0][d] + kLockLeastPower * squares) / (2.0 * lag);
      phase[d] += turning;
    }
  }
  // The locked phase as corrections of the fundamental, interval by interval.
  for (int64_t i = 0; i < intervals_; ++i) {
    const double centre = (static_cast<double>(i) + 0.5) * static_cast<double>(hop_);
    const double last = static_cast<double>(blocks - 1);
    const auto b0 = static_cast<std::size_t>(std::clamp((centre - 0.5 * hop_) / block, 0.0, last));
    const auto b1 = static_cast<std::size_t>(std::clamp((centre + 0.5 * hop_) / block, 0.0, last));
    if (b1 > b0) {
      omega_[static_cast<std::size_t>(i)] +=
          (phase[b1] - phase[b0]) / (static_cast<double>(b1 - b0) * static_cast<double>(block));
    }
  }
  SetPhases();
}

CHumCanceller::Neighbourhood CHumCanceller::Average(int channel, int64_t window, int before,
                                                    int after, std::size_t member,
                                                    bool flat) const {
  const std::vector<float>& values = flat ? flatRe_ : estRe_;
  const std::vector<float>& valuesIm = flat ? flatIm_ : estIm_;
  const int reach = std::max(before, after);
  // Triangular weights; for noise, the variance of the average, as a share of one window's,
  // with neighbouring windows correlated as half-overlapping Hann windows are.
  Neighbourhood n;
  double total = 0.0;
  double squares = 0.0;
  double spread = 0.0;
  double previous = 0.0;
  for (int d = -before; d <= after; ++d) {
    const int64_t w = window + d;
    const bool there = w >= 0 && w <= intervals_ && weight_[Slot(w, channel)] > 0.0;
    const double v = there ? 1.0 + reach - std::abs(d) : 0.0;
    total += v;
    squares += v * v;
    spread += v * v + 2.0 * kNeighbourCorrelation * v * previous;
    previous = v;
    if (there) {
      n.re += v * Estimate(values, w, channel)[member];
      n.im += v * Estimate(valuesIm, w, channel)[member];
    }
  }
  if (total <= 0.0) return n;
  n.re /= total;
  n.im /= total;
  n.noiseShare = spread / (total * total);
  // The estimates' own scatter about their average: what the windows disagree by.
  double scatter = 0.0;
  for (int d = -before; d <= after; ++d) {
    const int64_t w = window + d;
    if (w < 0 || w > intervals_ || weight_[Slot(w, channel)] <= 0.0) continue;
    const double v = 1.0 + reach - std::abs(d);
    scatter += v * (std::pow(Estimate(values, w, channel)[member] - n.re, 2.0) +
                    std::pow(Estimate(valuesIm, w, channel)[member] - n.im, 2.0));
  }
  const double unbiased = 1.0 - squares / (total * total);
  n.scatter = unbiased > 0.0 ? scatter / total / unbiased : std::numeric_limits<double>::infinity();
  return n;
}

void CHumCanceller::TestSignificance() {
  const std::size_t channels = channels_.size();
  counts_.assign(static_cast<std::size_t>(intervals_ + 1) * channels * padded_, 0);
  flat_.assign(counts_.size(), 0);
  std::vector<float> blendRe(estRe_.size()), blendIm(estIm_.size());
  for (int64_t w = 0; w <= intervals_; ++w) {
    for (std::size_t c = 0; c < channels; ++c) {
      const int ch = static_cast<int>(c);
      if (weight_[Slot(w, ch)] <= 0.0) continue;
      unsigned char* counts = counts_.data() + Slot(w, ch) * padded_;
      int coherentMembers = 0;
      int lowestCoherent = std::numeric_limits<int>::max();
      bool clear = false;
      for (std::size_t m = 0; m < members_.size(); ++m) {
        // The samples weighted, which lets the pauses between words speak, or not, which keeps
        // a note beside the member from leaking in with its swells: whichever the windows agree
        // on better.
        const auto agreement = [&](bool flat) {
          const Neighbourhood n = Average(ch, w, kTestReach, kTestReach, m, flat);
          const double noise = NoiseOf(ch, static_cast<int>(m), w, flat);
          return (n.re * n.re + n.im * n.im) / (std::max(n.scatter, noise) + 1e-30);
        };
        const double weighted = agreement(false);
        const double plain = agreement(true);
        const bool flat = plain > weighted;
        // The floor overstates what reaches an estimate where it is a note's skirt beside the
        // member; windows that agree closely show less.
        const Neighbourhood far = Average(ch, w, kTestReach, kTestReach, m, flat);
        const double noise =
            std::min(NoiseOf(ch, static_cast<int>(m), w, flat), kScatterTrust * far.scatter);
        // The hum is there when its members hold coherently over a long neighbourhood, above
        // both the floor and the windows' own disagreement: what a voice or a note passing by
        // does not do. The neighbourhood reaches either side, or only after or before the
        // window, where the hum starts or stops.
        for (const auto& [before, after] : kTestReaches) {
          const Neighbourhood test = Average(ch, w, before, after, m, flat);
          const double power = test.re * test.re + test.im * test.im;
          const double floorRatio = power / (test.noiseShare * noise);
          if (floorRatio > kSignificance && power > kCoherence * test.noiseShare * test.scatter) {
            ++coherentMembers;
            lowestCoherent = std::min(lowestCoherent, members_[m]);
            // A lone line is hum only at the fundamental; elsewhere it is more likely a note.
            clear = clear || (members_[m] == 1 && floorRatio > kClearly * kSignificance);
            break;
          }
        }
        // Where it is, each member that stands above its floor over the short neighbourhood
        // counts. A member that the windows agree on is taken window by window, following its
        // swells; one they scatter about, as beside a note, from the short neighbourhood or,
        // scattered further, from the long one, which average what passes by away.
        const Neighbourhood near = Average(ch, w, kReach, kReach, m, flat);
        const double nearPower = near.re * near.re + near.im * near.im;
        counts[m] = nearPower > kMemberSignificance * near.noiseShare * noise ? 1 : 0;
        const double agreementDb = 10.0 * std::log10(std::max(weighted, plain) + 1e-30);
        const double own = std::clamp((agreementDb - kOwnFromDb) / kOwnSpanDb, 0.0, 1.0);
        const double shortOne = std::clamp(agreementDb / kOwnFromDb, 0.0, 1.0);
        const double baseRe = far.re + shortOne * (near.re - far.re);
        const double baseIm = far.im + shortOne * (near.im - far.im);
        const std::size_t i = Slot(w, ch) * padded_ + m;
        flat_[i] = flat ? 1 : 0;
        const float ownRe = flat ? flatRe_[i] : estRe_[i];
        const float ownIm = flat ? flatIm_[i] : estIm_[i];
        blendRe[i] = static_cast<float>(baseRe + own * (ownRe - baseRe));
        blendIm[i] = static_cast<float>(baseIm + own * (ownIm - baseIm));
      }
      if ((coherentMembers < 2 || lowestCoherent > kLowestCoherent) && !clear)
        std::fill(counts, counts + padded_, 0);
      // Over a floor of rounding alone, as of a hum made digitally, the strongest members' own
      // leakage would stand out as members: what lies this far below them is not taken.
      double strongest = 0.0;
      for (std::size_t m = 0; m < members_.size(); ++m) {
        const std::size_t i = Slot(w, ch) * padded_ + m;
        if (counts[m])
          strongest =
              std::max<double>(strongest, blendRe[i] * blendRe[i] + blendIm[i] * blendIm[i]);
      }
      for (std::size_t m = 0; m < members_.size(); ++m) {
        const std::size_t i = Slot(w, ch) * padded_ + m;
        if (blendRe[i] * blendRe[i] + blendIm[i] * blendIm[i] < kLeastShare * strongest)
          counts[m] = 0;
      }
    }
  }
  estRe_.swap(blendRe);
  estIm_.swap(blendIm);
}

std::vector<double> CHumCanceller::Gains(int channel, const Span& span, int64_t start,
                                         int64_t end) {
  std::vector<float> zr(padded_), zi(padded_), rr(padded_), ri(padded_);
  std::vector<double> gains(static_cast<std::size_t>((end - start + rampLength_ - 1) / rampLength_),
                            0.0);
  const float* x = channels_[static_cast<std::size_t>(channel)];
  std::vector<float> trust(static_cast<std::size_t>(std::max<int64_t>(end - start, 0)));
  if (end > start) trust_->Fill(channel, start, end - start, trust.data());
  // The hum as the windows describe it, held at the estimates of the windows wholly within it
  // beyond them.
  const auto held = [&](int64_t w) { return std::clamp(w, span.heldRise, span.heldFall); };
  for (int64_t n = start; n < end; ++n) {
    if (n == start || n % kResync == 0) {
      FillPhasors(n, zr.data(), zi.data());
      Rotation(n, rr.data(), ri.data());
    }
    const int64_t interval = std::min(n / hop_, intervals_ - 1);
    const int64_t w0 = held(interval);
    const int64_t w1 = held(interval + 1);
    const double t = static_cast<double>(n - interval * hop_) / static_cast<double>(hop_);
    const unsigned char* counts = counts_.data() + Slot(w0, channel) * padded_;
    const float* r0 = Estimate(estRe_, w0, channel);
    const float* i0 = Estimate(estIm_, w0, channel);
    const float* r1 = Estimate(estRe_, w1, channel);
    const float* i1 = Estimate(estIm_, w1, channel);
    // Each member weighed by the inverse of what reaches its estimates besides the hum, so
    // that those standing clear of a voice decide where the hum is.
    double gain = 0.0;
    for (std::size_t m = 0; m < members_.size(); ++m) {
      if (counts[m]) {
        const double re = r0[m] + t * (r1[m] - r0[m]);
        const double im = i0[m] + t * (i1[m] - i0[m]);
        const double h = re * zr[m] - im * zi[m];
        const double noise =
            NoiseOf(channel, static_cast<int>(m), w0, flat_[Slot(w0, channel) * padded_ + m] != 0);
        // (x - h)^2 = x^2 - (2 x h - h^2): what subtracting h takes away.
        gain += (2.0 * x[n] - h) * h / noise;
      }
      const float nr = zr[m] * rr[m] - zi[m] * ri[m];
      zi[m] = zr[m] * ri[m] + zi[m] * rr[m];
      zr[m] = nr;
    }
    // Weighed as the estimates weigh the samples, so that a loud voice's chance likeness to the
    // hum counts little.
    gains[static_cast<std::size_t>((n - start) / rampLength_)] +=
        trust[static_cast<std::size_t>(n - start)] * gain;
  }
  return gains;
}

std::size_t CHumCanceller::Boundary(const std::vector<double>& gains, bool rising) {
  // The running sum of the gains from the zone's start is lowest where the hum starts and
  // highest where it stops.
  double running = 0.0;
  double extreme = 0.0;
  std::size_t at = 0;
  for (std::size_t j = 0; j < gains.size(); ++j) {
    running += gains[j];
    if (rising ? running < extreme : running >= extreme) {
      extreme = running;
      at = j + 1;
    }
  }
  return at;
}

void CHumCanceller::FindSpans(int channel) {
  const auto present = [&](int64_t w) {
    const unsigned char* counts = counts_.data() + Slot(w, channel) * padded_;
    return std::any_of(counts, counts + padded_, [](unsigned char c) { return c != 0; });
  };
  const auto strength = [&](int64_t w) {
    const unsigned char* counts = counts_.data() + Slot(w, channel) * padded_;
    double sum = 0.0;
    for (std::size_t m = 0; m < members_.size(); ++m) {
      if (!counts[m]) continue;
      const double re = Estimate(estRe_, w, channel)[m];
      const double im = Estimate(estIm_, w, channel)[m];
      sum += (re * re + im * im) /
             NoiseOf(channel, static_cast<int>(m), w, flat_[Slot(w, channel) * padded_ + m] != 0);
    }
    return sum;
  };
  const auto strongest = [&](int64_t first, int64_t last) {
    int64_t best = first;
    for (int64_t w = first; w <= last; ++w) best = strength(w) > strength(best) ? w : best;
    return best;
  };
  const int64_t segment = rampLength_;
  int64_t previousFall = 0;
  for (int64_t w = 0; w <= intervals_;) {
    if (!present(w)) {
      ++w;
      continue;
    }
    const int64_t first = w;
    int64_t last = w;
    for (int64_t next = w + 1; next <= intervals_ && next <= last + kGapWindows; ++next) {
      if (present(next)) last = next;
    }
    w = last + 1;
    Span span;
    // The windows at a run's ends may hold the hum in part; those a little within describe it.
    span.heldRise = strongest(first, std::min(first + kHeldWindows, last));
    span.heldFall = std::max(span.heldRise, strongest(std::max(last - kHeldWindows, first), last));
    // Where the hum starts: the segment from which on subtracting it lowers the energy most.
    const int64_t riseStart = std::max(previousFall, (first - kEdgeWindows) * hop_);
    const int64_t riseEnd = std::max(riseStart, std::min(span.heldRise * hop_, frames_));
    const std::vector<double> riseGains = Gains(channel, span, riseStart, riseEnd);
    const std::size_t rise = Boundary(riseGains, true);
    // The gate opens a little late rather than early: hum left for a few milliseconds beside its
    // own onset is not heard, one subtracted where there is none would be.
    span.rise = riseStart == 0 && rise == 0
                    ? -segment
                    : riseStart + static_cast<int64_t>(rise + kEdgeMargin) * segment;
    const int64_t fallStart = std::max(span.heldFall * hop_, span.rise);
    const int64_t fallEnd = std::min((last + kEdgeWindows) * hop_, frames_);
    const std::vector<double> fallGains =
        Gains(channel, span, fallStart, std::max(fallStart, fallEnd));
    const std::size_t fall = Boundary(fallGains, false);
    span.fall = fallEnd == frames_ && fall == fallGains.size()
                    ? frames_ + segment
                    : fallStart + (static_cast<int64_t>(fall) - kEdgeMargin) * segment;
    span.fall = std::min(span.fall, frames_ + segment);
    if (span.fall - span.rise > 2 * segment) {
      spans_[static_cast<std::size_t>(channel)].push_back(span);
      previousFall = span.fall;
    }
  }
}

void CHumCanceller::EstimateSteadily(int channel) {
  const std::vector<Span>& spans = spans_[static_cast<std::size_t>(channel)];
  if (spans.empty()) return;
  const int64_t block = steadyBlock_;
  const int64_t blocks = (frames_ + block - 1) / block;
  const double blockRate = static_cast<double>(sampleRate_) / static_cast<double>(block);
  const auto halfOf = [&](double seconds) {
    return std::max<int64_t>(1, std::lround(seconds * blockRate / 4.0));
  };
  // [block][member]: twice the mean of the signal against each member's phasor.
  std::vector<std::complex<double>> base = Basebands(channel);
  // The blocks within the spans, the only ones averaged, and the windows that describe them.
  std::vector<double> inside(static_cast<std::size_t>(blocks), 0.0);
  for (const Span& span : spans) {
    for (int64_t b = std::max<int64_t>(0, span.rise / block);
         b < blocks && b * block + block / 2 < span.fall; ++b) {
      if (b * block + block / 2 >= span.rise) inside[static_cast<std::size_t>(b)] = 1.0;
    }
  }
  std::vector<int64_t> windows;
  for (int64_t w = 0; w <= intervals_; ++w) {
    for (const Span& span : spans) {
      if (w * hop_ > span.rise - hop_ && w * hop_ < span.fall + hop_) {
        windows.push_back(w);
        break;
      }
    }
  }
  if (windows.empty()) return;
  std::vector<std::vector<std::complex<double>>> near(members_.size());
  std::vector<std::complex<double>> scratch;
  std::vector<double> realScratch;
  // A member counts through the steady windows when it counts in most of them.
  std::vector<unsigned char> counted(members_.size(), 0);
  for (std::size_t m = 0; m < members_.size(); ++m) {
    near[m].resize(static_cast<std::size_t>(blocks));
    for (int64_t b = 0; b < blocks; ++b) {
      near[m][static_cast<std::size_t>(b)] = base[static_cast<std::size_t>(b) * padded_ + m];
    }
    Triangle(near[m], halfOf(kShortSeconds), scratch);
    std::size_t windowsCounted = 0;
    for (const int64_t w : windows) windowsCounted += counts_[Slot(w, channel) * padded_ + m];
    counted[m] = 2 * windowsCounted > windows.size() ? 1 : 0;
  }
  base.clear();
  base.shrink_to_fit();
  std::vector<double>& shared = shared_[static_cast<std::size_t>(channel)];
  shared.assign(static_cast<std::size_t>(blocks), 0.0);
  std::vector<std::complex<double>> turned(static_cast<std::size_t>(blocks));
  std::vector<std::vector<std::complex<double>>> steady(members_.size());
  std::vector<double> weight;
  std::vector<double> held;
  // The members are followed in increasing order, each round and after, the phase shared turning
  // them.
  CTurns turns;
  const auto follow = [&](std::size_t m) {
    const std::vector<std::complex<double>>& turn = turns.At(members_[m]);
    for (std::size_t d = 0; d < turned.size(); ++d) turned[d] = near[m][d] * turn[d];
    steady[m] = FollowSteadily(turned, inside, halfOf(kSteadySeconds), halfOf(kResidueSeconds),
                               weight, held, 2, kPasses);
    double clarity = 0.0;
    double within = 0.0;
    for (std::size_t d = 0; d < turned.size(); ++d) {
      clarity += inside[d] * std::norm(steady[m][d]) * weight[d];
      within += inside[d];
    }
    if (clarity < kFaintClarity * within) {
      steady[m] = FollowSteadily(turned, inside, halfOf(kFaintSeconds), halfOf(kResidueSeconds),
                                 weight, held, 2, kPasses);
    }
  };
  // Whether member m is better followed apart (then in steady[m], its baseband through the spline
  // in smoothed and the weights in apartWeight), after follow(m).
  const auto splineHalf = [&](double seconds) {
    return std::max<int64_t>(1, std::lround(seconds * blockRate / 8.0));
  };
  std::vector<double> apartWeight;
  std::vector<double> apartHeld;
  std::vector<std::complex<double>> smoothed;
  // The estimate apart of the member in turned.
  const auto estimateApart = [&](bool sloped) {
    // The short smoothing is far narrower than the spline's: smoothing it again is as good as
    // smoothing the baseband itself.
    smoothed = turned;
    Boxes(smoothed, splineHalf(kApartSeconds), 4, scratch);
    const int64_t steadyHalf = splineHalf(kApartSteadySeconds);
    const int64_t residueHalf = halfOf(kApartResidueSeconds);
    return sloped ? FollowAlongSlope(smoothed, inside, steadyHalf, residueHalf, apartWeight,
                                     apartHeld, 4, kApartPasses)
                  : FollowSteadily(smoothed, inside, steadyHalf, residueHalf, apartWeight,
                                   apartHeld, 4, kApartPasses);
  };
  const auto followApart = [&](std::size_t m, bool sloped) {
    double certainty = 0.0;
    for (std::size_t d = 0; d < turned.size(); ++d) certainty += inside[d] * held[d];
    std::vector<std::complex<double>> apart = estimateApart(sloped);
    double apartCertainty = 0.0;
    double apartPower = 0.0;
    double stray = 0.0;
    for (std::size_t d = 0; d < turned.size(); ++d) {
      apartCertainty += inside[d] * apartHeld[d];
      apartPower += inside[d] * std::norm(apart[d]);
      stray += inside[d] * std::norm(steady[m][d] - apart[d]);
    }
    // How clearly each one's weights hold the member, brought to a share of its average's span.
    const double apartClarity = apartCertainty * (kShortSeconds / kSteadySeconds);
    const double shortClarity = certainty * (kApartSeconds / kApartSteadySeconds);
    if (apartClarity > kApartCertainty * shortClarity ||
        stray * apartClarity > kApartStray * apartPower * shortClarity) {
      steady[m] = std::move(apart);
      return true;
    }
    return false;
  };
  std::vector<unsigned char> apart(members_.size(), 0);
  for (int round = 0; round < kRounds; ++round) {
    turns.Reset(shared);
    // Per block, the counted members' turns against their averages fitted jointly: the higher
    // members, which turn further, unwrapped from the estimate of the lower ones.
    std::vector<double> num(turned.size(), 0.0);
    std::vector<double> den(turned.size(), 0.0);
    for (std::size_t m = 0; m < std::min(members_.size(), kRefiningMembers); ++m) {
      if (!counted[m]) continue;
      // Whether a member is followed apart is settled in the first round; after it, only the
      // estimate it is followed by is taken again.
      if (round == 0) {
        follow(m);
        apart[m] = followApart(m, false) ? 1 : 0;
      } else if (apart[m]) {
        const std::vector<std::complex<double>>& turn = turns.At(members_[m]);
        for (std::size_t d = 0; d < turned.size(); ++d) turned[d] = near[m][d] * turn[d];
        steady[m] = estimateApart(false);
      } else {
        follow(m);
      }
      const std::vector<std::complex<double>>& read = apart[m] ? smoothed : turned;
      const std::vector<double>& trusted = apart[m] ? apartWeight : weight;
      const int k = members_[m];
      for (std::size_t d = 0; d < turned.size(); ++d) {
        const double size = std::norm(steady[m][d]) * trusted[d];
        if (!(size > 0.0)) continue;
        if (apart[m] &&
            std::norm(read[d] - steady[m][d]) > kSharedStray * std::norm(steady[m][d])) {
          continue;
        }
        const double predicted = den[d] > 0.0 ? k * num[d] / den[d] : 0.0;
        const double angle =
            predicted + Wrapped(std::arg(read[d] * std::conj(steady[m][d])) - predicted);
        num[d] += size * k * angle;
        den[d] += size * k * k;
      }
    }
    Triangle(num, halfOf(kTurnSeconds), realScratch);
    Triangle(den, halfOf(kTurnSeconds), realScratch);
    for (std::size_t d = 0; d < turned.size(); ++d) {
      if (den[d] > 0.0) shared[d] += num[d] / den[d];
    }
  }
  double widest = 0.0;
  for (const double v : shared) widest = std::max(widest, std::fabs(v));
  if (widest > kWidestShared) std::fill(shared.begin(), shared.end(), 0.0);
  turns.Reset(shared);
  for (std::size_t m = 0; m < members_.size(); ++m) {
    follow(m);
    followApart(m, true);
    for (const int64_t w : windows) {
      // Blocks are centred half a block on from their starts.
      const double at = std::clamp(static_cast<double>(w * hop_) / static_cast<double>(block) - 0.5,
                                   0.0, static_cast<double>(blocks - 1));
      const auto d = static_cast<std::size_t>(at);
      const double t = at - static_cast<double>(d);
      const std::complex<double> value =
          d + 1 < steady[m].size() ? steady[m][d] * (1.0 - t) + steady[m][d + 1] * t : steady[m][d];
      const std::size_t i = Slot(w, channel) * padded_ + m;
      estRe_[i] = static_cast<float>(value.real());
      estIm_[i] = static_cast<float>(value.imag());
      counts_[i] = counted[m];
    }
  }
}

void CHumCanceller::FillGate(int channel, int64_t first, int64_t count, float* gate) const {
  std::fill(gate, gate + count, 0.0f);
  const double ramp = rampLength_;
  for (const Span& span : spans_[static_cast<std::size_t>(channel)]) {
    const int64_t from = std::max(first, span.rise);
    const int64_t to = std::min(first + count, span.fall);
    // Open between the ramps, raised-cosine on them.
    const int64_t open = std::clamp(span.rise + rampLength_, from, std::max(from, to));
    const int64_t closing = std::clamp(span.fall - rampLength_, open, std::max(open, to));
    const auto ramped = [&](int64_t n) {
      const double up = static_cast<double>(n - span.rise) / ramp;
      const double down = static_cast<double>(span.fall - n) / ramp;
      gate[n - first] = static_cast<float>(RaisedCosine(std::min(up, down)));
    };
    for (int64_t n = from; n < open; ++n) ramped(n);
    std::fill(gate + (open - first), gate + (closing - first), 1.0f);
    for (int64_t n = closing; n < to; ++n) ramped(n);
  }
}

void CHumCanceller::Subtract(HumCancelResult& result) {
  const std::size_t channels = channels_.size();
  std::vector<Subtracted> subtracted(channels);
  tasks_(channels, [&](std::size_t c) { subtracted[c] = SubtractFrom(static_cast<int>(c)); });
  double lowest = std::numeric_limits<double>::infinity();
  double highest = 0.0;
  for (const Subtracted& s : subtracted) {
    lowest = std::min(lowest, s.lowestHz);
    highest = std::max(highest, s.highestHz);
  }
  if (highest > 0.0) {
    result.lowestHz = lowest;
    result.highestHz = highest;
  }
  for (std::size_t m = 0; m < members_.size(); ++m) {
    if (std::any_of(subtracted.begin(), subtracted.end(),
                    [m](const Subtracted& s) { return s.taken[m] != 0; })) {
      result.members.push_back(members_[m]);
    }
  }
  for (std::size_t c = 0; c < channels; ++c) {
    int64_t samples = 0;
    for (const Span& span : spans_[c]) {
      samples += std::min(span.fall, frames_) - std::max<int64_t>(span.rise, 0);
    }
    result.seconds[c] = static_cast<double>(samples) / sampleRate_;
    if (samples > 0 && subtracted[c].energy > 0.0) {
      // A full-scale sine's mean square is 1/2.
      result.levelDb[c] =
          10.0 * std::log10(2.0 * subtracted[c].energy / static_cast<double>(samples));
    }
  }
}

CHumCanceller::Subtracted CHumCanceller::SubtractFrom(int channel) {
  const auto c = static_cast<std::size_t>(channel);
  std::vector<float> zr(padded_), zi(padded_), rr(padded_), ri(padded_);
  std::vector<float> startRe(padded_), startIm(padded_), slopeRe(padded_), slopeIm(padded_);
  std::vector<float> turnedRe(padded_), turnedIm(padded_);
  std::vector<float> turnedSlopeRe(padded_), turnedSlopeIm(padded_);
  std::vector<float> gate(static_cast<std::size_t>(hop_));
  Subtracted done;
  done.taken.assign(members_.size(), 0);
  done.lowestHz = std::numeric_limits<double>::infinity();
  float* const x = channels_[c];
  const std::vector<double>& shared = shared_[c];
  for (int64_t i = 0; i < intervals_; ++i) {
    const int64_t start = i * hop_;
    const int64_t end = std::min(start + hop_, frames_);
    bool active = false;
    for (const Span& span : spans_[c]) active = active || (span.rise < end && span.fall > start);
    if (!active) continue;
    FillGate(channel, start, end - start, gate.data());
    const unsigned char* counts0 = counts_.data() + Slot(i, channel) * padded_;
    const unsigned char* counts1 = counts_.data() + Slot(i + 1, channel) * padded_;
    for (std::size_t m = 0; m < padded_; ++m) {
      const float r0 = counts0[m] ? Estimate(estRe_, i, channel)[m] : 0.0f;
      const float i0 = counts0[m] ? Estimate(estIm_, i, channel)[m] : 0.0f;
      const float r1 = counts1[m] ? Estimate(estRe_, i + 1, channel)[m] : 0.0f;
      const float i1 = counts1[m] ? Estimate(estIm_, i + 1, channel)[m] : 0.0f;
      startRe[m] = r0;
      startIm[m] = i0;
      slopeRe[m] = r1 - r0;
      slopeIm[m] = i1 - i0;
      if (m < members_.size() && (counts0[m] || counts1[m])) done.taken[m] = 1;
    }
    const double hz = omega_[static_cast<std::size_t>(i)] * sampleRate_ / kTwoPi;
    done.lowestHz = std::min(done.lowestHz, hz);
    done.highestHz = std::max(done.highestHz, hz);
    const float toShare = 1.0f / static_cast<float>(hop_);
    for (int64_t block = start, blockEnd = start; block < end; block = blockEnd) {
      blockEnd = std::min((block / steadyBlock_ + 1) * steadyBlock_, end);
      FillPhasors(block, zr.data(), zi.data());
      Rotation(block, rr.data(), ri.data());
      // The estimates turned by the phase the members share beyond the track here.
      const double phase =
          shared.empty() ? 0.0 : shared[static_cast<std::size_t>(block / steadyBlock_)];
      const std::complex<double> step = std::polar(1.0, phase);
      std::complex<double> rotation = 1.0;
      int rotated = 0;
      for (std::size_t m = 0; m < padded_; ++m) {
        // e^(i k phase), each member's from the last's.
        const int k = m < members_.size() ? members_[m] : 0;
        if (k > rotated) {
          rotation = Times(rotation, PowerOf(step, k - rotated));
          rotated = k;
        } else if (k < rotated) {
          rotation = 1.0;
          rotated = 0;
        }
        const auto cr = static_cast<float>(rotation.real());
        const auto ci = static_cast<float>(rotation.imag());
        turnedRe[m] = startRe[m] * cr - startIm[m] * ci;
        turnedIm[m] = startRe[m] * ci + startIm[m] * cr;
        turnedSlopeRe[m] = slopeRe[m] * cr - slopeIm[m] * ci;
        turnedSlopeIm[m] = slopeRe[m] * ci + slopeIm[m] * cr;
      }
      const float* sr = turnedRe.data();
      const float* si = turnedIm.data();
      const float* dr = turnedSlopeRe.data();
      const float* di = turnedSlopeIm.data();
      for (int64_t n = block; n < blockEnd; ++n) {
        const auto u = static_cast<std::size_t>(n - start);
        const float t = static_cast<float>(u) * toShare;
        float part[kGroup] = {};
        for (std::size_t g = 0; g < padded_; g += kGroup) {
          for (std::size_t j = 0; j < kGroup; ++j) {
            const std::size_t m = g + j;
            part[j] += (sr[m] + t * dr[m]) * zr[m] - (si[m] + t * di[m]) * zi[m];
          }
        }
        float h = 0.0f;
        for (const float p : part) h += p;
        h *= gate[u];
        x[n] -= h;
        done.energy += static_cast<double>(h) * h;
        for (std::size_t m = 0; m < padded_; ++m) {
          const float re = zr[m] * rr[m] - zi[m] * ri[m];
          zi[m] = zr[m] * ri[m] + zi[m] * rr[m];
          zr[m] = re;
        }
      }
    }
  }
  return done;
}
