#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "response/ToneSine.h"

namespace {

int32_t Bits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The reference: sin(x) with x reduced to [-pi/4, pi/4] by the nearest multiple m of pi/2,
// kept exact where it matters (pi/2 in three parts, m times the first part as Dekker's exact
// product), and the C reference's sin or cos on the small remainder, where every reference is
// accurate. (Some libraries' own sin loses digits next to multiples of pi.)
double ReferenceSine(double x) {
  const double halfPi[3] = {1.5707963267948966, 6.123233995736766e-17, -1.4973849048591698e-33};
  const double m = std::nearbyint(x / halfPi[0]);
  const double split = 134217729.0 * halfPi[0];  // 2^27 + 1
  const double high = split - (split - halfPi[0]);
  const double low = halfPi[0] - high;
  // m has at most 20 bits: both products are exact, and x - m * high cancels exactly.
  const double r = (((x - m * high) - m * low) - m * halfPi[1]) - m * halfPi[2];
  const auto quadrant = static_cast<long long>(m) & 3;
  const double value = (quadrant & 1) ? std::cos(r) : std::sin(r);
  return (quadrant & 2) ? -value : value;
}

// Over the measurement's whole sweep (101 tones of 4000 samples at 44100 Hz), the vector sine
// gives the reference's float in all but a few samples, and those only one unit in the last
// place away. Near the tones' zero crossings the values are tiny: there an error of the
// angle's reduction would show as many units, so this also checks the reduction.
TEST(ToneSine, MatchesTheLibrarySineButInRareLastBits) {
  constexpr int32_t kSamples = 4000;
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<float> fast(kSamples), reference(kSamples);
  long differing = 0;
  long tones = 0;
  const double ratio = std::pow(10.0, 0.03);
  for (double f = 20.0; f < 21000.0; f = ratio * f, ++tones) {
    FillToneSine(fast.data(), kSamples, f, 44100.0);
    for (int32_t i = 0; i < kSamples; ++i) {
      reference[i] =
          static_cast<float>(ReferenceSine(((static_cast<double>(i) * f) * kTwoPi) / 44100.0));
    }
    for (int32_t i = 0; i < kSamples; ++i) {
      if (Bits(fast[i]) == Bits(reference[i])) continue;
      ++differing;
      // Same sign, and neighbours in the ordered floats.
      ASSERT_EQ(std::signbit(fast[i]), std::signbit(reference[i])) << f << " Hz, sample " << i;
      ASSERT_EQ(std::abs(Bits(fast[i]) - Bits(reference[i])), 1)
          << f << " Hz, sample " << i << ": " << fast[i] << " against " << reference[i];
    }
  }
  EXPECT_EQ(tones, 101);
  EXPECT_LE(differing, 20) << "of " << tones * kSamples << " samples";
}

// Counts that leave part of a vector, and the first sample (angle 0, sine 0).
TEST(ToneSine, AnyCountGivesThePrefixOfALongerTone) {
  std::vector<float> whole(64);
  FillToneSine(whole.data(), 64, 997.0, 48000.0);
  EXPECT_EQ(Bits(whole[0]), 0);
  for (int32_t count : {0, 1, 2, 3, 5, 7, 9, 63}) {
    std::vector<float> part(static_cast<std::size_t>(count) + 1, 7.0f);
    FillToneSine(part.data(), count, 997.0, 48000.0);
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(Bits(part[i]), Bits(whole[i])) << count;
    EXPECT_EQ(part[static_cast<std::size_t>(count)], 7.0f) << count;
  }
}

}  // namespace
