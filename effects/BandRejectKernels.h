// The band-reject filter's inner loops. Every kernel computes, per channel and sample,
//   y = (((x0·a0 + x1·a1) + x2·a2) − y1·b1) − y2·b2
// in double, in this order, without fused multiply-add, and stores y rounded to float. The
// vector kernels run several channels side by side, one channel per lane, with the same
// operations in the same order, so their outputs are bit-identical to the straightforward
// loop's. No kernel allocates; all run on the caller's (audio) thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

struct BandRejectCoefficients {
  double a0, a1, a2, b1, b2;
};

// One kernel call: `channelCount` channels of `sampleCount` samples each, filtered in place.
// Channel c keeps x1 (y1) in element 4c of the history arrays and x2 (y2) in element 4c + 1.
struct BandRejectRun {
  float* const* channels;
  std::size_t channelCount;
  uint32_t sampleCount;
  BandRejectCoefficients k;
  double* inputHistory;
  double* outputHistory;
  // When set, each filtered float is then multiplied by `gain` in double and rounded to float
  // again: the gain effect's pass, done in the filter's pass.
  bool scaled;
  double gain;
};

using BandRejectKernel = void (*)(const BandRejectRun& run);

// The kernels for groups of channels that a processor can run; null where a set has none of
// that width.
struct BandRejectKernelSet {
  const char* name;
  BandRejectKernel single;
  BandRejectKernel pair;
  BandRejectKernel quad;
  BandRejectKernel octet;
};

// The straightforward loop, one channel after the other: the reference for the other kernels
// and the path of channels whose arrays overlap.
void FilterChannelsReference(const BandRejectRun& run);
// The same loop without settling the history (below), kept to show that settling changes no
// output value.
void FilterChannelsUnsettled(const BandRejectRun& run);

// The kernel sets this build holds (the straightforward loop first), and the best one this
// processor runs, chosen once.
std::size_t BandRejectKernelSetCount();
const BandRejectKernelSet& BandRejectKernelSetAt(std::size_t index);
const BandRejectKernelSet& SelectedBandRejectKernels();

// Runs the channels of `run` through the set's kernels in groups, in channel order: each group
// as many channels as the narrowest kernel that takes all that are left (its spare lanes
// idle), or as the widest; a lone channel takes the set's single kernel, or the straightforward
// loop in a set without one. A group whose sample arrays overlap takes the straightforward
// loop, which filters one channel after the other.
void RunBandRejectKernels(const BandRejectKernelSet& set, const BandRejectRun& run);

// True when two of the channels' first `sampleCount` samples share memory.
bool ChannelsOverlap(float* const* channels, std::size_t channelCount, uint32_t sampleCount);

// --- Shared by the kernels' implementations ---

// Defined by the vector kernels' sources; the AVX set is null in builds that do not hold it.
extern const BandRejectKernelSet kSse2BandRejectKernels;
const BandRejectKernelSet* AvxBandRejectKernels();

// The single-channel kernel of the vector sets: the straightforward loop with the gain applied
// kGainLag samples behind the filter (below).
void FilterLoneChannel(const BandRejectRun& run);

// A kernel that waits on its chain of dependent steps has idle units to spare for the gain,
// but a gain applied to the result it has just computed waits on that chain too, and then
// competes with it for those units at the very cycles the chain needs them (about 4 % on one
// or two channels). Kernels therefore store the filtered floats unscaled and apply the gain
// to the samples stored this many steps earlier, long since computed; at the end of a call
// they scale the samples still left.
constexpr uint32_t kGainLag = 8;

// The gain effect's arithmetic on one sample.
inline float Scaled(float sample, double gain) {
  return static_cast<float>(static_cast<double>(sample) * gain);
}
inline void ScaleSamples(float* samples, uint32_t from, uint32_t to, double gain) {
  for (uint32_t n = from; n < to; ++n) samples[n] = Scaled(samples[n], gain);
}
// How many of a kernel's lanes hold arrays of their own: a padded group repeats its last
// channel in the spare lanes (see RunBandRejectKernels), whose arrays a kernel that scales
// behind the filter must scale only once.
inline std::size_t DistinctChannels(float* const* channels, std::size_t lanes) {
  while (lanes > 1 && channels[lanes - 1] == channels[lanes - 2]) --lanes;
  return lanes;
}

// Kernels settle the history after every this many samples from the start of a call, and
// at its end, all at the same points.
constexpr uint32_t kHistoryFlushInterval = 64;
// Below this the output history is the decaying (or limit-cycling) tail of a silenced signal.
constexpr double kSettledHistoryLimit = 0x1p-900;

// In silence the output history never reaches zero: it decays into a limit cycle of subnormal
// doubles, on which every multiplication is slow. When the input history is zero and both
// outputs are below 2^-900, the output history is set to zero. That changes no output value
// (a zero's sign may change). While the silence lasts, the dropped tail's outputs stay far
// below the smallest float and round to zero. Once a sample arrives, the tail's products are
// subtracted from values the settled filter computes exactly (its own products with the
// zeroed history are zeros): each such value is either zero, and the tail carries on as
// before, still far below any float, or a double far above the tail (the first is x0·a0, at
// least 2^-152 for any nonzero float), whose rounding the tail cannot move.
inline void SettleHistory(double x1, double x2, double& y1, double& y2) {
  if (x1 == 0.0 && x2 == 0.0 && std::fabs(y1) < kSettledHistoryLimit &&
      std::fabs(y2) < kSettledHistoryLimit) {
    y1 = 0.0;
    y2 = 0.0;
  }
}

// One channel of the straightforward loop with its gain (the `scaled` pass), one sample at a
// time, with the same operations in the same order: for a caller that does work of its own
// with each sample (the response measurement takes the peak as it goes). The caller settles
// the history where a kernel call over the same samples would.
struct BandRejectChannel {
  BandRejectCoefficients k;
  double x1, x2, y1, y2;
  // When set, samples pass through the filter unchanged, to the gain. Callers pass it again as
  // kBypassed, which keeps the branch out of their loops.
  bool bypassed;
  double gain;

  template <bool kBypassed>
  float Process(float sample) {
    float out = sample;
    if (!kBypassed) {
      const double x0 = sample;
      const double y = (((x0 * k.a0 + x1 * k.a1) + x2 * k.a2) - y1 * k.b1) - y2 * k.b2;
      x2 = x1;
      x1 = x0;
      y2 = y1;
      y1 = y;
      out = static_cast<float>(y);
    }
    return Scaled(out, gain);
  }
  void Settle() { SettleHistory(x1, x2, y1, y2); }
};
