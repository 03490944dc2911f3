// The measurement's sine tones, several samples at a time in vectors of doubles. Included by
// the two sources that instantiate it for the vector widths a build runs (ToneSine.cpp and
// ToneSineAvx.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effects/Pi.h"

namespace tone_sine {

// sin(x) for one vector of angles, accurate to well under a unit in the last place of a
// double (so its rounding to float is the correctly rounded sine's but in rare near-ties).
// Angles are reduced by the nearest multiple of pi/2 in three exact steps (Cody and Waite);
// the polynomials on [-pi/4, pi/4] are the classic minimax ones for sin and cos.
template <typename Doubles>
struct Reduced {
  Doubles k, r;
};

template <typename Doubles>
inline __attribute__((always_inline)) Reduced<Doubles> Reduce(Doubles x) {
  constexpr double kTwoOverPi = 6.36619772367581382433e-01;
  // Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer.
  constexpr double kRound = 0x1.8p52;
  // pi/2 in parts of 33 bits, so that k times a part is exact for the k of these tones.
  constexpr double kPio2a = 1.57079632673412561417e+00, kPio2b = 6.07710050630396597660e-11,
                   kPio2c = 2.02226624871116645580e-21, kPio2d = 8.47842766036889956997e-32;
  const Doubles k = (x * kTwoOverPi + kRound) - kRound;
  return {k, (((x - k * kPio2a) - k * kPio2b) - k * kPio2c) - k * kPio2d};
}

template <typename Doubles>
inline __attribute__((always_inline)) Doubles SineOf(Reduced<Doubles> reduced) {
  constexpr double kRound = 0x1.8p52;
  constexpr double s1 = -1.66666666666666324348e-01, s2 = 8.33333333332248946124e-03,
                   s3 = -1.98412698298579493134e-04, s4 = 2.75573137070700676789e-06,
                   s5 = -2.50507602534068634195e-08, s6 = 1.58969099521155010221e-10;
  constexpr double c1 = 4.16666666666666019037e-02, c2 = -1.38888888888741095749e-03,
                   c3 = 2.48015872894767294178e-05, c4 = -2.75573143513906633035e-07,
                   c5 = 2.08757232129817482790e-09, c6 = -1.13596475577881948265e-11;
  const Doubles k = reduced.k, r = reduced.r;
  const Doubles z = r * r;
  const Doubles sine = r + (z * r) * (s1 + z * (s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)))));
  const Doubles half = 0.5 * z;
  const Doubles w = 1.0 - half;
  const Doubles cosine = w + (((1.0 - w) - half) +
                              (z * z) * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * c6))))));
  // k mod 4 from the distance of k/4 to its nearest integer: 0, 1/4, 1/2 (either sign), -1/4.
  const Doubles quarter = k * 0.25;
  const Doubles turn = quarter - ((quarter + kRound) - kRound);
  const Doubles value = (turn == 0.25 || turn == -0.25) ? cosine : sine;
  return (turn == 0.5 || turn == -0.5 || turn == -0.25) ? -value : value;
}

template <typename Doubles>
inline __attribute__((always_inline)) Doubles Sine(Doubles x) {
  return SineOf(Reduce(x));
}

// samples[i] = the float nearest sin(((i * frequency) * 2pi) / sampleRate), the angle computed
// in double exactly so, for i from 0 while below count.
template <typename Doubles, typename Floats, int kLanes>
void FillTone(float* samples, int32_t count, double frequency, double sampleRate) {
  Doubles index{};
  for (int j = 0; j < kLanes; ++j) index[j] = j;
  // Two vectors a step: each sine is a long chain of dependent operations, and two chains
  // keep the arithmetic units busier than one.
  int32_t n = 0;
  for (; n + 2 * kLanes <= count; n += 2 * kLanes) {
    const Doubles first = ((index * frequency) * kTwoPi) / sampleRate;
    const Doubles second = (((index + kLanes) * frequency) * kTwoPi) / sampleRate;
    index += 2 * kLanes;
    const Floats out0 = __builtin_convertvector(Sine(first), Floats);
    const Floats out1 = __builtin_convertvector(Sine(second), Floats);
    std::memcpy(samples + n, &out0, sizeof out0);
    std::memcpy(samples + n + kLanes, &out1, sizeof out1);
  }
  for (; n < count; n += kLanes) {
    const Doubles x = ((index * frequency) * kTwoPi) / sampleRate;
    index += kLanes;
    const Floats out = __builtin_convertvector(Sine(x), Floats);
    const auto left = static_cast<std::size_t>(count - n);
    std::memcpy(samples + n, &out, sizeof(float) * (left < kLanes ? left : kLanes));
  }
}

}  // namespace tone_sine
