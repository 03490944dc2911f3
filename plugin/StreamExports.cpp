// The stream exports: open a record's chain on a format, pull buffers through the host's
// callback and the chain, close the chain.
#include <vector>

#include "bandreject/bandreject.h"
#include "effects/BandRejectEffect.h"
#include "effects/VolumeEffect.h"
#include "plugin/EffectChain.h"

namespace {

// Longer buffers are cut into blocks of this many samples, one callback each.
constexpr int32_t kBlockSamples = 16384;

int32_t ProcessBlockThroughChain(StreamBuffer* buffer, PluginSettings* settings) {
  const int32_t delivered = settings->streamCallback(settings->callbackContext, buffer);
  // The chain sees the channel pointers and the count as the callback left them.
  RunEffectChain(settings, *buffer);
  buffer->processedCount = delivered;
  return delivered;
}

// A callback result short of the block ends the stream call; a negative one, or one larger
// than the block, counts as the whole block.
bool FellShort(int32_t delivered, const StreamBuffer& block) {
  return static_cast<uint32_t>(delivered) < static_cast<uint32_t>(block.sampleCount);
}

int32_t ProcessInBlocks(StreamBuffer* buffer, PluginSettings* settings) {
  const std::size_t channelCount =
      buffer->channelsBegin == nullptr
          ? 0
          : static_cast<std::size_t>(buffer->channelsEnd - buffer->channelsBegin);
  std::vector<float*> blockChannels(channelCount);
  StreamBuffer block{};
  block.channelsBegin = blockChannels.data();
  block.channelsEnd = blockChannels.data() + channelCount;
  block.channelsCapacityEnd = block.channelsEnd;

  // Runs `length` samples from `offset` on as one block.
  auto runBlock = [&](int32_t offset, int32_t length) {
    block.sampleCount = length;
    for (std::size_t c = 0; c < channelCount; ++c) {
      blockChannels[c] = buffer->channelsBegin[c] + offset;
    }
    return ProcessBlockThroughChain(&block, settings);
  };
  auto finish = [&](int32_t result) {
    buffer->processedCount = result;
    return result;
  };

  // The count is read from the host's record again for every block.
  for (int32_t i = 0; i < buffer->sampleCount / kBlockSamples; ++i) {
    const int32_t delivered = runBlock(kBlockSamples * i, kBlockSamples);
    if (FellShort(delivered, block)) return finish(kBlockSamples * i + delivered);
  }
  const int32_t fullBlocks = buffer->sampleCount / kBlockSamples;
  const int32_t remainder = buffer->sampleCount % kBlockSamples;
  if (remainder == 0) return finish(buffer->sampleCount);

  const int32_t delivered = runBlock(kBlockSamples * fullBlocks, remainder);
  return finish(FellShort(delivered, block) ? kBlockSamples * fullBlocks + delivered
                                            : buffer->sampleCount);
}

}  // namespace

extern "C" {

int BANDREJECT_CALL OpenStream(PluginSettings* settings, const StreamFormat* format) {
  // 0 means "built": without a record or a format nothing is built.
  if (settings == nullptr || format == nullptr) return -1;
  DestroyEffectChain(settings);
  CreateEffectChain(settings);
  CVolumeEffect* volume = settings->volumeEffect;
  CEffectBWBandReject* bandReject = settings->bandRejectEffect;
  volume->Prepare();
  volume->gain = settings->dryOut;
  volume->SetFormat(format);
  bandReject->cutOffFreq = settings->cutOffFreq;
  bandReject->bandWidth = settings->bandWidth;
  bandReject->SetFormat(format);
  return 0;
}

int32_t BANDREJECT_CALL ProcessStream(StreamBuffer* buffer, PluginSettings* settings) {
  if (buffer == nullptr || settings == nullptr) return 0;
  if (settings->volumeEffect == nullptr || settings->bandRejectEffect == nullptr ||
      settings->streamCallback == nullptr) {
    buffer->processedCount = 0;
    return 0;
  }
  if (buffer->sampleCount <= kBlockSamples) return ProcessBlockThroughChain(buffer, settings);
  return ProcessInBlocks(buffer, settings);
}

int BANDREJECT_CALL CloseStream(PluginSettings* settings) {
  if (settings != nullptr) DestroyEffectChain(settings);
  return 1;
}

}  // extern "C"
