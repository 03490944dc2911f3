// How much each moment of a recording is trusted when the hum is measured: the inverse of the
// recording's own power about it, so that the pauses between words and notes, where the hum
// stands bare, count for more than a loud vowel that buries it. A block's power is the loudest
// of it and its two neighbours, and the weights run straight from one block's centre to the
// next, so that they change slowly beside the hum's harmonics.
#pragma once

#include <cstdint>
#include <vector>

class CSampleWeights {
 public:
  CSampleWeights(const std::vector<const float*>& channels, int64_t frames, int sampleRate);

  // The weights of channel's samples first to first + count.
  void Fill(int channel, int64_t first, int64_t count, float* weights) const;

 private:
  int64_t block_;
  std::vector<std::vector<float>> weights_;  // per channel, per block
};
