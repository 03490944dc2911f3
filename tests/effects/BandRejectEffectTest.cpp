#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "effects/BandRejectEffect.h"
#include "effects/FractionalBandReject.h"
#include "effects/VolumeEffect.h"
#include "tests/effects/FilterResponse.h"
#include "tests/effects/Signals.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Filters the channels with a fresh filter set up for the given values.
void Filter(std::vector<std::vector<float>>& channels, uint32_t sampleRate, int32_t center = 1000,
            int32_t width = 400) {
  CEffectBWBandReject filter;
  filter.cutOffFreq = center;
  filter.bandWidth = width;
  const StreamFormat format = Format(static_cast<uint16_t>(channels.size()), sampleRate);
  filter.SetFormat(&format);
  BufferOver buffer(channels);
  EXPECT_EQ(filter.Process(buffer.record), 1);
}

TEST(BandRejectEffect, CoefficientsAndImpulseResponseAt44100) {
  CEffectBWBandReject filter;
  const StreamFormat format = Format(1, 44100);
  filter.SetFormat(&format);
  const auto& k = filter.coefficients();
  // The defaults, 1000 Hz and 400 Hz wide, as angles per sample.
  const double center = 2.0 * kPi * 1000.0 / 44100.0;
  const double width = 2.0 * kPi * 400.0 / 44100.0;
  // A second-order notch has its zeros on the unit circle at the center,
  //   H(z) = g (1 - 2 cos(center) z^-1 + z^-2) / (1 + b1 z^-1 + b2 z^-2),
  // and a gain of 1 at DC and at half the rate, so b1 = -2 g cos(center) and g = (1 + b2) / 2;
  // its -3 dB edges lie `width` apart where b2 = (1 - tan(width / 2)) / (1 + tan(width / 2)).
  const double b2 = (1.0 - std::tan(width / 2.0)) / (1.0 + std::tan(width / 2.0));
  const double g = (1.0 + b2) / 2.0;
  EXPECT_NEAR(k.a0, g, 1e-15);
  EXPECT_EQ(k.a2, k.a0);
  EXPECT_NEAR(k.a1, -2.0 * g * std::cos(center), 1e-15);
  EXPECT_EQ(k.b1, k.a1);
  EXPECT_NEAR(k.b2, b2, 1e-15);
  // The edges found on the response itself: where the gain falls to 1/sqrt(2) below and above
  // the center (the gain falls toward the center on both sides).
  auto edge = [&](double outside, double inside) {
    for (int i = 0; i < 60; ++i) {
      const double middle = (outside + inside) / 2.0;
      (MagnitudeAt(k, middle, 44100.0) > std::sqrt(0.5) ? outside : inside) = middle;
    }
    return outside;
  };
  EXPECT_NEAR(edge(22050.0, 1000.0) - edge(0.0, 1000.0), 400.0, 1e-6);

  std::vector<std::vector<float>> impulse{std::vector<float>(8, 0.0f)};
  impulse[0][0] = 1.0f;
  BufferOver buffer(impulse);
  filter.Process(buffer.record);
  // H(z)'s impulse response: h[n] = (its numerator's n-th term) - b1 h[n-1] - b2 h[n-2].
  const double b1 = -2.0 * g * std::cos(center);
  const double numerator[] = {g, b1, g, 0.0};
  double h1 = 0.0, h2 = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double h = numerator[i] - b1 * h1 - b2 * h2;
    EXPECT_NEAR(impulse[0][i], h, 1e-7) << i;
    h2 = h1;
    h1 = h;
  }
}

TEST(BandRejectEffect, RemovesTheCenterFrequencyAndPassesDc) {
  std::vector<std::vector<float>> tone{Sine(44100, 1000.0, 44100.0)};
  Filter(tone, 44100);
  for (std::size_t i = 22050; i < tone[0].size(); ++i) {
    ASSERT_LT(std::fabs(tone[0][i]), 1e-7f) << i;
  }

  std::vector<std::vector<float>> dc{std::vector<float>(44100, 0.75f)};
  Filter(dc, 44100);
  EXPECT_NEAR(dc[0].back(), 0.75f, 1e-6f);
}

// A requested bandwidth and the value expected in the field after SetFormat.
struct LimitCase {
  uint32_t sampleRate;
  int32_t width;
  int32_t kept;
};

TEST(BandRejectEffect, BandwidthIsLimitedBySampleRate) {
  // 22050 and 11025 Hz give limits of 9187.5 and 4593.75: truncated, not rounded.
  const LimitCase cases[] = {{44100, 18375, 18375}, {44100, 18376, 18375}, {44100, 30000, 18375},
                             {48000, 20000, 20000}, {48000, 20001, 20000}, {8000, 3333, 3333},
                             {8000, 4000, 3333},    {22050, 9188, 9187},   {11025, 5000, 4593}};
  // The expected limit is the sample rate divided by 2.4: 44100 / 2.4 = 18375, so 18375 stays and
  // 18376 is cut. SetFormat writes the limited value back to the field, so no samples are needed.
  for (const auto& c : cases) {
    CEffectBWBandReject filter;
    filter.bandWidth = c.width;
    const StreamFormat format = Format(1, c.sampleRate);
    filter.SetFormat(&format);
    EXPECT_EQ(filter.bandWidth, c.kept) << c.sampleRate << " Hz, " << c.width;
  }
}

struct BypassCase {
  uint32_t sampleRate;
  int32_t center;
  bool bypassed;
};

TEST(BandRejectEffect, CenterAboveTheLimitBypassesTheFilter) {
  // At 22000 and 44000 Hz the limit is a whole number, which is still filtered: "above" it.
  const BypassCase cases[] = {{44100, 20045, false}, {44100, 20046, true},  {48000, 21818, false},
                              {48000, 21819, true},  {22000, 10000, false}, {22000, 10001, true},
                              {44000, 20000, false}, {44000, 20001, true}};
  const auto input = Noise(2048, 3);
  for (const auto& c : cases) {
    std::vector<std::vector<float>> channels{input};
    Filter(channels, c.sampleRate, c.center, 400);
    EXPECT_EQ(SameBits(channels[0], input), c.bypassed) << c.sampleRate << " Hz, " << c.center;
  }
}

TEST(BandRejectEffect, BypassLeavesTheHistoryWhereItWas) {
  const auto first = Noise(3000, 4), second = Noise(3000, 5);
  const std::vector<float> joined = Joined({first, second});
  // The reference is both signals in one uninterrupted run. The interrupted run can match it only
  // if the skipped buffer neither advances nor clears the history.
  std::vector<std::vector<float>> whole{joined};
  Filter(whole, 44100);

  CEffectBWBandReject filter;
  const StreamFormat format = Format(1, 44100);
  filter.SetFormat(&format);
  std::vector<std::vector<float>> a{first}, skipped{Noise(500, 6)}, b{second};
  const auto skippedInput = skipped[0];
  BufferOver bufferA(a), bufferSkipped(skipped), bufferB(b);
  filter.Process(bufferA.record);
  filter.cutOffFreq = 30000;  // only the bypass test sees this
  filter.Process(bufferSkipped.record);
  // No Retune is needed: the coefficients still belong to 1000 Hz, since changing the field alone
  // did not recompute them.
  filter.cutOffFreq = 1000;
  filter.Process(bufferB.record);

  EXPECT_TRUE(SameBits(skipped[0], skippedInput));
  a[0].insert(a[0].end(), b[0].begin(), b[0].end());
  EXPECT_TRUE(SameBits(a[0], whole[0]));
}

TEST(BandRejectEffect, HistoryCarriesAcrossBuffersAndSetFormatRestartsIt) {
  const auto input = Noise(10000, 8);
  std::vector<std::vector<float>> whole{input};
  Filter(whole, 48000);

  CEffectBWBandReject filter;
  const StreamFormat format = Format(1, 48000);
  filter.SetFormat(&format);
  std::vector<float> pieces;
  const std::size_t edges[] = {0, 1, 4097, 9999, 10000};
  for (std::size_t e = 0; e + 1 < std::size(edges); ++e) {
    std::vector<std::vector<float>> piece{
        std::vector<float>(input.begin() + edges[e], input.begin() + edges[e + 1])};
    BufferOver buffer(piece);
    filter.Process(buffer.record);
    pieces.insert(pieces.end(), piece[0].begin(), piece[0].end());
  }
  EXPECT_TRUE(SameBits(pieces, whole[0]));

  // The middle piece one sample at a time, as the response measurement runs the first channel,
  // settled where the loop settles; its history taken back for the rest.
  filter.SetFormat(&format);
  CVolumeEffect unity;
  unity.gain = 1.0;
  std::vector<std::vector<float>> head{{input[0]}}, tail{{input.begin() + 4097, input.end()}};
  BufferOver headBuffer(head), tailBuffer(tail);
  filter.Process(headBuffer.record);
  std::vector<float> stepped = head[0];
  BandRejectChannel channel = filter.FirstChannelThenGain(unity);
  for (std::size_t n = 1; n < 4097; ++n) {
    stepped.push_back(channel.Process<false>(input[n]));
    if (n % kHistoryFlushInterval == 0 || n + 1 == 4097) channel.Settle();
  }
  filter.Resume(channel);
  filter.Process(tailBuffer.record);
  stepped.insert(stepped.end(), tail[0].begin(), tail[0].end());
  EXPECT_TRUE(SameBits(stepped, whole[0]));

  filter.SetFormat(&format);
  std::vector<std::vector<float>> again{input};
  BufferOver buffer(again);
  filter.Process(buffer.record);
  EXPECT_TRUE(SameBits(again[0], whole[0]));
}

// Exact equality is intended, as both sides should come from the same computation; a NaN on either
// side makes it false.
bool SameCoefficients(const CEffectBWBandReject::Coefficients& a,
                      const CEffectBWBandReject::Coefficients& b) {
  return a.a0 == b.a0 && a.a1 == b.a1 && a.a2 == b.a2 && a.b1 == b.b1 && a.b2 == b.b2;
}

TEST(BandRejectEffect, RetuneComputesWhatSetFormatWouldAndLimitsTheBandwidth) {
  struct Case {
    uint32_t sampleRate;
    int32_t center, width, keptWidth;
  };
  const Case cases[] = {{44100, 250, 90, 90}, {48000, 12000, 5000, 5000}, {8000, 1000, 4000, 3333}};
  for (const auto& c : cases) {
    CEffectBWBandReject filter;
    const StreamFormat format = Format(1, c.sampleRate);
    filter.SetFormat(&format);
    filter.cutOffFreq = c.center;
    filter.bandWidth = c.width;
    filter.Retune();
    EXPECT_EQ(filter.bandWidth, c.keptWidth) << c.sampleRate;
    EXPECT_TRUE(
        SameCoefficients(filter.coefficients(), CoefficientsFor(c.sampleRate, c.center, c.width)))
        << c.sampleRate;
  }
}

TEST(BandRejectEffect, RetuneKeepsTheHistory) {
  const auto first = Noise(3000, 11), second = Noise(3000, 12);

  // Unchanged parameters: retuning between buffers changes no bit of the output.
  const std::vector<float> joined = Joined({first, second});
  std::vector<std::vector<float>> whole{joined};
  Filter(whole, 44100);
  CEffectBWBandReject filter;
  const StreamFormat format = Format(1, 44100);
  filter.SetFormat(&format);
  std::vector<std::vector<float>> a{first}, b{second};
  BufferOver bufferA(a), bufferB(b);
  filter.Process(bufferA.record);
  filter.Retune();
  filter.Process(bufferB.record);
  a[0].insert(a[0].end(), b[0].begin(), b[0].end());
  EXPECT_TRUE(SameBits(a[0], whole[0]));

  // New parameters: the second buffer goes on from the first one's history with the new
  // coefficients, as the difference equation computed here in double says.
  const auto k1 = CoefficientsFor(44100, 1000, 400), k2 = CoefficientsFor(44100, 3000, 150);
  CEffectBWBandReject retuned;
  // The fields keep their defaults here, which must equal the 1000 and 400 behind k1 for the first
  // half to agree.
  retuned.SetFormat(&format);
  std::vector<std::vector<float>> c{first}, d{second};
  BufferOver bufferC(c), bufferD(d);
  retuned.Process(bufferC.record);
  retuned.cutOffFreq = 3000;
  retuned.bandWidth = 150;
  retuned.Retune();
  retuned.Process(bufferD.record);

  // Zero history matches the state after SetFormat. These four values run on across the switch at
  // sample 3000, where only the coefficients change; a Retune that cleared the history would
  // depart from them there.
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (std::size_t n = 0; n < joined.size(); ++n) {
    const auto& k = n < first.size() ? k1 : k2;
    const double x0 = joined[n];
    const double y = x0 * k.a0 + x1 * k.a1 + x2 * k.a2 - y1 * k.b1 - y2 * k.b2;
    // The older value is shifted before the newer one is overwritten; reversed, x2 and y2 would
    // repeat the current sample.
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y;
    // Sample 3000 of the joined signal is sample 0 of the second buffer. The tolerance allows for
    // the float output against a double reference.
    const float got = n < first.size() ? c[0][n] : d[0][n - first.size()];
    ASSERT_NEAR(got, y, 1e-6) << n;
  }
}

TEST(BandRejectEffect, ChannelsKeepIndependentHistories) {
  const auto noise = Noise(4000, 9);
  std::vector<std::vector<float>> mono{noise};
  Filter(mono, 44100);

  std::vector<std::vector<float>> pair{noise, noise};
  Filter(pair, 44100);
  EXPECT_TRUE(SameBits(pair[0], mono[0]));
  EXPECT_TRUE(SameBits(pair[1], mono[0]));

  // Silence beside noise exposes leakage that equal signals could hide: any noise history reaching
  // the first channel would make it nonzero.
  std::vector<std::vector<float>> mixed{std::vector<float>(4000, 0.0f), noise};
  Filter(mixed, 44100);
  EXPECT_TRUE(SameBits(mixed[0], std::vector<float>(4000, 0.0f)));
  EXPECT_TRUE(SameBits(mixed[1], mono[0]));
}

TEST(BandRejectEffect, ChannelsBeyondTheTenthPassThroughUnfiltered) {
  const auto noise = Noise(2000, 10);
  std::vector<std::vector<float>> mono{noise};
  Filter(mono, 44100);

  std::vector<std::vector<float>> many(12, noise);
  Filter(many, 44100);
  // Channels 0 to 9 must match the mono run; 10 and 11 keep their input, with no failure required
  // of Process.
  for (std::size_t c = 0; c < 10; ++c) EXPECT_TRUE(SameBits(many[c], mono[0])) << c;
  for (std::size_t c = 10; c < 12; ++c) EXPECT_TRUE(SameBits(many[c], noise)) << c;
}

TEST(BandRejectEffect, NegativeCountProcessesNothing) {
  std::vector<std::vector<float>> channels{{0.5f, 0.25f}};
  CEffectBWBandReject filter;
  const StreamFormat format = Format(1, 44100);
  filter.SetFormat(&format);
  // The second argument makes the record claim -5 samples. The count has to be handled as signed:
  // read as unsigned it would run far beyond the two samples present.
  BufferOver buffer(channels, -5);
  EXPECT_EQ(filter.Process(buffer.record), 1);
  EXPECT_EQ(channels[0], (std::vector<float>{0.5f, 0.25f}));
}

// The twin in fractions of a hertz runs whole hertz to the plug-in filter's bits: over-wide
// bands lowered, centres bypassed and bands of no width as it does.
TEST(FractionalBandReject, WholeHertzGiveThePluginFiltersBits) {
  const struct {
    uint32_t sampleRate;
    int32_t center, width;
  } cases[] = {{44100, 1000, 400},
               {8000, 1000, 5000},
               {48000, 21818, 30},
               {44100, 20046, 400},
               {44100, 500, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.center << " / " << c.width);
    const StreamFormat format = Format(2, c.sampleRate);
    CEffectBWBandReject whole;
    whole.cutOffFreq = c.center;
    whole.bandWidth = c.width;
    whole.SetFormat(&format);
    CFractionalBandReject twin;
    twin.cutOffFreq = c.center;
    twin.bandWidth = c.width;
    twin.SetFormat(&format);
    EXPECT_EQ(twin.bandWidth, static_cast<double>(whole.bandWidth));
    std::vector<std::vector<float>> expected{Noise(3000, 21), Noise(3000, 22)}, got = expected;
    BufferOver expectedBuffer(expected), gotBuffer(got);
    whole.Process(expectedBuffer.record);
    twin.Process(gotBuffer.record);
    EXPECT_TRUE(SameBits(got, expected));
  }
}

// A fraction tunes the notch where it is: its zero on the centre, not on the whole hertz
// nearest; an over-wide band is lowered to whole hertz; the bypass test reads the fraction.
TEST(FractionalBandReject, FractionsTuneTheNotchWhereTheyAre) {
  const struct {
    uint32_t sampleRate;
    double center, width, keptWidth;
    bool bypassed;
  } cases[] = {{48000, 15734.26, 2.5, 2.5, false},
               {8000, 1000.5, 3333.9, 3333, false},
               {44100, 20045.5, 400, 400, true}};  // 20045 is filtered
  for (const auto& c : cases) {
    SCOPED_TRACE(c.center);
    CFractionalBandReject filter;
    filter.cutOffFreq = c.center;
    filter.bandWidth = c.width;
    const StreamFormat format = Format(1, c.sampleRate);
    filter.SetFormat(&format);
    EXPECT_EQ(filter.bandWidth, c.keptWidth);
    EXPECT_EQ(filter.Bypassed(), c.bypassed);
    if (c.bypassed) continue;
    const double rate = c.sampleRate;
    EXPECT_LT(MagnitudeAt(filter.coefficients(), c.center, rate), 1e-6);
    const double nearestWhole = std::round(c.center);
    EXPECT_GT(MagnitudeAt(filter.coefficients(), nearestWhole, rate),
              MagnitudeAt(CoefficientsFor(c.sampleRate, static_cast<int32_t>(nearestWhole),
                                          static_cast<int32_t>(c.keptWidth)),
                          nearestWhole, rate));
  }
}

}  // namespace
