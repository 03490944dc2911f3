/*
 * Walks the block channel by channel, overwriting each sample with its scaled value.
 */
#include "effects/VolumeEffect.h"

#include "effects/BufferAccess.h"

int CVolumeEffect::ProcessBlock(StreamBuffer buffer) {
  const std::size_t channels = ChannelCount(buffer);
  const uint32_t count = SamplesToProcess(buffer);
  for (std::size_t c = 0; c < channels; ++c) {
    float* samples = buffer.channelsBegin[c];
    if (samples == nullptr) continue;
    for (uint32_t n = 0; n < count; ++n) {
      // Same arithmetic as Scaled in the kernels, so both round alike; nothing clips.
      samples[n] = static_cast<float>(static_cast<double>(samples[n]) * gain);
    }
  }
  return 1;
}
