// The band-reject filter's coefficients as SetFormat computes them, and the response they
// give, worked out from the transfer function.
#pragma once

#include <complex>
#include <cstdint>

#include "effects/BandRejectEffect.h"
#include "tests/effects/Signals.h"

// The coefficients a fresh filter computes for these settings.
inline BandRejectCoefficients CoefficientsFor(uint32_t sampleRate, int32_t center, int32_t width) {
  CEffectBWBandReject filter;
  filter.cutOffFreq = center;
  filter.bandWidth = width;
  const StreamFormat format = Format(1, sampleRate);
  filter.SetFormat(&format);
  return filter.coefficients();
}

// |H(e^jw)| at frequency Hz, H(z) = (a0 + a1 z^-1 + a2 z^-2) / (1 + b1 z^-1 + b2 z^-2).
inline double MagnitudeAt(const BandRejectCoefficients& k, double frequency, double sampleRate) {
  const std::complex<double> z1 =
      std::polar(1.0, -2.0 * 3.141592653589793 * frequency / sampleRate);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((k.a0 + k.a1 * z1 + k.a2 * z2) / (1.0 + k.b1 * z1 + k.b2 * z2));
}
