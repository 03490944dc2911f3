// The plug-in's effect chain: a CVolumeEffect at the head and a CEffectBWBandReject as its
// next effect, so the filter runs first and the gain after it. This is the one place that
// gives settings to the two effects and cuts long buffers into blocks: the stream exports,
// the response measurement and the LV2/LADSPA adapters all run their samples through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bandreject/records.h"
#include "effects/BandRejectEffect.h"
#include "effects/VolumeEffect.h"

// What the chain takes from a settings record, or from a port-based host's controls.
struct ChainSettings {
  double gain;        // the gain effect's linear factor
  double cutOffFreq;  // the filter's centre frequency, Hz (a record's: whole hertz)
  double bandWidth;   // the filter's bandwidth, Hz (a record's: whole hertz)
};

ChainSettings ChainSettingsOf(const PluginSettings& record);

// Longer buffers go through the chain in blocks of this many samples, one callback each.
constexpr int32_t kBlockSamples = 16384;

// Two effects seen as one chain. It holds references only: whoever made the effects owns
// them (a settings record its heap effects, a CPrivateChain its members).
class CEffectChain {
 public:
  // Links head to filter: the filter runs before the gain.
  CEffectChain(CVolumeEffect& head, CEffectBWBandReject& filter);

  // Gives the effects the settings without a format: the filter's coefficients follow at the
  // next Open.
  void Set(const ChainSettings& settings);
  // Starts a stream: the settings, then the format, to each effect; the filter lowers an
  // over-wide bandwidth in its own copy, computes its coefficients and clears its history.
  void Open(const ChainSettings& settings, const StreamFormat& format);
  // Gives a running stream new settings: the coefficients follow, the history stays, so the
  // signal goes on without a restart. Real-time safe.
  void Retune(const ChainSettings& settings);
  void SetGain(double gain) { head_.gain = gain; }

  // One block through the filter, then the gain, in place. Real-time safe.
  void Run(const StreamBuffer& block);

  // Pulls a buffer through the chain, in blocks of at most kBlockSamples samples: for each
  // block, deliver(context, block) first (its result counts as the samples of the block
  // delivered, and is written to the block's processedCount), then the chain over the block.
  // A buffer of at most kBlockSamples samples is its own block; a longer one is cut into block
  // records over its channels. A result short of its block (compared unsigned) ends the pass
  // after that block. Returns the samples delivered, also written to the buffer's
  // processedCount. The buffer's count is read again before every block.
  //
  // Allocates nothing for buffers of up to kInlineChannels channels (real-time safe); the
  // block record of a long buffer with more channels takes its pointer array from the heap.
  int32_t RunInBlocks(StreamBuffer& buffer, StreamCallBack deliver, void* context);
  static constexpr std::size_t kInlineChannels = 64;

  CVolumeEffect& Head() { return head_; }
  CEffectBWBandReject& Filter() { return filter_; }

 private:
  int32_t RunBlock(StreamBuffer& block, StreamCallBack deliver, void* context);

  CVolumeEffect& head_;
  CEffectBWBandReject& filter_;
};

// A chain whose two effects are its own, for users that need no settings record: the
// settings window's private chain, a measurement's, a port-based host's.
class CPrivateChain {
 public:
  CPrivateChain() : chain_(volume_, bandReject_) {}
  CPrivateChain(const CPrivateChain&) = delete;
  CPrivateChain& operator=(const CPrivateChain&) = delete;

  CEffectChain& Chain() { return chain_; }

 private:
  CVolumeEffect volume_;
  CEffectBWBandReject bandReject_;
  CEffectChain chain_;
};

// Creates a record's chain on the heap, in its two effect fields, with the record's values.
// The record must hold no chain. Throws std::bad_alloc, leaving the record as it was, when
// memory runs out.
void CreateEffectChain(PluginSettings* settings);
// Destroys the record's chain, if any, and clears both fields.
void DestroyEffectChain(PluginSettings* settings);
// The chain a record holds; it must hold one.
CEffectChain ChainOf(PluginSettings& settings);
