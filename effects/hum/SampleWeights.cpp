#include "effects/hum/SampleWeights.h"

#include <algorithm>

namespace {

// Blocks of 1/40 s: short enough to find the pauses between syllables.
constexpr int kBlocksPerSecond = 40;
// Powers below this (-90 dB of full scale) count as this, so that digital silence is not
// trusted without bound.
constexpr double kQuietest = 1e-9;

}  // namespace

CSampleWeights::CSampleWeights(const std::vector<const float*>& channels, int64_t frames,
                               int sampleRate)
    : block_(std::max(1, sampleRate / kBlocksPerSecond)) {
  const int64_t blocks = (frames + block_ - 1) / block_;
  std::vector<double> power(static_cast<std::size_t>(blocks));
  for (const float* x : channels) {
    for (int64_t b = 0; b < blocks; ++b) {
      const int64_t end = std::min(frames, (b + 1) * block_);
      double sum = 0.0;
      for (int64_t n = b * block_; n < end; ++n) sum += static_cast<double>(x[n]) * x[n];
      power[static_cast<std::size_t>(b)] = sum / static_cast<double>(end - b * block_);
    }
    std::vector<float>& weights = weights_.emplace_back(static_cast<std::size_t>(blocks));
    for (int64_t b = 0; b < blocks; ++b) {
      double loudest = kQuietest;
      for (int64_t j = std::max<int64_t>(0, b - 1); j <= std::min(blocks - 1, b + 1); ++j) {
        loudest = std::max(loudest, power[static_cast<std::size_t>(j)]);
      }
      weights[static_cast<std::size_t>(b)] = static_cast<float>(1.0 / loudest);
    }
  }
}

void CSampleWeights::Fill(int channel, int64_t first, int64_t count, float* weights) const {
  const std::vector<float>& blocks = weights_[static_cast<std::size_t>(channel)];
  const auto last = static_cast<int64_t>(blocks.size()) - 1;
  // Straight from one block's centre to the next, flat before the first's and after the last's.
  const int64_t half = block_ / 2;
  for (int64_t i = 0; i < count;) {
    const int64_t n = first + i;
    const int64_t b = std::clamp<int64_t>((n - half) / block_, 0, last);
    const int64_t centre = b * block_ + half;
    const int64_t until = std::min(first + count, n < centre ? centre : centre + block_);
    const float here = blocks[static_cast<std::size_t>(b)];
    const float next = blocks[static_cast<std::size_t>(std::min(b + 1, last))];
    const float step = n < centre || b == last ? 0.0f : (next - here) / static_cast<float>(block_);
    float value = here + step * static_cast<float>(std::max<int64_t>(n - centre, 0));
    for (int64_t m = n; m < until; ++m, ++i) {
      weights[i] = value;
      value += step;
    }
  }
}
