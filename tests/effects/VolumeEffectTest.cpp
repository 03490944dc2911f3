/*
 * Checks the gain effect sample by sample, alone and chained with the band-reject filter. The
 * tests wrap vectors of samples in a BufferOver, so Process works in place and the results are
 * read back from the same vectors. The chain test sets one call on the linked pair against the
 * filter run alone and scaled by hand, and against the two steps swapped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/BandRejectEffect.h"
#include "effects/VolumeEffect.h"
#include "tests/effects/Signals.h"

namespace {

TEST(VolumeEffect, UnityGainKeepsEveryBit) {
  std::vector<std::vector<float>> channels{Noise(1000, 1), Noise(1000, 2)};
  const auto before = channels;
  BufferOver buffer(channels);
  CVolumeEffect volume;
  volume.gain = 1.0;
  EXPECT_EQ(volume.Process(buffer.record), 1);
  // 4000 bytes are 1000 floats of 4 bytes; comparing bytes also catches a zero that changed sign,
  // which == would let through.
  EXPECT_EQ(std::memcmp(channels[0].data(), before[0].data(), 4000), 0);
  EXPECT_EQ(std::memcmp(channels[1].data(), before[1].data(), 4000), 0);
}

TEST(VolumeEffect, ZeroGainGivesZerosOfTheSamplesSign) {
  std::vector<std::vector<float>> channels{{0.5f, -0.5f, 0.0f, -0.0f, 1e-40f, -1e-40f}};
  BufferOver buffer(channels);
  CVolumeEffect volume;
  volume.gain = 0.0;
  volume.Process(buffer.record);
  const bool negative[] = {false, true, false, true, false, true};
  for (std::size_t i = 0; i < channels[0].size(); ++i) {
    EXPECT_EQ(channels[0][i], 0.0f) << i;
    // -0.0f == 0.0f holds, so the check above can't see the sign: -0.5 * 0.0 must give -0.0.
    EXPECT_EQ(std::signbit(channels[0][i]), negative[i]) << i;
  }
}

TEST(VolumeEffect, ProductIsTakenInDoubleAndRoundedOnce) {
  // 0x3F800001 * 0.3 rounds differently when the gain is first rounded to float.
  std::vector<std::vector<float>> channels{{1.00000012f, 0.7f, -3.3f}};
  BufferOver buffer(channels);
  CVolumeEffect volume;
  volume.gain = 0.3;
  volume.Process(buffer.record);
  EXPECT_EQ(channels[0][0], static_cast<float>(static_cast<double>(1.00000012f) * 0.3));
  EXPECT_EQ(channels[0][1], static_cast<float>(static_cast<double>(0.7f) * 0.3));
  EXPECT_EQ(channels[0][2], static_cast<float>(static_cast<double>(-3.3f) * 0.3));
}

TEST(VolumeEffect, NoChannelsOrNoSamplesLeaveTheBufferAlone) {
  std::vector<std::vector<float>> none;
  BufferOver empty(none);
  CVolumeEffect volume;
  volume.gain = 2.0;
  EXPECT_EQ(volume.Process(empty.record), 1);

  std::vector<std::vector<float>> channels{{1.0f, 2.0f}};
  // The vector keeps both samples whatever the count, so a loop that ran anyway would leave 2 and
  // 4.
  for (int32_t count : {0, -1, -40000}) {
    BufferOver buffer(channels, count);
    EXPECT_EQ(volume.Process(buffer.record), 1);
    EXPECT_EQ(channels[0], (std::vector<float>{1.0f, 2.0f})) << count;
  }
}

// The plug-in's chain: the filter runs first, the gain reads back the float it stored.
TEST(VolumeEffect, InAChainScalesTheFiltersFloatOutput) {
  const auto input = Noise(5000, 7);
  const StreamFormat format = Format(1, 44100);

  std::vector<std::vector<float>> filteredOnly{input};
  // Each run needs a fresh filter, as a filter carries its history from one buffer to the next.
  CEffectBWBandReject reference;
  reference.SetFormat(&format);
  BufferOver referenceBuffer(filteredOnly);
  reference.Process(referenceBuffer.record);

  std::vector<std::vector<float>> chained{input};
  CVolumeEffect volume;
  CEffectBWBandReject filter;
  volume.gain = 0.3;
  volume.SetNext(&filter);
  volume.SetFormat(&format);
  filter.SetFormat(&format);
  BufferOver chainBuffer(chained);
  EXPECT_EQ(volume.Process(chainBuffer.record), 1);

  // In exact arithmetic the filter and the gain could swap places, both being linear; only
  // rounding tells the orders apart. A count above zero proves that this input can show the order.
  std::size_t differFromScalingFirst = 0;
  std::vector<std::vector<float>> scaledFirst{input};
  for (float& s : scaledFirst[0]) s = static_cast<float>(static_cast<double>(s) * 0.3);
  CEffectBWBandReject other;
  other.SetFormat(&format);
  BufferOver scaledBuffer(scaledFirst);
  other.Process(scaledBuffer.record);

  for (std::size_t i = 0; i < input.size(); ++i) {
    ASSERT_EQ(chained[0][i], static_cast<float>(static_cast<double>(filteredOnly[0][i]) * 0.3))
        << i;
    if (chained[0][i] != scaledFirst[0][i]) ++differFromScalingFirst;
  }
  EXPECT_GT(differFromScalingFirst, 0u);
}

}  // namespace
