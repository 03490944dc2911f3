#include "host/files/IntegerConverter.h"

#include <cmath>

namespace cli {

namespace {
constexpr uint64_t kDitherSeed = 0x853C49E6748FEA9Bull;
}

CIntegerConverter::CIntegerConverter(int bits, bool dither)
    : scale_(std::ldexp(1.0, bits - 1)),
      highest_(std::ldexp(1.0, bits - 1) - 1.0),
      shift_(32 - bits),
      dither_(dither),
      state_(kDitherSeed) {}

// splitmix64: small, fast and good enough for noise; two uniform values make a triangle.
double CIntegerConverter::Dither() {
  const auto next = [this] {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
  };
  return next() - next();
}

void CIntegerConverter::Convert(const float* in, int32_t* out, std::size_t count) {
  const double lowest = -scale_;
  for (std::size_t i = 0; i < count; ++i) {
    double step = static_cast<double>(in[i]) * scale_;
    if (dither_) step += Dither();
    // lrint rounds in the default mode, to nearest with ties to even.
    long value;
    if (step >= highest_ + 0.5) {
      value = static_cast<long>(highest_);
      ++clipped_;
    } else if (step < lowest - 0.5) {
      value = static_cast<long>(lowest);
      ++clipped_;
    } else if (std::isnan(step)) {
      value = 0;
    } else {
      value = std::lrint(step);
    }
    out[i] = static_cast<int32_t>(static_cast<uint32_t>(value) << shift_);
  }
}

}  // namespace cli
