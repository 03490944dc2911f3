#include "effects/BaseEffect.h"

CBaseEffect::~CBaseEffect() = default;

void CBaseEffect::SetFormat(const StreamFormat* format) {
  sampleRate = static_cast<int32_t>(format->nSamplesPerSec);
  channelCount = format->nChannels;
}

// The buffer travels by value: each effect gets its own record (its counts are its own) over
// the shared samples and the shared, read-only array of channel pointers.
int CBaseEffect::Process(StreamBuffer buffer) {
  if (next != nullptr) next->Process(buffer);
  return ProcessBlock(buffer) != 0 ? 1 : 0;
}

void CBaseEffect::Prepare() {}

void CBaseEffect::SetNext(CBaseEffect* effect) { next = effect; }

void CBaseEffect::Finish() {}

int CBaseEffect::ProcessBlock(StreamBuffer /*buffer*/) { return 1; }
