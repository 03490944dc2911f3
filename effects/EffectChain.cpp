/*
 * Pulls audio from a callback, filters and scales it in place, and manages the effects that a
 * settings record owns. RunInBlocks passes a short buffer on whole or cuts up a long one, RunBlock
 * has the callback fill each piece, and Run then processes it. Open has to come before the first
 * pass, since it gives the filter its format; Retune then changes the settings between passes. A
 * chain object is only a view of two effects, so ChainOf can build one whenever it is needed.
 */
#include "effects/EffectChain.h"

#include <memory>

#include "effects/BufferAccess.h"

namespace {

// A negative result, or one larger than the block, counts as the whole block.
bool FellShort(int32_t delivered, const StreamBuffer& block) {
  // A result of -1 casts to 4294967295, which is not below 16384.
  return static_cast<uint32_t>(delivered) < static_cast<uint32_t>(block.sampleCount);
}

}  // namespace

ChainSettings ChainSettingsOf(const PluginSettings& record) {
  return ChainSettings{record.dryOut, record.cutOffFreq, record.bandWidth};
}

template <class BandReject, class Tuning>
CFilterChain<BandReject, Tuning>::CFilterChain(CVolumeEffect& head, BandReject& filter)
    : head_(head), filter_(filter) {
  // CBaseEffect::Process called on the head follows this link before the head's own block.
  head_.SetNext(&filter_);
}

template <class BandReject, class Tuning>
void CFilterChain<BandReject, Tuning>::Set(const Tuning& settings) {
  head_.gain = settings.gain;
  filter_.cutOffFreq = settings.cutOffFreq;
  filter_.bandWidth = settings.bandWidth;
}

// Set comes before the formats because the filter tunes itself in SetFormat from the fields that
// Set wrote.
template <class BandReject, class Tuning>
void CFilterChain<BandReject, Tuning>::Open(const Tuning& settings, const StreamFormat& format) {
  head_.Prepare();
  Set(settings);
  // Each effect gets the format itself: SetFormat does not travel along the chain.
  head_.SetFormat(&format);
  filter_.SetFormat(&format);
}

template <class BandReject, class Tuning>
void CFilterChain<BandReject, Tuning>::Retune(const Tuning& settings) {
  Set(settings);
  filter_.Retune();
}

template <class BandReject, class Tuning>
void CFilterChain<BandReject, Tuning>::Run(const StreamBuffer& block) {
  filter_.ProcessBlockThenGain(block, head_);
}

template <class BandReject, class Tuning>
int32_t CFilterChain<BandReject, Tuning>::RunBlock(StreamBuffer& block, StreamCallBack deliver,
                                                   void* context) {
  const int32_t delivered = deliver(context, &block);
  // The chain sees the channel pointers and the count as the callback left them.
  Run(block);
  // Written after the callback, so this replaces whatever it left in processedCount.
  block.processedCount = delivered;
  return delivered;
}

template <class BandReject, class Tuning>
int32_t CFilterChain<BandReject, Tuning>::RunInBlocks(StreamBuffer& buffer, StreamCallBack deliver,
                                                      void* context) {
  // An empty or negative count also ends here, so the callback still runs once.
  if (buffer.sampleCount <= kBlockSamples) return RunBlock(buffer, deliver, context);

  const std::size_t channelCount = ChannelCount(buffer);
  float* inlineChannels[kInlineChannels];
  std::unique_ptr<float*[]> heapChannels;
  float** channels = inlineChannels;
  if (channelCount > kInlineChannels) {
    heapChannels.reset(new float*[channelCount]);
    channels = heapChannels.get();
  }
  StreamBuffer block{};
  block.channelsBegin = channels;
  block.channelsEnd = channels + channelCount;
  block.channelsCapacityEnd = block.channelsEnd;

  // Runs `length` samples from `offset` on as one block.
  auto runBlock = [&](int32_t offset, int32_t length) {
    // Count and pointers are set afresh for each block, as the callback may have changed them in
    // the last one.
    block.sampleCount = length;
    for (std::size_t c = 0; c < channelCount; ++c) {
      float* source = buffer.channelsBegin[c];
      channels[c] = source == nullptr ? nullptr : source + offset;
    }
    return RunBlock(block, deliver, context);
  };
  auto finish = [&](int32_t result) {
    buffer.processedCount = result;
    return result;
  };

  for (int32_t i = 0; i < buffer.sampleCount / kBlockSamples; ++i) {
    const int32_t delivered = runBlock(kBlockSamples * i, kBlockSamples);
    // Earlier blocks count as full, so 100 samples delivered in the second give 16384 + 100 =
    // 16484.
    if (FellShort(delivered, block)) return finish(kBlockSamples * i + delivered);
  }
  const int32_t fullBlocks = buffer.sampleCount / kBlockSamples;
  // 40000 samples make two full blocks, 32768 samples, and a remainder of 7232.
  const int32_t remainder = buffer.sampleCount % kBlockSamples;
  if (remainder == 0) return finish(buffer.sampleCount);

  const int32_t delivered = runBlock(kBlockSamples * fullBlocks, remainder);
  return finish(FellShort(delivered, block) ? kBlockSamples * fullBlocks + delivered
                                            : buffer.sampleCount);
}

// The template bodies are visible only here, so another pairing of effect and settings needs its
// own line here to link.
template class CFilterChain<CEffectBWBandReject, ChainSettings>;
template class CFilterChain<CFractionalBandReject, FractionalChainSettings>;

void CreateEffectChain(PluginSettings* settings) {
  // Both effects or neither: when the second allocation fails, the record holds no half chain.
  auto volume = std::make_unique<CVolumeEffect>();
  auto bandReject = std::make_unique<CEffectBWBandReject>();
  settings->volumeEffect = volume.release();
  settings->bandRejectEffect = bandReject.release();
  ChainOf(*settings).Set(ChainSettingsOf(*settings));
}

void DestroyEffectChain(PluginSettings* settings) {
  // Destroying an effect never destroys the one it links to: both go separately.
  delete settings->volumeEffect;
  // Cleared so that a second call deletes null, which does nothing.
  settings->volumeEffect = nullptr;
  delete settings->bandRejectEffect;
  settings->bandRejectEffect = nullptr;
}

CEffectChain ChainOf(PluginSettings& settings) {
  return CEffectChain(*settings.volumeEffect, *settings.bandRejectEffect);
}
