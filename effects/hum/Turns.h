// Unit phasors raised to whole powers: a member's turn e^(-i k phase) from the last member's by a
// few multiplications, not a sine and a cosine each.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace hum {

// a times b, without the library's care for infinities, which none of these hold.
inline std::complex<double> Times(std::complex<double> a, std::complex<double> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// step to the power gap (0 or more), by squaring.
inline std::complex<double> PowerOf(std::complex<double> step, int gap) {
  std::complex<double> power = 1.0;
  for (int rest = gap; rest > 0; rest >>= 1) {
    if (rest & 1) power = Times(power, step);
    if (rest > 1) step = Times(step, step);
  }
  return power;
}

// The unit phasors e^(-i k phase) of a run of phases, for harmonics k asked for in increasing
// order, each from the last by a few multiplications per block: a sine and a cosine per block
// once, not once per member.
class CTurns {
 public:
  void Reset(const std::vector<double>& phase) {
    step_.resize(phase.size());
    for (std::size_t d = 0; d < phase.size(); ++d) step_[d] = std::polar(1.0, -phase[d]);
    power_.assign(phase.size(), 1.0);
    k_ = 0;
  }
  const std::vector<std::complex<double>>& At(int k) {
    if (k < k_) {
      std::fill(power_.begin(), power_.end(), 1.0);
      k_ = 0;
    }
    for (std::size_t d = 0; d < power_.size(); ++d) {
      power_[d] = Times(power_[d], PowerOf(step_[d], k - k_));
    }
    k_ = k;
    return power_;
  }

 private:
  std::vector<std::complex<double>> step_;
  std::vector<std::complex<double>> power_;
  int k_ = 0;
};

}  // namespace hum
