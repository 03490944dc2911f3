/*
 * Checks the band-reject filter through its public fields and calls: coefficients, frequency
 * response, parameter limits, bypass, and the history it carries between buffers. A test sets
 * cutOffFreq and bandWidth, calls SetFormat or Retune so that they take effect on the
 * coefficients, then runs Process on samples that are overwritten in place. Most behaviour is
 * proved by comparison: one run is split, interrupted or given more channels, and its output must
 * match a plain run by the Filter helper bit for bit. Inputs needed afterwards are therefore
 * copied before filtering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "effects/BandRejectEffect.h"
#include "tests/effects/FilterResponse.h"
#include "tests/effects/Signals.h"

namespace {

// Filters the channels with a fresh filter set up for the given values.
void Filter(std::vector<std::vector<float>>& channels, uint32_t sampleRate, int32_t centre = 1000,
            int32_t width = 400) {
  // The fields are set before SetFormat, which computes the coefficients from them; set later they
  // would need a Retune. The new filter starts without history, so each call gives an independent
  // reference.
  CEffectBWBandReject filter;
  filter.cutOffFreq = centre;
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
  // The equal pairs make the response simple: a2 equal to a0 puts the zeros on the unit circle,
  // which gives a full null at the centre. The last value fits 2 * a0 - 1 = 0.9445740.
  EXPECT_NEAR(k.a0, 0.9722870, 1e-7);
  EXPECT_EQ(k.a2, k.a0);
  EXPECT_NEAR(k.a1, -1.924871, 1e-6);
  EXPECT_EQ(k.b1, k.a1);
  EXPECT_NEAR(k.b2, 0.9445740, 1e-7);

  std::vector<std::vector<float>> impulse{std::vector<float>(8, 0.0f)};
  impulse[0][0] = 1.0f;
  BufferOver buffer(impulse);
  filter.Process(buffer.record);
  // The first output is a0. The second is a1 - b1 * a0 = -1.924871 * (1 - 0.972287) = -0.0533439,
  // so from there on the feedback terms are tested too.
  const double expected[] = {0.972287, -0.0533439, -0.0487902, -0.0435275};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(impulse[0][i], expected[i], 1e-6) << i;
}

TEST(BandRejectEffect, RemovesTheCentreFrequencyAndPassesDc) {
  std::vector<std::vector<float>> tone{Sine(44100, 1000.0, 44100.0)};
  Filter(tone, 44100);
  // The first 22050 samples, half a second, are skipped because the filter's start-up transient
  // has to die away before the null shows.
  for (std::size_t i = 22050; i < tone[0].size(); ++i) {
    ASSERT_LT(std::fabs(tone[0][i]), 1e-7f) << i;
  }

  std::vector<std::vector<float>> dc{std::vector<float>(44100, 0.75f)};
  Filter(dc, 44100);
  // At 0 Hz the gain is (a0 + a1 + a2) / (1 + b1 + b2), here 0.019703 / 0.019703 = 1, so the
  // settled output equals the input.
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

// A centre frequency and whether the samples should come out untouched at that rate.
struct BypassCase {
  uint32_t sampleRate;
  int32_t centre;
  bool bypassed;
};

TEST(BandRejectEffect, CentreAboveTheLimitBypassesTheFilter) {
  // At 22000 and 44000 Hz the limit is a whole number, which is still filtered: "above" it.
  const BypassCase cases[] = {{44100, 20045, false}, {44100, 20046, true},  {48000, 21818, false},
                              {48000, 21819, true},  {22000, 10000, false}, {22000, 10001, true},
                              {44000, 20000, false}, {44000, 20001, true}};
  // The expected limit is the sample rate divided by 2.2: 44100 / 2.2 is about 20045.45, so 20045
  // is filtered and 20046 is not. Every case filters its own copy of this input, because Filter
  // overwrites what it is given.
  const auto input = Noise(2048, 3);
  for (const auto& c : cases) {
    std::vector<std::vector<float>> channels{input};
    Filter(channels, c.sampleRate, c.centre, 400);
    // Works both ways: a bypassed case must keep every bit, a filtered one must change at least
    // one.
    EXPECT_EQ(SameBits(channels[0], input), c.bypassed) << c.sampleRate << " Hz, " << c.centre;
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
  // These edges make pieces of 1, 4096, 5902 and 1 samples. A piece of one sample is shorter than
  // the two past samples the filter needs, so the older one must survive from an earlier buffer.
  const std::size_t edges[] = {0, 1, 4097, 9999, 10000};
  for (std::size_t e = 0; e + 1 < std::size(edges); ++e) {
    std::vector<std::vector<float>> piece{
        std::vector<float>(input.begin() + edges[e], input.begin() + edges[e + 1])};
    BufferOver buffer(piece);
    filter.Process(buffer.record);
    pieces.insert(pieces.end(), piece[0].begin(), piece[0].end());
  }
  EXPECT_TRUE(SameBits(pieces, whole[0]));

  // The filter still holds history from the pieces; without a restart here the first outputs would
  // differ from the fresh run.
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
    int32_t centre, width, keptWidth;
  };
  const Case cases[] = {{44100, 250, 90, 90}, {48000, 12000, 5000, 5000}, {8000, 1000, 4000, 3333}};
  for (const auto& c : cases) {
    CEffectBWBandReject filter;
    const StreamFormat format = Format(1, c.sampleRate);
    // SetFormat supplies the sample rate and leaves coefficients for the default parameters, which
    // Retune then has to replace.
    filter.SetFormat(&format);
    filter.cutOffFreq = c.centre;
    filter.bandWidth = c.width;
    filter.Retune();
    EXPECT_EQ(filter.bandWidth, c.keptWidth) << c.sampleRate;
    // The reference gets the requested width, not the kept one: for 8000 Hz it is given 4000 while
    // the field ends at 3333 (8000 / 2.4, truncated), and both must reach the same coefficients.
    EXPECT_TRUE(
        SameCoefficients(filter.coefficients(), CoefficientsFor(c.sampleRate, c.centre, c.width)))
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

}  // namespace
