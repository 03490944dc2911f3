/*
 * Estimates a slowly changing complex value per block by averaging again and again with new
 * weights. A pass averages the blocks under the present weights, takes each block's squared
 * distance from that average, smooths it and divides inside by it, so blocks that stray count for
 * less in the next pass. FollowSteadily does this with flat means. FollowAlongSlope runs it one
 * pass short, derives one more set of weights and hands them to SlopedAverage, which fits lines
 * instead.
 */
#include "effects/hum/SteadyFollowing.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "effects/hum/RunningBoxes.h"

namespace hum {

// inside is read again after weight has been overwritten, so the two must be different vectors.
// With passes at 0 the loop is skipped: the result is all zeros, weight equals inside and held is
// left as it came.
std::vector<std::complex<double>> FollowSteadily(const std::vector<std::complex<double>>& near,
                                                 const std::vector<double>& inside,
                                                 int64_t steadyHalf, int64_t residueHalf,
                                                 std::vector<double>& weight,
                                                 std::vector<double>& held, int boxes, int passes) {
  const std::size_t count = near.size();
  std::vector<std::complex<double>> scratch(count);
  weight = inside;
  std::vector<double> realScratch(count);
  std::vector<double> residue(count);
  std::vector<std::complex<double>> average(count);
  std::vector<double> total(count);
  for (int pass = 0; pass < passes; ++pass) {
    // The weighted baseband and the weights, straight into the boxes' first input.
    for (std::size_t d = 0; d < count; ++d) {
      scratch[d] = near[d] * weight[d];
      realScratch[d] = weight[d];
    }
    const bool last = pass + 1 == passes;
    double mean = 0.0;
    BoxesOf(scratch, average, realScratch, total, steadyHalf, boxes,
            [&](std::size_t d, const std::complex<double>& sum, double totalHere) {
              average[d] = totalHere > 0.0 ? sum / totalHere : std::complex<double>{};
              total[d] = totalHere;
              if (last) return;
              residue[d] = std::norm(near[d] - average[d]);
              mean += residue[d];
            });
    // Leaving before the weights are renewed keeps weight, held and the returned average from the
    // same pass.
    if (last) {
      held = std::move(total);
      break;
    }
    // The floor follows the signal's scale: a mean residue of 2.0 gives 2e-9, so no weight passes
    // 5e8 times its inside. The smallest normal double keeps the divisor above zero when every
    // residue is zero.
    const double least = 1e-9 * mean / static_cast<double>(std::max<std::size_t>(count, 1)) +
                         std::numeric_limits<double>::min();
    BoxesOf(residue, weight, residueHalf, 2,
            [&](std::size_t d, double value) { weight[d] = inside[d] / (value + least); });
  }
  return average;
}

namespace {

// A line is held to some flatness (kSlopeRidge, a spread of half squared added to the weights')
// where the weights crowd to one side. The sums are worked out in stretches of kSlopeStretch
// blocks, each about its own middle, so that the moments of a long recording keep their
// precision.
constexpr double kSlopeRidge = 0.2;
constexpr std::size_t kSlopeStretch = 4096;

}  // namespace

// average and total are cleared before near and weight are read, so they must not be the same
// vectors. half divides the time scale and must not be 0.
void SlopedAverage(const std::vector<std::complex<double>>& near, const std::vector<double>& weight,
                   int64_t half, int boxes, std::vector<std::complex<double>>& average,
                   std::vector<double>& total) {
  const std::size_t count = near.size();
  average.assign(count, {});
  total.assign(count, 0.0);
  // Each box reaches half blocks to either side, so the cut ends of a slice disturb results at
  // most boxes * half blocks in. With half 10 and 4 boxes, the stretch 4096 to 8192 is summed from
  // 4055 to 8233 and only its own blocks are kept.
  const auto reach = static_cast<std::size_t>(boxes * half + 1);
  const double scale = 1.0 / static_cast<double>(half);
  std::vector<std::complex<double>> sum, moved, scratch;
  std::vector<double> s0, s1, s2, realScratch;
  for (std::size_t from = 0; from < count; from += kSlopeStretch) {
    const std::size_t to = std::min(count, from + kSlopeStretch);
    const std::size_t lo = from > reach ? from - reach : 0;
    const std::size_t hi = std::min(count, to + reach);
    const double middle = 0.5 * static_cast<double>(from + to);
    const std::size_t size = hi - lo;
    sum.resize(size);
    moved.resize(size);
    s0.resize(size);
    s1.resize(size);
    s2.resize(size);
    for (std::size_t j = 0; j < size; ++j) {
      const double t = (static_cast<double>(lo + j) - middle) * scale;
      const double w = weight[lo + j];
      sum[j] = near[lo + j] * w;
      moved[j] = sum[j] * t;
      s0[j] = w;
      s1[j] = w * t;
      s2[j] = w * t * t;
    }
    Boxes(sum, half, boxes, scratch);
    Boxes(moved, half, boxes, scratch);
    Boxes(s0, half, boxes, realScratch);
    Boxes(s1, half, boxes, realScratch);
    Boxes(s2, half, boxes, realScratch);
    for (std::size_t d = from; d < to; ++d) {
      const std::size_t j = d - lo;
      const double t = (static_cast<double>(d) - middle) * scale;
      // The moments about this block.
      const double first = s1[j] - t * s0[j];
      // The ridge keeps det above zero wherever there is weight. A lone block of weight 1 and
      // value v at distance 1 gives first 1, second 1.2 and det 0.2, and the fit returns (1.2v -
      // v) / 0.2 = v.
      const double second = s2[j] - 2.0 * t * s1[j] + t * t * s0[j] + kSlopeRidge * s0[j];
      const std::complex<double> slope = moved[j] - t * sum[j];
      const double det = s0[j] * second - first * first;
      average[d] = det > 0.0 ? (second * sum[j] - first * slope) / det : std::complex<double>{};
      total[d] = s0[j];
    }
  }
}

// With passes at 1 the flat average is all zeros, so the weights come from the baseband's own
// power.
std::vector<std::complex<double>> FollowAlongSlope(const std::vector<std::complex<double>>& near,
                                                   const std::vector<double>& inside,
                                                   int64_t steadyHalf, int64_t residueHalf,
                                                   std::vector<double>& weight,
                                                   std::vector<double>& held, int boxes,
                                                   int passes) {
  const std::size_t count = near.size();
  std::vector<std::complex<double>> average =
      FollowSteadily(near, inside, steadyHalf, residueHalf, weight, held, boxes, passes - 1);
  double mean = 0.0;
  for (std::size_t d = 0; d < count; ++d) {
    // weight serves as working space here: first the squared residue, then its smoothed form, and
    // at last the weights for the line fit.
    weight[d] = std::norm(near[d] - average[d]);
    mean += weight[d];
  }
  std::vector<double> realScratch;
  Triangle(weight, residueHalf, realScratch);
  const double least = 1e-9 * mean / static_cast<double>(std::max<std::size_t>(count, 1)) +
                       std::numeric_limits<double>::min();
  for (std::size_t d = 0; d < count; ++d) weight[d] = inside[d] / (weight[d] + least);
  SlopedAverage(near, weight, steadyHalf, boxes, average, held);
  return average;
}

}  // namespace hum
