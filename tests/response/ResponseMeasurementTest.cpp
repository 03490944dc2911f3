#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/EffectChain.h"
#include "response/ResponseMeasurement.h"
#include "response/ToneSine.h"
#include "tests/effects/FilterResponse.h"

namespace {

PluginSettings Settings(double gain, int32_t center = 1000, int32_t width = 400) {
  PluginSettings settings{};
  settings.dryOut = gain;
  settings.volume2 = 1.0;
  settings.cutOffFreq = center;
  settings.bandWidth = width;
  return settings;
}

const double kDefaultGain = 32767.5 / 32767.0;

double FrequencyOf(const DPoint& point) { return std::pow(10.0, point.x - 1.0); }

// The response points of a run on a fresh chain.
std::vector<DPoint> Measure(const PluginSettings& settings) {
  CPrivateChain chain;
  CGraphContainer graph;
  MeasureResponse(settings, chain.Chain(), graph);
  std::vector<DPoint> points;
  for (std::size_t i = 0; i < graph.response.GetCount(); ++i) points.push_back(graph.response[i]);
  return points;
}

TEST(ResponseMeasurement, SweepsHundredAndOneTonesFromTwentyHertz) {
  CGraphContainer graph;
  for (int i = 0; i < 5; ++i) graph.response.Add(DPoint{9.0, 9.0, 9.0});
  CPrivateChain chain;
  MeasureResponse(Settings(kDefaultGain), chain.Chain(), graph);

  const CPointArray& response = graph.response;
  ASSERT_EQ(response.GetCount(), 101u);
  EXPECT_EQ(response[0].x, std::log10(20.0) + 1.0);
  for (std::size_t i = 0; i < response.GetCount(); ++i) {
    EXPECT_EQ(response[i].z, 0.0) << i;
    if (i > 0) {
      EXPECT_NEAR(response[i].x - response[i - 1].x, 0.03, 1e-12) << i;
    }
  }
  EXPECT_NEAR(FrequencyOf(response[100]), 20000.0, 1e-8);
  EXPECT_EQ(graph.overlay.GetCount(), 0u);
  EXPECT_EQ(graph.reserve.GetCount(), 0u);
}

// Each point is the filter's steady response at its tone, from its coefficients, times the
// gain. What stands between them: the filter's settling, whose tail after the 2205 samples the
// peak leaves out is at most twice r^2205 of the tone (r = sqrt(b2), the poles' radius; a
// narrow notch low down has not settled), and the peak of the samples, which falls short of
// the tone's amplitude by far less than 0.1 %.
TEST(ResponseMeasurement, PointsAreTheFiltersResponseAtTheirTones) {
  for (const PluginSettings& settings :
       {Settings(kDefaultGain), Settings(0.5, 3000, 1000), Settings(1.0, 200, 100),
        Settings(0.9, 30, 20), Settings(1.0, 60, 5), Settings(1.7, 15000, 3000)}) {
    const BandRejectCoefficients k =
        CoefficientsFor(44100, settings.cutOffFreq, settings.bandWidth);
    const double tail = std::pow(std::sqrt(k.b2), 2205);
    for (const DPoint& point : Measure(settings)) {
      const double f = FrequencyOf(point);
      const double expected = settings.dryOut * MagnitudeAt(k, f, 44100.0);
      const double measured = std::pow(10.0, point.y / 4.0) - 1e-5;
      EXPECT_NEAR(measured, expected, settings.dryOut * 2.0 * tail + 1e-3 * expected)
          << settings.cutOffFreq << " Hz, " << settings.bandWidth << " Hz wide, tone " << f;
    }
  }
}

// No tone falls on 1000 Hz: the defaults dip deepest at the tone nearest to it.
TEST(ResponseMeasurement, DefaultsDipDeepestAtTheToneNearestTheCenter) {
  const std::vector<DPoint> response = Measure(Settings(kDefaultGain));
  std::size_t lowest = 0, nearest = 0;
  for (std::size_t i = 0; i < response.size(); ++i) {
    if (response[i].y < response[lowest].y) lowest = i;
    if (std::fabs(FrequencyOf(response[i]) - 1000.0) <
        std::fabs(FrequencyOf(response[nearest]) - 1000.0)) {
      nearest = i;
    }
  }
  EXPECT_EQ(lowest, nearest);
  EXPECT_GT(std::fabs(FrequencyOf(response[nearest]) - 1000.0), 1.0);
}

TEST(ResponseMeasurement, GainZeroLiesOnTheFloor) {
  const std::vector<DPoint> response = Measure(Settings(0.0));
  ASSERT_EQ(response.size(), 101u);
  for (const DPoint& point : response) EXPECT_EQ(point.y, -20.0) << point.x;
}

TEST(ResponseMeasurement, GainMovesTheCurveDownByItsLevel) {
  const double level = 4.0 * std::log10(0.5);  // about -1.204
  for (const DPoint& point : Measure(Settings(0.5))) {
    const double f = FrequencyOf(point);
    if (f < 90.0 || f > 10000.0) {
      EXPECT_NEAR(point.y, level, 0.001) << f;
    }
  }
}

TEST(ResponseMeasurement, CenterTooHighForTheRateLeavesTheTonesUnfiltered) {
  // Above 44100 / 2.2 Hz the filter passes everything.
  for (const DPoint& point : Measure(Settings(0.5, 20046, 400))) {
    EXPECT_NEAR(point.y, 4.0 * std::log10(0.5), 0.001) << point.x;
  }
}

TEST(ResponseMeasurement, RepeatsExactlyWhateverTheChainDidBefore) {
  CPrivateChain chain;
  CGraphContainer first;
  MeasureResponse(Settings(kDefaultGain), chain.Chain(), first);
  CGraphContainer other;
  MeasureResponse(Settings(0.3, 5000, 4000), chain.Chain(), other);
  CGraphContainer again;
  MeasureResponse(Settings(kDefaultGain), chain.Chain(), again);
  const std::vector<DPoint> fresh = Measure(Settings(kDefaultGain));

  ASSERT_EQ(again.response.GetCount(), first.response.GetCount());
  ASSERT_EQ(fresh.size(), first.response.GetCount());
  for (std::size_t i = 0; i < first.response.GetCount(); ++i) {
    EXPECT_EQ(again.response[i].y, first.response[i].y) << i;
    EXPECT_EQ(fresh[i].y, first.response[i].y) << i;
    EXPECT_EQ(again.response[i].x, first.response[i].x) << i;
  }
}

// The points, bit for bit, of the plain way: each tone made in a buffer, run through the
// chain's two effects block by block with the history carried from tone to tone, and the
// largest level of its settled part taken.
TEST(ResponseMeasurement, GivesThePointsOfEachToneRunThroughTheChainInTurn) {
  for (const PluginSettings& settings : {Settings(kDefaultGain), Settings(0.3, 5000, 4000),
                                         Settings(1.7, 20046, 400), Settings(0.9, 30, 20)}) {
    const std::vector<DPoint> measured = Measure(settings);

    CVolumeEffect gain;
    CEffectBWBandReject filter;
    StreamFormat format{};
    format.nChannels = 1;
    format.nSamplesPerSec = 44100;
    gain.gain = settings.dryOut;
    gain.SetFormat(&format);
    filter.cutOffFreq = settings.cutOffFreq;
    filter.bandWidth = settings.bandWidth;
    filter.SetFormat(&format);
    std::vector<float> tone(4000);
    float* channels[1] = {tone.data()};
    const StreamBuffer block{0, channels, channels + 1, channels + 1, 4000, 0, 0};
    const double ratio = std::pow(10.0, 0.03);
    std::size_t point = 0;
    for (double f = 20.0; f < 21000.0; f = ratio * f, ++point) {
      FillToneSine(tone.data(), 4000, f, 44100.0);
      filter.ProcessBlock(block);
      gain.ProcessBlock(block);
      float peak = 0.0f;
      for (std::size_t i = 2205; i < tone.size(); ++i) peak = std::max(peak, std::fabs(tone[i]));
      ASSERT_LT(point, measured.size());
      EXPECT_EQ(measured[point].x, std::log10(f) + 1.0) << point;
      EXPECT_EQ(measured[point].y, std::log10(peak + 1e-5) * 4.0) << point;
    }
    EXPECT_EQ(point, measured.size());
  }
}

TEST(ResponseMeasurement, OnlyReadsTheHostRecord) {
  const PluginSettings settings = Settings(kDefaultGain, 1000, 25000);
  PluginSettings copy = settings;
  CPrivateChain chain;
  CGraphContainer graph;
  MeasureResponse(copy, chain.Chain(), graph);
  EXPECT_EQ(std::memcmp(&copy, &settings, sizeof settings), 0);
  // An over-wide bandwidth is lowered in the private filter only.
  EXPECT_EQ(chain.Chain().Filter().bandWidth, 18375);
  EXPECT_EQ(copy.bandWidth, 25000);
}

}  // namespace
