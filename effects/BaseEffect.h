// The effect interface: an effect processes a StreamBuffer in place and may be linked to the
// effect that runs before it.
#pragma once

#include <cstdint>

#include "bandreject/records.h"

class CBaseEffect {
 public:
  CBaseEffect() = default;
  CBaseEffect(const CBaseEffect&) = delete;
  CBaseEffect& operator=(const CBaseEffect&) = delete;

  // The virtual operations keep this order; empty ones are hooks a host interface may call.
  virtual ~CBaseEffect();
  virtual void SetFormat(const StreamFormat* format);
  virtual int Process(StreamBuffer buffer);
  virtual void Prepare();
  virtual void SetNext(CBaseEffect* effect);
  virtual void Finish();
  virtual int ProcessBlock(StreamBuffer buffer);

  int32_t SampleRate() const { return sampleRate; }

 protected:
  // The effect that runs before this one; not owned.
  CBaseEffect* next = nullptr;
  int32_t sampleRate = 0;
  int32_t channelCount = 0;
};
