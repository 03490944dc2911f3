// The vector kernels against the straightforward loop, bit for bit, and what settling the
// history and non-finite samples do to the outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "effects/BandRejectEffect.h"
#include "effects/VolumeEffect.h"
#include "effects/kernels/BandRejectKernels.h"
#include "tests/effects/FilterResponse.h"
#include "tests/effects/Signals.h"

namespace {

using Channels = std::vector<std::vector<float>>;

constexpr std::size_t kLength = 40000;

// The first index where two signals differ as values (so +0 equals -0), or -1.
long FirstDifferentValue(const std::vector<float>& a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return static_cast<long>(i);
  }
  return -1;
}

std::vector<float> Silence(std::size_t count) { return std::vector<float>(count, 0.0f); }

// A different signal on each channel: noise, tones, bursts of noise between silences, and a
// tone that stops, so that the history decays into subnormals before a burst arrives.
Channels TestSignals(std::size_t channelCount) {
  Channels channels;
  for (std::size_t c = 0; c < channelCount; ++c) {
    const auto seed = static_cast<uint32_t>(c + 1);
    switch (c % 4) {
      case 0:
        channels.push_back(Noise(kLength, seed));
        break;
      case 1:
        channels.push_back(Sine(kLength, 300.0 + 450.0 * static_cast<double>(c), 44100.0, 0.9));
        break;
      case 2:
        channels.push_back(Joined({Silence(301), Noise(97, seed), Silence(9000), Noise(5, seed),
                                   Silence(kLength - 9403)}));
        break;
      default:
        channels.push_back(Joined({Sine(4410, 1000.0, 44100.0), Silence(31000),
                                   Noise(1000, seed, 1e-3f), Silence(kLength - 36410)}));
        break;
    }
  }
  return channels;
}

// Blocks of odd sizes, some shorter than a vector step and some across the settling points.
const uint32_t kBlockSizes[] = {1, 3, 7, 61, 64, 65, 127, 1000, 4099, 5, 16384, 2};

using Runner = void (*)(const BandRejectKernelSet& set, const BandRejectRun& run);

void RunSet(const BandRejectKernelSet& set, const BandRejectRun& run) {
  RunBandRejectKernels(set, run);
}

// Filters the channels in blocks of kBlockSizes (repeated), carrying the history.
void FilterInBlocks(Channels& channels, const BandRejectKernelSet& set,
                    const BandRejectCoefficients& k, bool scaled, Runner runner = RunSet) {
  double inputHistory[40] = {};
  double outputHistory[40] = {};
  std::vector<float*> pointers(channels.size());
  std::size_t done = 0;
  for (std::size_t b = 0; done < kLength; ++b) {
    const auto count = static_cast<uint32_t>(
        std::min<std::size_t>(kBlockSizes[b % std::size(kBlockSizes)], kLength - done));
    for (std::size_t c = 0; c < channels.size(); ++c) pointers[c] = channels[c].data() + done;
    runner(set, BandRejectRun{pointers.data(), channels.size(), count, k, inputHistory,
                              outputHistory, scaled, 0.3});
    done += count;
  }
  // Only the channels' own elements of the history are written (spare lanes use scratch).
  for (std::size_t i = 0; i < 40; ++i) {
    if (i % 4 < 2 && i / 4 < channels.size()) continue;
    EXPECT_EQ(inputHistory[i], 0.0) << set.name << ", element " << i;
    EXPECT_EQ(outputHistory[i], 0.0) << set.name << ", element " << i;
  }
}

TEST(BandRejectKernels, EverySetMatchesTheStraightforwardLoopBitForBit) {
  const BandRejectCoefficients k = CoefficientsFor(44100, 1000, 400);
  const BandRejectKernelSet& reference = BandRejectKernelSetAt(0);
  for (std::size_t s = 1; s < BandRejectKernelSetCount(); ++s) {
    const BandRejectKernelSet& set = BandRejectKernelSetAt(s);
    for (std::size_t channelCount = 1; channelCount <= 10; ++channelCount) {
      for (bool scaled : {false, true}) {
        Channels expected = TestSignals(channelCount), actual = expected;
        FilterInBlocks(expected, reference, k, scaled);
        FilterInBlocks(actual, set, k, scaled);
        for (std::size_t c = 0; c < channelCount; ++c) {
          EXPECT_TRUE(SameBits(actual[c], expected[c]))
              << set.name << ", " << channelCount << " channels, channel " << c
              << (scaled ? ", scaled" : "") << ", first difference at "
              << FirstDifferentValue(actual[c], expected[c]);
        }
      }
    }
  }
}

TEST(BandRejectKernels, ScaledRunEqualsFilterThenGain) {
  const BandRejectCoefficients k = CoefficientsFor(48000, 3000, 2000);
  Channels filtered = TestSignals(3), scaled = filtered;
  FilterInBlocks(filtered, BandRejectKernelSetAt(0), k, false);
  FilterInBlocks(scaled, BandRejectKernelSetAt(0), k, true);
  CVolumeEffect gain;
  gain.gain = 0.3;
  BufferOver buffer(filtered);
  gain.ProcessBlock(buffer.record);
  for (std::size_t c = 0; c < filtered.size(); ++c) EXPECT_TRUE(SameBits(scaled[c], filtered[c]));
}

// The effect's own paths, for up to twelve channels: the selected kernels with and without
// the gain fused, against the straightforward loop followed by the gain effect.
TEST(BandRejectKernels, EffectMatchesTheStraightforwardChainForAnyChannelCount) {
  const StreamFormat format = Format(12, 44100);
  for (std::size_t channelCount = 1; channelCount <= 12; ++channelCount) {
    const Channels input = TestSignals(channelCount);
    // The channels from the eleventh on stay as they are.
    Channels expected(input.begin(), input.begin() + std::min<std::size_t>(channelCount, 10));
    {
      CEffectBWBandReject filter;
      filter.SetFormat(&format);
      FilterInBlocks(expected, BandRejectKernelSetAt(0), filter.coefficients(), false);
      expected.insert(expected.end(), input.begin() + static_cast<long>(expected.size()),
                      input.end());
    }
    Channels scaledExpected = expected;
    CVolumeEffect gain;
    gain.gain = 0.3;
    BufferOver expectedBuffer(scaledExpected);
    gain.ProcessBlock(expectedBuffer.record);

    for (bool fused : {false, true}) {
      Channels actual = input;
      CEffectBWBandReject filter;
      filter.SetFormat(&format);
      std::size_t done = 0;
      for (std::size_t b = 0; done < kLength; ++b) {
        const auto count = static_cast<int32_t>(
            std::min<std::size_t>(kBlockSizes[b % std::size(kBlockSizes)], kLength - done));
        BufferOver block(actual, count);
        for (auto& pointer : block.pointers) pointer += done;
        if (fused) {
          filter.ProcessBlockThenGain(block.record, gain);
        } else {
          filter.ProcessBlock(block.record);
        }
        done += static_cast<std::size_t>(count);
      }
      const Channels& want = fused ? scaledExpected : expected;
      for (std::size_t c = 0; c < channelCount; ++c) {
        EXPECT_TRUE(SameBits(actual[c], want[c]))
            << channelCount << " channels, channel " << c << (fused ? ", fused" : "");
      }
    }
  }
}

// A host may hand over the same array twice (or overlapping ones): then channel order counts,
// and the second channel filters the first one's output.
TEST(BandRejectKernels, OverlappingChannelsAreFilteredOneAfterTheOther) {
  const StreamFormat format = Format(4, 44100);
  const auto noise = Noise(5000, 21);
  for (bool fused : {false, true}) {
    std::vector<float> shared = noise, other = Noise(5000, 22);
    std::vector<float> sharedExpected = shared, otherExpected = other;
    {
      CEffectBWBandReject filter;
      filter.SetFormat(&format);
      std::vector<float*> pointers{sharedExpected.data(), sharedExpected.data(),
                                   otherExpected.data(), sharedExpected.data()};
      double in[40] = {}, out[40] = {};
      FilterChannelsReference(
          BandRejectRun{pointers.data(), 4, 5000, filter.coefficients(), in, out, false, 0.0});
      if (fused) {
        for (float* p : pointers) {
          for (std::size_t i = 0; i < 5000; ++i) {
            p[i] = static_cast<float>(static_cast<double>(p[i]) * 0.5);
          }
        }
      }
    }
    CEffectBWBandReject filter;
    filter.SetFormat(&format);
    CVolumeEffect gain;
    gain.gain = 0.5;
    std::vector<float*> pointers{shared.data(), shared.data(), other.data(), shared.data()};
    StreamBuffer record{0, pointers.data(), pointers.data() + 4, pointers.data() + 4, 5000, 0, 0};
    if (fused) {
      filter.ProcessBlockThenGain(record, gain);
    } else {
      filter.ProcessBlock(record);
    }
    EXPECT_TRUE(SameBits(shared, sharedExpected)) << fused;
    EXPECT_TRUE(SameBits(other, otherExpected)) << fused;
  }
}

struct SettingCase {
  uint32_t sampleRate;
  int32_t center;
  int32_t width;
  // At 0 Hz the recurrence has a pole at z = 1: a rounding residue of the tone stays in the
  // history for good, far above the subnormals, and nothing is settled. (Low centres with
  // wide bands decay too slowly for this test's silences.)
  bool settles;
};

// Centre frequencies and bandwidths across the range: narrow and wide bands, a centre at a
// quarter of the sample rate (a1 near zero), at 0 Hz and just below the bypass limit.
const SettingCase kSettings[] = {{44100, 1000, 400, true},  {48000, 12000, 400, true},
                                 {48000, 200, 300, true},   {48000, 0, 400, false},
                                 {8000, 1000, 3333, true},  {48000, 21000, 19000, true},
                                 {44100, 20045, 100, true}, {96000, 500, 1000, true}};

// Tones that stop, silences long enough for the history to reach its subnormal limit cycle,
// and then impulses, bursts and the quietest floats.
std::vector<float> SilenceThenSamples(uint32_t sampleRate) {
  const std::size_t rest = 6 * sampleRate;  // long enough for the narrowest band above
  std::vector<float> quiet(64, 0.0f);
  for (std::size_t i = 0; i < quiet.size(); i += 3) {
    quiet[i] = (i % 2 ? -1.0f : 1.0f) * std::numeric_limits<float>::denorm_min();
  }
  std::vector<float> impulse(1, 1.0f);
  return Joined({Sine(3000, 1000.0, sampleRate), Silence(rest), impulse, Silence(rest),
                 Noise(200, 5), Silence(rest), Sine(300, 440.0, sampleRate, 1e-30), Silence(rest),
                 quiet, Silence(rest)});
}

// The straightforward loop on one channel, never settling its history.
void FilterUnsettled(const BandRejectRun& run) {
  const BandRejectCoefficients k = run.k;
  float* samples = run.channels[0];
  double x1 = run.inputHistory[0], x2 = run.inputHistory[1];
  double y1 = run.outputHistory[0], y2 = run.outputHistory[1];
  for (uint32_t n = 0; n < run.sampleCount; ++n) {
    const double x0 = samples[n];
    const double y = (((x0 * k.a0 + x1 * k.a1) + x2 * k.a2) - y1 * k.b1) - y2 * k.b2;
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y;
    samples[n] = static_cast<float>(y);
  }
  run.inputHistory[0] = x1;
  run.inputHistory[1] = x2;
  run.outputHistory[0] = y1;
  run.outputHistory[1] = y2;
}

TEST(BandRejectKernels, SettlingTheHistoryChangesNoOutputValue) {
  for (const SettingCase& setting : kSettings) {
    const BandRejectCoefficients k =
        CoefficientsFor(setting.sampleRate, setting.center, setting.width);
    const std::vector<float> input = SilenceThenSamples(setting.sampleRate);
    // The schedule of settling points moves with the block edges: shift them too.
    for (uint32_t firstBlock : {4096u, 4097u, 4163u}) {
      Channels settled{input}, unsettled{input};
      double in[2][40] = {}, out[2][40] = {};
      bool wasSubnormal = false;
      for (std::size_t done = 0; done < input.size();) {
        const auto count = static_cast<uint32_t>(
            std::min<std::size_t>(done == 0 ? firstBlock : 16384, input.size() - done));
        float* a = settled[0].data() + done;
        float* b = unsettled[0].data() + done;
        FilterChannelsReference(BandRejectRun{&a, 1, count, k, in[0], out[0], false, 0.0});
        FilterUnsettled(BandRejectRun{&b, 1, count, k, in[1], out[1], false, 0.0});
        wasSubnormal = wasSubnormal || std::fpclassify(out[1][0]) == FP_SUBNORMAL;
        done += count;
      }
      const std::string name =
          std::to_string(setting.sampleRate) + "/" + std::to_string(setting.center) + "/" +
          std::to_string(setting.width) + ", first block " + std::to_string(firstBlock);
      EXPECT_EQ(FirstDifferentValue(settled[0], unsettled[0]), -1) << name;
      // The case the settling exists for did arise, and was settled.
      EXPECT_EQ(wasSubnormal, setting.settles) << name;
      EXPECT_EQ(out[0][0] == 0.0 && out[0][1] == 0.0, setting.settles) << name;
    }
  }
}

// A NaN or an infinity stays in the history: every later output of that channel is NaN,
// across buffers, until SetFormat clears the history. Other channels are not touched.
TEST(BandRejectKernels, NonFiniteSampleMakesTheRestOfItsChannelNan) {
  const float kNonFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  const StreamFormat format = Format(3, 44100);
  for (float bad : kNonFinite) {
    for (std::size_t channelCount : {1u, 2u, 3u}) {
      CEffectBWBandReject filter;
      filter.SetFormat(&format);
      Channels channels(channelCount, Noise(3000, 31));
      Channels clean = channels;
      channels[0][1000] = bad;
      BufferOver first(channels, 2000);
      filter.ProcessBlock(first.record);
      BufferOver rest(channels, 1000);
      for (auto& pointer : rest.pointers) pointer += 2000;
      filter.ProcessBlock(rest.record);

      if (std::isinf(bad)) {
        EXPECT_EQ(channels[0][1000], bad);
      } else {
        EXPECT_TRUE(std::isnan(channels[0][1000]));
      }
      for (std::size_t i = 1001; i < 3000; ++i) ASSERT_TRUE(std::isnan(channels[0][i])) << i;

      CEffectBWBandReject cleanFilter;
      cleanFilter.SetFormat(&format);
      BufferOver cleanBuffer(clean);
      cleanFilter.ProcessBlock(cleanBuffer.record);
      EXPECT_TRUE(SameBits(std::vector<float>(channels[0].begin(), channels[0].begin() + 1000),
                           std::vector<float>(clean[0].begin(), clean[0].begin() + 1000)));
      for (std::size_t c = 1; c < channelCount; ++c) EXPECT_TRUE(SameBits(channels[c], clean[c]));

      filter.SetFormat(&format);
      Channels again(channelCount, Noise(3000, 31));
      BufferOver againBuffer(again);
      filter.ProcessBlock(againBuffer.record);
      EXPECT_TRUE(SameBits(again[0], clean[0]));
    }
  }
}

}  // namespace
