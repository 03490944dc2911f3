#include "effects/hum/MainsTrack.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <new>

#include "effects/HannWindow.h"
#include "effects/Pi.h"

namespace {

// Frames whose bins lie this close or closer: fine enough to tell a harmonic from a note a hertz
// or two away, short enough to follow the mains' wander.
constexpr double kWidestBinHz = 1.5;
constexpr int kLongestFrame = 1 << 28;
// The fundamentals tried in a frame, this far apart across the tolerance.
constexpr double kCandidateStepHz = 0.005;
// A member weighs at most this much (natural log of power, 30 dB), so that no single line
// decides, and a candidate that puts it further than this below its peak scores it so far.
constexpr double kLargestExcess = 6.9;
// A harmonic stands clear of its floor by this much (natural log of power, 10 dB), in at least
// kClearFrames frames, to be worth estimating.
constexpr double kClearExcess = 2.3;
constexpr int kClearFrames = 2;
// To be estimated at all, a harmonic stands this far above its floor (15 dB) at the fitted
// fundamental in kClearFrames frames: noise's chance peaks do not, over thousands of frames.
constexpr double kMemberExcess = 3.45;
// The floor is the lower quartile of the bins within this of a harmonic, outside its own line:
// the level between the lines of music or a voice beside it.
constexpr double kFloorSpanHz = 10.0;
constexpr double kLineHalfBins = 3.0;
// Bins further than this below a frame's loudest (natural log of power, 120 dB) count as this
// far.
constexpr float kDeepestBelow = 27.6f;
// The comb is fitted on its first harmonics alone: a higher one's tolerance spans so many hertz
// that some partial of the music or the voice always stands in it.
constexpr int kFitHarmonics = 12;
// Persistence is measured on every this many frames; a harmonic as clear as half as often as the
// clearest one counts fully in the comb's fit.
constexpr int64_t kPersistenceStride = 4;
constexpr double kPersistentShare = 0.5;
// Each frame is read from the mean power of the frames this far either side of it.
constexpr int64_t kAveragedReach = 2;
// The frames' readings are smoothed over this many seconds either side, and a reading this far
// from its neighbours' weighted median is left out.
constexpr double kSmoothingSeconds = 1.5;
constexpr double kOutlierHz = 0.1;
// The phase refinement: each member's baseband summed over blocks of kPhaseBlockSeconds, a frame
// kFrameBlocks of them under a triangle (1 s: long enough to tell a note a hertz or two away from
// the line), the phase advance read between frames kAdvanceBlocks apart, every kStepBlocks; a
// member's reading counts where it stands kLeastExcess above its floor, weighs by that (at most
// kMostExcess) times k squared, and less the further it lies from the weighted median of the
// readings beside it than kAgreeHz (a voice's partial gliding past); the corrections are
// smoothed over kPhaseSmoothingSeconds either side.
constexpr double kPhaseBlockSeconds = 0.01;
constexpr int64_t kFrameBlocks = 100;
constexpr int64_t kAdvanceBlocks = 50;
constexpr int64_t kStepBlocks = 5;
constexpr double kLeastExcess = 4.0;
constexpr double kMostExcess = 1e4;
constexpr double kAgreeHz = 0.02;
constexpr double kPhaseSmoothingSeconds = 1.0;
// A member's steady size is the median of its frames' over kSteadySeconds either side; a frame
// further from it than kStrayShare of it is not read.
constexpr double kSteadySeconds = 2.0;
constexpr double kStrayShare = 0.5;

// The frames' combs are fitted, and the phase refinement's steps read, in this many parts at once.
constexpr int64_t kFitParts = 8;
constexpr int64_t kReadingParts = 8;

struct FftFree {
  void operator()(kiss_fftr_state* fft) const { kiss_fftr_free(fft); }
};
using Fft = std::unique_ptr<kiss_fftr_state, FftFree>;

Fft MakeFft(int length) {
  Fft fft(kiss_fftr_alloc(length, 0, nullptr, nullptr));
  if (fft == nullptr) throw std::bad_alloc();
  return fft;
}

// The shortest power of two whose bins are at most kWidestBinHz wide. A rate that needs frames
// longer than kLongestFrame (a header's claim of hundreds of megahertz) asks for more memory than
// the frames could be given.
int FrameLengthFor(int sampleRate) {
  int length = 256;
  while (sampleRate / static_cast<double>(length) > kWidestBinHz) {
    if (length >= kLongestFrame) throw std::bad_alloc();
    length *= 2;
  }
  return length;
}

// The log power at a fractional bin, from the parabola through the three nearest bins.
double LogPowerAt(const std::vector<float>& logPower, double bin) {
  const auto last = static_cast<double>(logPower.size()) - 2.0;
  const double clamped = std::clamp(bin, 1.0, last);
  const auto i = static_cast<std::size_t>(std::lround(clamped));
  const double d = clamped - static_cast<double>(i);
  const double below = logPower[i - 1];
  const double at = logPower[i];
  const double above = logPower[i + 1];
  return at + 0.5 * d * (above - below) + 0.5 * d * d * (above - 2.0 * at + below);
}

// How far above the lower quartile of noise the loudest of bins bins lies by chance (natural
// log of power): the loudest of n exponential draws is about ln n times their mean, the lower
// quartile ln 4/3 of it.
double ChanceExcess(std::size_t bins) {
  return std::log(std::log(static_cast<double>(std::max<std::size_t>(bins, 2))) /
                  std::log(4.0 / 3.0));
}

double WeightedMedian(std::vector<std::pair<double, double>> valueWeights) {
  std::sort(valueWeights.begin(), valueWeights.end());
  double total = 0.0;
  for (const auto& vw : valueWeights) total += vw.second;
  double running = 0.0;
  for (const auto& vw : valueWeights) {
    running += vw.second;
    if (running >= total / 2.0) return vw.first;
  }
  return valueWeights.empty() ? 0.0 : valueWeights.back().first;
}

}  // namespace

CMainsTrack::CMainsTrack(int sampleRate, double mains, int harmonics)
    : sampleRate_(sampleRate), mains_(mains), frameLength_(FrameLengthFor(sampleRate)) {
  hop_ = frameLength_ / 2;
  binHz_ = static_cast<double>(sampleRate) / frameLength_;
  const double highest = std::min(sampleRate / 2.2, sampleRate / 2.0 - kFloorSpanHz - 2.0 * binHz_);
  harmonics_ = std::max(0, std::min(harmonics, static_cast<int>(highest / (mains + kToleranceHz))));
  window_.resize(static_cast<std::size_t>(frameLength_));
  for (int i = 0; i < frameLength_; ++i) {
    const double w = Hann(i, frameLength_);
    window_[static_cast<std::size_t>(i)] = static_cast<float>(w);
    windowPower_ += w * w;
  }
}

void CMainsTrack::Measure(const std::vector<const float*>& channels, int64_t frames,
                          const CSampleWeights& weights, const TaskRunner& tasks) {
  channels_ = static_cast<int>(channels.size());
  const int64_t count = frames / hop_ + 1;
  const auto length = static_cast<std::size_t>(frameLength_);
  // The weighted spectra of the channels, then the plain ones.
  const std::size_t spectra = 2 * channels.size();
  const std::size_t binCount = length / 2 + 1;
  const std::size_t used = UsedBins();
  const auto harmonics = static_cast<std::size_t>(harmonics_);
  std::size_t glances = 0;
  for (int64_t j = 0; j * hop_ < frames || j == 0; j += kPersistenceStride) ++glances;
  // Each spectrum is transformed frame by frame by a task of its own, which keeps a glance at
  // every kPersistenceStride-th frame alone, [spectrum][glance][harmonic - 1]: whether the
  // harmonic stood clear somewhere within the tolerance there; and each frame's log power
  // averaged over the frames about it, [frame][spectrum][bin], where a voice's moving partials
  // smear and the hum's stay sharp, with the frames' mean trust.
  std::vector<uint8_t> seen(spectra * glances * harmonics, 0);
  std::vector<std::vector<std::vector<float>>> logPowers(static_cast<std::size_t>(count),
                                                         std::vector<std::vector<float>>(spectra));
  std::vector<std::vector<double>> meanTrusts(static_cast<std::size_t>(count),
                                              std::vector<double>(spectra, 1.0));
  tasks(spectra, [&](std::size_t e) {
    const Fft fft = MakeFft(frameLength_);
    std::vector<float> windowed(length);
    std::vector<float> trust(length);
    std::vector<kiss_fft_cpx> bins(binCount);
    std::vector<float> alone(binCount);
    const std::size_t c = e % channels.size();
    const bool weighted = e < channels.size();
    // The power of the last 2 kAveragedReach + 1 frames, [frame % ring][bin], and their trust.
    const auto ring = static_cast<std::size_t>(2 * kAveragedReach + 1);
    std::vector<float> powers(ring * used, 0.0f);
    std::vector<double> trusts(ring, 1.0);
    const auto average = [&](int64_t frame) {
      const int64_t first = std::max<int64_t>(0, frame - kAveragedReach);
      const int64_t last = std::min<int64_t>(count - 1, frame + kAveragedReach);
      const auto averaged = static_cast<float>(last - first + 1);
      std::vector<float>& logPower = logPowers[static_cast<std::size_t>(frame)][e];
      logPower.resize(used);
      for (std::size_t b = 0; b < used; ++b) {
        float sum = 0.0f;
        for (int64_t f = first; f <= last; ++f) {
          sum += powers[(static_cast<std::size_t>(f) % ring) * used + b];
        }
        logPower[b] = std::log(sum / averaged + 1e-30f);
      }
      // Far below the loudest line, as where a recording made digitally holds nothing, bins
      // hold rounding alone, whose chance peaks must not read as lines.
      const float loudest = *std::max_element(logPower.begin(), logPower.end());
      for (float& level : logPower) level = std::max(level, loudest - kDeepestBelow);
      double trustTotal = 0.0;
      for (int64_t f = first; f <= last; ++f) {
        trustTotal += trusts[static_cast<std::size_t>(f) % ring];
      }
      meanTrusts[static_cast<std::size_t>(frame)][e] = trustTotal / averaged;
    };
    for (int64_t j = 0; j < count; ++j) {
      const int64_t start = j * hop_ - frameLength_ / 2;
      const int64_t from = std::max<int64_t>(start, 0);
      const int64_t to = std::min<int64_t>(start + frameLength_, frames);
      std::fill(windowed.begin(), windowed.end(), 0.0f);
      if (to > from && weighted) weights.Fill(static_cast<int>(c), from, to - from, trust.data());
      double trustSum = 0.0;
      double windowSum = 0.0;
      for (int64_t n = from; n < to; ++n) {
        const auto i = static_cast<std::size_t>(n - start);
        const float w = weighted ? trust[static_cast<std::size_t>(n - from)] : 1.0f;
        windowed[i] = channels[c][n] * w * window_[i];
        trustSum += static_cast<double>(w) * window_[i];
        windowSum += window_[i];
      }
      const std::size_t slot = static_cast<std::size_t>(j) % ring;
      trusts[slot] = trustSum > 0.0 ? trustSum / windowSum : 1.0;
      kiss_fftr(fft.get(), windowed.data(), bins.data());
      float* power = powers.data() + slot * used;
      for (std::size_t b = 0; b < used; ++b) {
        power[b] = bins[b].r * bins[b].r + bins[b].i * bins[b].i;
      }
      if (j % kPersistenceStride == 0 &&
          static_cast<std::size_t>(j / kPersistenceStride) < glances) {
        for (std::size_t b = 0; b < used; ++b) alone[b] = std::log(power[b] + 1e-30f);
        Glance(alone, used,
               seen.data() +
                   (e * glances + static_cast<std::size_t>(j / kPersistenceStride)) * harmonics);
      }
      if (j >= kAveragedReach) average(j - kAveragedReach);
    }
    for (int64_t j = std::max<int64_t>(0, count - kAveragedReach); j < count; ++j) average(j);
  });
  // In how many glances each harmonic stood clear, in any spectrum.
  std::vector<int> clear(harmonics, 0);
  for (std::size_t g = 0; g < glances; ++g) {
    for (std::size_t k = 0; k < harmonics; ++k) {
      bool any = false;
      for (std::size_t e = 0; e < spectra; ++e) {
        any = any || seen[(e * glances + g) * harmonics + k];
      }
      clear[k] += any ? 1 : 0;
    }
  }
  const int most = clear.empty() ? 0 : *std::max_element(clear.begin(), clear.end());
  persistence_.assign(harmonics, 0.0);
  for (std::size_t k = 0; k < clear.size(); ++k) {
    // Against the most persistent harmonic's, so that a hum heard in part of the file counts.
    persistence_[k] = most > 0 ? std::min(1.0, clear[k] / (kPersistentShare * most)) : 0.0;
  }
  floors_.assign(static_cast<std::size_t>(count) * spectra * harmonics, 0.0f);
  standing_.assign(floors_.size(), 0);
  clearCounts_.assign(harmonics, 0);
  // The frames' combs, fitted in kFitParts parts at once; then their floors.
  std::vector<Frame> readings(static_cast<std::size_t>(count));
  tasks(static_cast<std::size_t>(kFitParts), [&](std::size_t part) {
    const auto p = static_cast<int64_t>(part);
    for (int64_t f = count * p / kFitParts; f < count * (p + 1) / kFitParts; ++f) {
      readings[static_cast<std::size_t>(f)] = FitComb(logPowers[static_cast<std::size_t>(f)]);
    }
  });
  for (int64_t f = 0; f < count; ++f) {
    const auto i = static_cast<std::size_t>(f);
    KeepFloors(logPowers[i], meanTrusts[i], readings[i].fundamental, i);
  }
  logPowers.clear();
  logPowers.shrink_to_fit();
  Smooth(readings);
  members_.clear();
  for (int k = 1; k <= harmonics_; ++k) {
    if (clearCounts_[static_cast<std::size_t>(k - 1)] >= kClearFrames) members_.push_back(k);
  }
  RefineByPhase(channels, frames, weights, tasks);
}

void CMainsTrack::RefineByPhase(const std::vector<const float*>& channels, int64_t frames,
                                const CSampleWeights& weights, const TaskRunner& tasks) {
  std::vector<int> used;
  for (const int k : members_) {
    if (k <= kFitHarmonics) used.push_back(k);
  }
  const auto block = std::max<int64_t>(1, std::lround(kPhaseBlockSeconds * sampleRate_));
  const int64_t blocks = frames / block;
  const int64_t last = blocks - kFrameBlocks - kAdvanceBlocks;
  if (used.empty() || last < 1) return;
  const std::size_t count = used.size();
  const std::size_t spans = channels.size() * static_cast<std::size_t>(blocks);
  // [channel][block][member] sums of the weighted signal against the member's phasor, and each
  // block's sums of the weights and of their squares.
  std::vector<std::complex<double>> sums(spans * count);
  std::vector<double> trustSums(spans, 0.0);
  std::vector<double> trustSquares(spans, 0.0);
  tasks(channels.size(), [&](std::size_t c) {
    std::vector<float> trust(static_cast<std::size_t>(block));
    std::vector<float> pr(count), pi(count), sr(count), si(count), ar(count), ai(count);
    double theta = 0.0;  // the track's phase at the block's start, in cycles
    for (int64_t b = 0; b < blocks; ++b) {
      const double f = FundamentalAt((static_cast<double>(b) + 0.5) * block);
      for (std::size_t m = 0; m < count; ++m) {
        const double start = 2.0 * kPi * std::fmod(used[m] * theta, 1.0);
        const double step = 2.0 * kPi * used[m] * f / sampleRate_;
        pr[m] = static_cast<float>(std::cos(start));
        pi[m] = static_cast<float>(-std::sin(start));
        sr[m] = static_cast<float>(std::cos(step));
        si[m] = static_cast<float>(-std::sin(step));
        ar[m] = 0.0f;
        ai[m] = 0.0f;
      }
      weights.Fill(static_cast<int>(c), b * block, block, trust.data());
      double trustSum = 0.0;
      double trustSquare = 0.0;
      for (int64_t n = 0; n < block; ++n) {
        const float t = trust[static_cast<std::size_t>(n)];
        const float x = channels[c][b * block + n] * t;
        trustSum += t;
        trustSquare += static_cast<double>(t) * t;
        for (std::size_t m = 0; m < count; ++m) {
          ar[m] += x * pr[m];
          ai[m] += x * pi[m];
          const float r = pr[m] * sr[m] - pi[m] * si[m];
          pi[m] = pr[m] * si[m] + pi[m] * sr[m];
          pr[m] = r;
        }
      }
      const std::size_t row = c * static_cast<std::size_t>(blocks) + static_cast<std::size_t>(b);
      for (std::size_t m = 0; m < count; ++m) sums[row * count + m] = {ar[m], ai[m]};
      trustSums[row] = trustSum;
      trustSquares[row] = trustSquare;
      theta = std::fmod(theta + f * static_cast<double>(block) / sampleRate_, 1.0);
    }
  });
  // A frame is kFrameBlocks blocks weighted by a triangle (side lobes falling fast), its sum
  // brought to the hum's own scale by the frame's weights; its noise is what the floor's variance
  // gives such a sum.
  struct Reading {
    std::complex<double> hum;
    double noise = 0.0;  // per unit of the floor's variance
  };
  const auto frameAt = [&](std::size_t c, int64_t j, std::size_t m) {
    std::complex<double> sum;
    double trustSum = 0.0;
    double trustSquare = 0.0;
    for (int64_t i = 0; i < kFrameBlocks; ++i) {
      const double w = static_cast<double>(std::min(i + 1, kFrameBlocks - i));
      const std::size_t row =
          c * static_cast<std::size_t>(blocks) + static_cast<std::size_t>(j + i);
      sum += w * sums[row * count + m];
      trustSum += w * trustSums[row];
      trustSquare += w * w * trustSquares[row];
    }
    if (trustSum <= 0.0) return Reading{};
    return Reading{2.0 * sum / trustSum, 4.0 * trustSquare / (trustSum * trustSum)};
  };
  // Each member's steady size: the median of its frames' about each, which a voice's partial
  // passing over it leaves alone.
  const int64_t reach = std::lround(kSteadySeconds * sampleRate_ / block);
  std::vector<Reading> read(channels.size() * static_cast<std::size_t>(last + kAdvanceBlocks) *
                            count);
  const auto readAt = [&](std::size_t c, int64_t j, std::size_t m) -> Reading& {
    return read[(c * static_cast<std::size_t>(last + kAdvanceBlocks) +
                 static_cast<std::size_t>(j)) *
                    count +
                m];
  };
  // The frames' sizes, as read, for the medians.
  std::vector<double> magnitudes(read.size());
  tasks(channels.size(), [&](std::size_t c) {
    for (int64_t j = 0; j < last + kAdvanceBlocks; ++j) {
      for (std::size_t m = 0; m < count; ++m) {
        Reading& reading = readAt(c, j, m);
        reading = frameAt(c, j, m);
        magnitudes[static_cast<std::size_t>(&reading - read.data())] = std::abs(reading.hum);
      }
    }
  });
  const auto steadyAt = [&](std::size_t c, int64_t j, std::size_t m, std::vector<double>& sizes) {
    sizes.clear();
    for (int64_t i = std::max<int64_t>(0, j - reach);
         i <= std::min<int64_t>(last + kAdvanceBlocks - 1, j + reach); i += kStepBlocks) {
      sizes.push_back(magnitudes[static_cast<std::size_t>(&readAt(c, i, m) - read.data())]);
    }
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2),
                     sizes.end());
    return sizes[sizes.size() / 2];
  };
  std::vector<double> error(static_cast<std::size_t>(last), 0.0);
  std::vector<double> certainty(static_cast<std::size_t>(last), 0.0);
  const double seconds = static_cast<double>(kAdvanceBlocks * block) / sampleRate_;
  const double centreBlocks = 0.5 * (kFrameBlocks + kAdvanceBlocks);
  // The steps are read in kReadingParts parts at once.
  const int64_t steps = (last + kStepBlocks - 1) / kStepBlocks;
  tasks(static_cast<std::size_t>(kReadingParts), [&](std::size_t part) {
    std::vector<std::pair<double, double>> readings;
    std::vector<double> sizes;
    const auto p = static_cast<int64_t>(part);
    for (int64_t j = steps * p / kReadingParts * kStepBlocks;
         j < std::min(last, steps * (p + 1) / kReadingParts * kStepBlocks); j += kStepBlocks) {
      readings.clear();
      const double centre = (static_cast<double>(j) + centreBlocks) * block;
      for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t m = 0; m < count; ++m) {
          const Reading& before = readAt(c, j, m);
          const Reading& after = readAt(c, j + kAdvanceBlocks, m);
          const double size = steadyAt(c, j, m, sizes);
          const double noise = FloorAt(static_cast<int>(c), used[m], centre, false) *
                               std::max(before.noise, after.noise);
          if (noise <= 0.0 || size <= 0.0 || !Standing(static_cast<int>(c), used[m], centre))
            continue;
          const double snr = size * size / noise;
          // A frame whose size strays from the steady one holds something besides the hum.
          const double stray = std::max(std::fabs(std::abs(before.hum) / size - 1.0),
                                        std::fabs(std::abs(after.hum) / size - 1.0));
          if (snr < kLeastExcess || stray > kStrayShare) continue;
          const double hz =
              std::arg(after.hum * std::conj(before.hum)) / (2.0 * kPi * used[m] * seconds);
          if (std::fabs(hz) > kOutlierHz) continue;
          readings.emplace_back(hz, std::min(snr, kMostExcess) * used[m] * used[m]);
        }
      }
      if (readings.empty()) continue;
      const double median = WeightedMedian(readings);
      double sum = 0.0;
      double total = 0.0;
      for (const auto& [value, weight] : readings) {
        const double apart = (value - median) / kAgreeHz;
        const double w = weight / (1.0 + apart * apart);
        sum += value * w;
        total += w;
      }
      error[static_cast<std::size_t>(j)] = sum / total;
      certainty[static_cast<std::size_t>(j)] = total;
    }
  });
  // Each track frame takes the corrections about it, weighted triangularly and by certainty.
  const double smoothing = kPhaseSmoothingSeconds * sampleRate_ / block;
  for (std::size_t i = 0; i < fundamentals_.size(); ++i) {
    const double at = static_cast<double>(i) * hop_ / block - centreBlocks;
    const auto first = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(at - smoothing)));
    const auto to = std::min<int64_t>(last - 1, static_cast<int64_t>(std::floor(at + smoothing)));
    double sum = 0.0;
    double total = 0.0;
    for (int64_t j = first; j <= to; ++j) {
      const double w = certainty[static_cast<std::size_t>(j)] *
                       (1.0 - std::fabs(static_cast<double>(j) - at) / (smoothing + 1.0));
      sum += error[static_cast<std::size_t>(j)] * w;
      total += w;
    }
    if (total > 0.0) fundamentals_[i] += sum / total;
  }
}

std::size_t CMainsTrack::UsedBins() const {
  const double highest = harmonics_ * (mains_ + kToleranceHz) + kFloorSpanHz;
  return std::min(static_cast<std::size_t>(frameLength_ / 2 + 1),
                  static_cast<std::size_t>(highest / binHz_) + 4);
}

double CMainsTrack::FloorPower(const std::vector<float>& logPower, double hz) const {
  const double centre = hz / binHz_;
  const double span = kFloorSpanHz / binHz_;
  const auto first = static_cast<std::size_t>(std::max(1.0, std::ceil(centre - span)));
  const auto last = std::min(logPower.size() - 1, static_cast<std::size_t>(centre + span));
  double around[64];
  std::size_t count = 0;
  for (std::size_t b = first; b <= last && count < 64; ++b) {
    if (std::fabs(static_cast<double>(b) - centre) >= kLineHalfBins) around[count++] = logPower[b];
  }
  if (count == 0) return 0.0;
  const std::size_t quarter = count / 4;
  std::nth_element(around, around + quarter, around + count);
  return std::exp(around[quarter]);
}

void CMainsTrack::Glance(std::vector<float>& logPower, std::size_t used, uint8_t* seen) const {
  const auto end = logPower.begin() + static_cast<std::ptrdiff_t>(used);
  const float loudest = *std::max_element(logPower.begin(), end);
  for (auto level = logPower.begin(); level != end; ++level) {
    *level = std::max(*level, loudest - kDeepestBelow);
  }
  for (int k = 1; k <= harmonics_; ++k) {
    const Reach reach = ReachOf(logPower, k);
    if (reach.peak - reach.floor > kClearExcess + ChanceExcess(reach.bins)) {
      seen[static_cast<std::size_t>(k - 1)] = 1;
    }
  }
}

CMainsTrack::Reach CMainsTrack::ReachOf(const std::vector<float>& logPower, int k) const {
  const auto first =
      static_cast<std::size_t>(std::max(1.0, std::floor(k * (mains_ - kToleranceHz) / binHz_)));
  const auto last =
      std::min(logPower.size() - 2,
               static_cast<std::size_t>(std::ceil(k * (mains_ + kToleranceHz) / binHz_)));
  float peak = -1e30f;
  for (std::size_t b = first; b <= last; ++b) peak = std::max(peak, logPower[b]);
  return Reach{peak, std::log(FloorPower(logPower, k * mains_) + 1e-30), last - first + 1};
}

CMainsTrack::Frame CMainsTrack::FitComb(const std::vector<std::vector<float>>& logPower) const {
  // Each member scores how close a candidate puts it to its own peak within the tolerance,
  // weighed by how clearly that peak stands above its floor (at most kLargestExcess): a member
  // counts alike however loud, and one pulled aside by a note beside it is outvoted.
  struct Member {
    const std::vector<float>* logPower;
    int k;
    double peak;
    double weight;
  };
  std::vector<Member> members;
  for (const auto& channel : logPower) {
    for (int k = 1; k <= std::min(harmonics_, kFitHarmonics); ++k) {
      const Reach reach = ReachOf(channel, k);
      // Weighed by how persistently the harmonic stands out through the file: a voice's or a
      // note's partial that happens to sit on it for a while counts little.
      const double weight =
          std::clamp(reach.peak - reach.floor - kClearExcess - ChanceExcess(reach.bins), 0.0,
                     kLargestExcess) *
          persistence_[static_cast<std::size_t>(k - 1)];
      if (weight > 0.0) members.push_back({&channel, k, reach.peak, weight});
    }
  }
  const int steps = static_cast<int>(std::lround(kToleranceHz / kCandidateStepHz));
  std::vector<double> scores;
  scores.reserve(static_cast<std::size_t>(2 * steps + 1));
  for (int s = -steps; s <= steps; ++s) {
    const double f = mains_ + s * kCandidateStepHz;
    double score = 0.0;
    for (const Member& member : members) {
      const double below = LogPowerAt(*member.logPower, member.k * f / binHz_) - member.peak;
      score += member.weight * std::max(below, -kLargestExcess);
    }
    scores.push_back(score);
  }
  const auto best =
      static_cast<std::size_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
  double offset = 0.0;
  if (best > 0 && best + 1 < scores.size()) {
    const double below = scores[best - 1];
    const double above = scores[best + 1];
    const double curve = below - 2.0 * scores[best] + above;
    if (curve < 0.0) offset = std::clamp(0.5 * (below - above) / curve, -0.5, 0.5);
  }
  Frame frame;
  frame.fundamental = mains_ + (static_cast<double>(best) - steps + offset) * kCandidateStepHz;
  // A comb whose best fit lies at the tolerance's edge is something beyond it, as a note.
  if (best == 0 || best + 1 == scores.size()) return Frame{mains_, 0.0};
  std::vector<double> sorted = scores;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  frame.clarity = scores[best] - sorted[sorted.size() / 2];
  return frame;
}

void CMainsTrack::KeepFloors(const std::vector<std::vector<float>>& logPower,
                             const std::vector<double>& meanTrust, double fundamental,
                             std::size_t frame) {
  // A white noise of variance v gives |X|^2 a mean of v times the window's power; the lower
  // quartile of such bins is ln 4/3 of their mean. The weighted signal's floor is kept at the
  // signal's own scale, divided by the square of the frame's mean weight.
  const double toVariance = 1.0 / (std::log(4.0 / 3.0) * windowPower_);
  for (int k = 1; k <= harmonics_; ++k) {
    bool clear = false;
    for (std::size_t c = 0; c < logPower.size(); ++c) {
      const double floor = FloorPower(logPower[c], k * fundamental);
      floors_[(frame * logPower.size() + c) * static_cast<std::size_t>(harmonics_) +
              static_cast<std::size_t>(k - 1)] =
          static_cast<float>(floor * toVariance / (meanTrust[c] * meanTrust[c]));
      const double excess =
          LogPowerAt(logPower[c], k * fundamental / binHz_) - std::log(floor + 1e-30);
      clear = clear || excess > kMemberExcess;
      standing_[(frame * logPower.size() + c) * static_cast<std::size_t>(harmonics_) +
                static_cast<std::size_t>(k - 1)] = excess > kMemberExcess ? 1 : 0;
    }
    if (clear) ++clearCounts_[static_cast<std::size_t>(k - 1)];
  }
}

void CMainsTrack::Smooth(const std::vector<Frame>& readings) {
  const int span = std::max(1, static_cast<int>(kSmoothingSeconds * sampleRate_ / hop_));
  const auto count = static_cast<int>(readings.size());
  fundamentals_.assign(readings.size(), mains_);
  std::vector<std::pair<double, double>> around;
  for (int j = 0; j < count; ++j) {
    around.clear();
    for (int i = std::max(0, j - span); i <= std::min(count - 1, j + span); ++i) {
      const double clarity = std::max(readings[static_cast<std::size_t>(i)].clarity, 0.0);
      const double weight = clarity * clarity * (1.0 + span - std::abs(i - j));
      if (weight > 0.0)
        around.emplace_back(readings[static_cast<std::size_t>(i)].fundamental, weight);
    }
    if (around.empty()) continue;
    const double median = WeightedMedian(around);
    double sum = 0.0;
    double weights = 0.0;
    for (const auto& [value, weight] : around) {
      if (std::fabs(value - median) > kOutlierHz) continue;
      sum += value * weight;
      weights += weight;
    }
    fundamentals_[static_cast<std::size_t>(j)] = weights > 0.0 ? sum / weights : median;
  }
}

double CMainsTrack::FundamentalAt(double sample) const {
  if (fundamentals_.empty()) return mains_;
  const double position = std::clamp(sample / hop_, 0.0, fundamentals_.size() - 1.0);
  const auto j = static_cast<std::size_t>(position);
  if (j + 1 >= fundamentals_.size()) return fundamentals_.back();
  const double t = position - static_cast<double>(j);
  return fundamentals_[j] * (1.0 - t) + fundamentals_[j + 1] * t;
}

bool CMainsTrack::Standing(int channel, int k, double sample) const {
  const auto spectra = static_cast<std::size_t>(2 * channels_);
  const auto frames = standing_.size() / (spectra * static_cast<std::size_t>(harmonics_));
  const auto j = static_cast<std::size_t>(
      std::clamp<int64_t>(std::lround(sample / hop_), 0, static_cast<int64_t>(frames) - 1));
  for (const int spectrum : {channel, channels_ + channel}) {
    if (standing_[(j * spectra + static_cast<std::size_t>(spectrum)) *
                      static_cast<std::size_t>(harmonics_) +
                  static_cast<std::size_t>(k - 1)] != 0) {
      return true;
    }
  }
  return false;
}

double CMainsTrack::FloorAt(int channel, int k, double sample, bool flat) const {
  const auto spectra = static_cast<std::size_t>(2 * channels_);
  const auto frames =
      floors_.size() / (spectra * static_cast<std::size_t>(std::max(harmonics_, 1)));
  const auto spectrum = static_cast<std::size_t>(flat ? channels_ + channel : channel);
  if (frames == 0 || k < 1 || k > harmonics_) return 0.0;
  // The loudest floor among the frames about the position: a harmonic must stand above the
  // worst of them to count.
  const auto centre = static_cast<int64_t>(std::lround(sample / hop_));
  double loudest = 0.0;
  for (int64_t j = std::max<int64_t>(0, centre - 1);
       j <= std::min<int64_t>(static_cast<int64_t>(frames) - 1, centre + 1); ++j) {
    loudest = std::max<double>(loudest, floors_[(static_cast<std::size_t>(j) * spectra + spectrum) *
                                                    static_cast<std::size_t>(harmonics_) +
                                                static_cast<std::size_t>(k - 1)]);
  }
  return loudest;
}
