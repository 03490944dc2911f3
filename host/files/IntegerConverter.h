// Float samples to N-bit integers for libsndfile's int interface, done here rather than by
// libsndfile, whose conversion with clipping on rounds toward minus infinity: rounded to the
// nearest integer (ties to even), clipped to the integer range and counted, optionally with
// TPDF dither first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cli {

class CIntegerConverter {
 public:
  // bits: 8 to 32. With dither, triangular noise of one step peak is added before rounding,
  // from a generator that starts from the same seed for every converter, so runs repeat.
  CIntegerConverter(int bits, bool dither);

  // Converts count samples, full scale being -1 to 1, into integers left-justified in 32 bits
  // (an 8-bit sample in the top byte), as sf_write_int takes them. A NaN becomes 0.
  void Convert(const float* in, int32_t* out, std::size_t count);

  // Samples so far that lay beyond the range and were clipped to its end.
  int64_t Clipped() const { return clipped_; }

 private:
  double Dither();

  double scale_;    // full scale in steps: 2^(bits - 1)
  double highest_;  // the largest step, 2^(bits - 1) - 1
  int shift_;       // 32 - bits
  bool dither_;
  uint64_t state_;  // of the dither's generator
  int64_t clipped_ = 0;
};

}  // namespace cli
