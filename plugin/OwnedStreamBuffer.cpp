/*
 * Keeps a vector of floats for each channel and a list of pointers to them, which the record
 * refers to.
 */
#include "plugin/OwnedStreamBuffer.h"

COwnedStreamBuffer::COwnedStreamBuffer() : record{} {}

void COwnedStreamBuffer::Allocate(int32_t channels, int32_t count) {
  Release();
  const std::size_t channelCount = channels > 0 ? static_cast<std::size_t>(channels) : 0;
  const std::size_t sampleCount = count > 0 ? static_cast<std::size_t>(count) : 0;
  samples.assign(channelCount, std::vector<float>(sampleCount, 0.0f));
  for (std::vector<float>& channel : samples) pointers.push_back(channel.data());
  // Taken after the last push_back, because a growing list can move and would leave the record
  // pointing at freed memory.
  record.channelsBegin = pointers.data();
  record.channelsEnd = pointers.data() + pointers.size();
  record.channelsCapacityEnd = record.channelsEnd;
  record.sampleCount = static_cast<int32_t>(sampleCount);
}

void COwnedStreamBuffer::Release() {
  std::vector<std::vector<float>>().swap(samples);
  std::vector<float*>().swap(pointers);
  record = StreamBuffer{};
}
