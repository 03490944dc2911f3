/*
 * Measures lines in a power spectrum in two ways. One fits a curve through three dB values for a
 * peak's place and height; the other takes moments of linear power over a wider reach for a line's
 * total power, centroid and wander. The floor is a median found by partial sorting in a caller's
 * scratch vector, so repeated calls can reuse its storage. The functions share no state, and
 * bounds are mostly the caller's duty.
 */
#include "host/analysis/SpectrumPeaks.h"

#include <algorithm>
#include <cmath>

#include "effects/Pi.h"

namespace cli {

namespace {

// A line's bins are read this far each side at least, past the Hann window's main lobe, and
// further while they stand this far above the floor, up to the most.
constexpr int kLeastReachBins = 4;
constexpr double kTailDb = 6.0;
constexpr int kMostReachBins = 32;

// The Hann window's transform, bins from its centre, 1 at the centre.
double HannLobe(double x) {
  const double ax = std::fabs(x);
  // The closed form is 0 / 0 at the centre and one bin either side, so the limits are returned
  // there.
  if (ax < 1e-9) return 1.0;
  if (std::fabs(ax - 1.0) < 1e-9) return 0.5;
  return std::sin(kPi * x) / (kPi * x) / (1.0 - x * x);
}

// Centroid and second moment of powers p over bins [from, to].
template <typename Power>
void Moments(long from, long to, const Power& p, double& sum, double& centroid, double& spread) {
  sum = 0.0;
  double first = 0.0;
  for (long i = from; i <= to; ++i) {
    sum += p(i);
    first += p(i) * static_cast<double>(i);
  }
  // Without power there is no centroid: the middle of the range stands in, and the spread is 0.
  centroid = sum > 0.0 ? first / sum : 0.5 * static_cast<double>(from + to);
  double second = 0.0;
  for (long i = from; i <= to; ++i) {
    const double d = static_cast<double>(i) - centroid;
    second += p(i) * d * d;
  }
  spread = sum > 0.0 ? second / sum : 0.0;
}

}  // namespace

// The clamp makes zero power read -300 dB instead of minus infinity, so differences of levels stay
// finite.
double Db(double power) { return 10.0 * std::log10(std::max(power, 1e-30)); }

double MedianDb(std::vector<float>& values) {
  // For an even count this is the upper of the two middle values: index 2 of 4.
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return Db(*middle);
}

double FloorDbAt(const std::vector<float>& bins, std::size_t k, std::size_t halfBins,
                 std::vector<float>& window) {
  const std::size_t half = std::max<std::size_t>(halfBins, 2);
  // Near either end the window is cut short, not shifted: bin 0 with a half of 2 reads bins 0 to
  // 2.
  const std::size_t from = k > half ? k - half : 0;
  const std::size_t to = std::min(bins.size(), k + half + 1);
  window.assign(bins.begin() + static_cast<std::ptrdiff_t>(from),
                bins.begin() + static_cast<std::ptrdiff_t>(to));
  return MedianDb(window);
}

std::size_t Highest(const std::vector<float>& bins, std::size_t from, std::size_t to) {
  // Of equal bins the first wins. The range must not be empty.
  return static_cast<std::size_t>(std::max_element(bins.begin() + static_cast<std::ptrdiff_t>(from),
                                                   bins.begin() + static_cast<std::ptrdiff_t>(to)) -
                                  bins.begin());
}

Peak Interpolate(const std::vector<float>& bins, std::size_t k) {
  if (k == 0 || k + 1 >= bins.size()) return {static_cast<double>(k), Db(bins[k])};
  const double a = Db(bins[k - 1]), b = Db(bins[k]), c = Db(bins[k + 1]);
  const double denominator = a - 2.0 * b + c;
  // Neighbours of -6 and -3 dB around 0 dB give an offset of 1/6 bin and a level of 0.125 dB.
  // Three points that do not curve downwards have no summit, so the bin itself is kept.
  const double offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
  return {static_cast<double>(k) + offset, b - 0.25 * (a - c) * offset};
}

Spread SpreadAround(const std::vector<float>& bins, double center, double floorPower) {
  Spread spread;
  const long last = static_cast<long>(bins.size()) - 1;
  const long middle = std::clamp(std::lround(center), 0L, last);
  const auto stands = [&](long i) {
    return i >= 0 && i <= last && Db(bins[static_cast<std::size_t>(i)]) > Db(floorPower) + kTailDb;
  };
  long low = middle - kLeastReachBins, high = middle + kLeastReachBins;
  while (middle - low < kMostReachBins && stands(low)) --low;
  while (high - middle < kMostReachBins && stands(high)) ++high;
  low = std::max(low, 0L);
  high = std::min(high, last);
  // Bins under the floor count as zero, so noise cannot subtract power from the line.
  const auto above = [&](long i) {
    return std::max(0.0, static_cast<double>(bins[static_cast<std::size_t>(i)]) - floorPower);
  };
  double sum = 0.0, centroid = 0.0, moment = 0.0;
  Moments(low, high, above, sum, centroid, moment);
  // A steady sine at the centroid, read over the same bins: its spread is the window's own.
  const auto lobe = [&](long i) {
    const double w = HannLobe(static_cast<double>(i) - centroid);
    return w * w;
  };
  double lobeSum = 0.0, lobeCentroid = 0.0, lobeMoment = 0.0;
  Moments(low, high, lobe, lobeSum, lobeCentroid, lobeMoment);
  // A steady sine centred on a bin reads 1, 1/4 and 1/4 of A squared; dividing their sum by the
  // lobe's 1.5 restores A squared.
  spread.power = sum / std::max(lobeSum, 1e-9);
  spread.centerBin = centroid;
  // Variances add, so the window's is subtracted: 1.33 less 0.33 leaves 1 bin rms. Noise can make
  // the difference negative, hence the clamp before the root.
  spread.wanderBins = std::sqrt(std::max(0.0, moment - lobeMoment));
  return spread;
}

}  // namespace cli
