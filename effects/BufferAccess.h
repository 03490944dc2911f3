// Read access to a StreamBuffer record for the effects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bandreject/records.h"

inline std::size_t ChannelCount(const StreamBuffer& buffer) {
  if (buffer.channelsBegin == nullptr || buffer.channelsEnd < buffer.channelsBegin) return 0;
  return static_cast<std::size_t>(buffer.channelsEnd - buffer.channelsBegin);
}

// Samples per channel that an effect processes. A negative count would, compared unsigned,
// run far past the host's arrays; it processes nothing instead.
inline uint32_t SamplesToProcess(const StreamBuffer& buffer) {
  return buffer.sampleCount > 0 ? static_cast<uint32_t>(buffer.sampleCount) : 0u;
}
