#include <gtest/gtest.h>

#include <vector>

#include "effects/EffectChain.h"
#include "tests/effects/Signals.h"

namespace {

using Channels = std::vector<std::vector<float>>;

struct Blocks {
  std::vector<int32_t> counts;
  std::vector<std::ptrdiff_t> offsets;  // of the last channel's pointer from its array's start
  const Channels* channels = nullptr;
};

int32_t BANDREJECT_CALL RecordBlock(void* context, StreamBuffer* block) {
  auto& blocks = *static_cast<Blocks*>(context);
  blocks.counts.push_back(block->sampleCount);
  const std::size_t last = blocks.channels->size() - 1;
  blocks.offsets.push_back(block->channelsBegin[last] - (*blocks.channels)[last].data());
  return block->sampleCount;
}

// A long buffer is cut into blocks over all its channels, however many: a block record of
// more channels than the chain holds inline takes its pointers from the heap, with the same
// blocks and the same samples.
TEST(EffectChain, CutsLongBuffersIntoBlocksOverEveryChannel) {
  constexpr int32_t kLength = 40000;
  for (std::size_t channelCount : {std::size_t{3}, CEffectChain::kInlineChannels + 6}) {
    Channels input;
    for (std::size_t c = 0; c < channelCount; ++c) {
      input.push_back(Noise(kLength, static_cast<uint32_t>(c + 1)));
    }
    const StreamFormat format = Format(static_cast<uint16_t>(channelCount), 48000);
    const ChainSettings settings{0.7, 2500, 300};

    // The plain way: the filter over the whole buffer, then the gain.
    Channels expected = input;
    {
      CVolumeEffect gain;
      CEffectBWBandReject filter;
      gain.gain = settings.gain;
      filter.cutOffFreq = settings.cutOffFreq;
      filter.bandWidth = settings.bandWidth;
      filter.SetFormat(&format);
      BufferOver whole(expected);
      filter.ProcessBlock(whole.record);
      gain.ProcessBlock(whole.record);
    }

    Channels actual = input;
    CPrivateChain chain;
    chain.Chain().Open(settings, format);
    BufferOver buffer(actual);
    Blocks blocks;
    blocks.channels = &actual;
    EXPECT_EQ(chain.Chain().RunInBlocks(buffer.record, RecordBlock, &blocks), kLength);
    EXPECT_EQ(buffer.record.processedCount, kLength);
    EXPECT_EQ(blocks.counts, (std::vector<int32_t>{16384, 16384, 7232})) << channelCount;
    EXPECT_EQ(blocks.offsets, (std::vector<std::ptrdiff_t>{0, 16384, 32768})) << channelCount;
    for (std::size_t c = 0; c < channelCount; ++c) {
      EXPECT_TRUE(SameBits(actual[c], expected[c])) << channelCount << " channels, channel " << c;
    }
  }
}

}  // namespace
