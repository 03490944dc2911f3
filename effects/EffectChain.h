// The plug-in's effect chain: a CVolumeEffect at the head and a CEffectBWBandReject as its
// next effect, so the filter runs first and the gain after it. This is the one place that
// gives settings to the two effects and cuts long buffers into blocks: the stream exports and
// the response measurement run their samples through it, and the LV2/LADSPA adapters and the
// command line's fractional notches through the same chain over a CFractionalBandReject.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bandreject/records.h"
#include "effects/BandRejectEffect.h"
#include "effects/FractionalBandReject.h"
#include "effects/VolumeEffect.h"

// What a CFractionalBandReject's chain takes: a port-based host's controls, a notch of a bank.
struct FractionalChainSettings {
  double gain;        // the gain effect's linear factor
  double cutOffFreq;  // the filter's centre frequency, Hz
  double bandWidth;   // the filter's bandwidth, Hz
};

// What the chain takes from a settings record.
struct ChainSettings {
  double gain;         // the gain effect's linear factor
  int32_t cutOffFreq;  // the filter's centre frequency, Hz
  int32_t bandWidth;   // the filter's bandwidth, Hz

  // The same tuning for the fractional filter; whole hertz convert exactly, so it tunes that
  // filter to the same bits.
  operator FractionalChainSettings() const {
    return FractionalChainSettings{gain, static_cast<double>(cutOffFreq),
                                   static_cast<double>(bandWidth)};
  }
};

ChainSettings ChainSettingsOf(const PluginSettings& record);

// Longer buffers go through the chain in blocks of this many samples, one callback each.
constexpr int32_t kBlockSamples = 16384;

// Two effects seen as one chain, BandReject a CEffectBWBandReject or a CFractionalBandReject
// and Tuning what it is tuned by. It holds references only: whoever made the effects owns them
// (a settings record its heap effects, a CPrivateFilterChain its members).
template <class BandReject, class Tuning>
class CFilterChain {
 public:
  // Links head to filter: the filter runs before the gain.
  CFilterChain(CVolumeEffect& head, BandReject& filter);

  // Gives the effects the settings without a format: the filter's coefficients follow at the
  // next Open.
  void Set(const Tuning& settings);
  // Starts a stream: the settings, then the format, to each effect; the filter lowers an
  // over-wide bandwidth in its own copy, computes its coefficients and clears its history.
  void Open(const Tuning& settings, const StreamFormat& format);
  // Gives a running stream new settings: the coefficients follow, the history stays, so the
  // signal goes on without a restart. Real-time safe.
  void Retune(const Tuning& settings);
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
  BandReject& Filter() { return filter_; }

 private:
  int32_t RunBlock(StreamBuffer& block, StreamCallBack deliver, void* context);

  CVolumeEffect& head_;
  BandReject& filter_;
};

// A settings record's chain.
using CEffectChain = CFilterChain<CEffectBWBandReject, ChainSettings>;
extern template class CFilterChain<CEffectBWBandReject, ChainSettings>;
extern template class CFilterChain<CFractionalBandReject, FractionalChainSettings>;

// A chain whose two effects are its own, for users that need no settings record: the
// settings window's private chain, a measurement's, a port-based host's, a bank's notch.
template <class BandReject, class Tuning>
class CPrivateFilterChain {
 public:
  CPrivateFilterChain() : chain_(volume_, bandReject_) {}
  CPrivateFilterChain(const CPrivateFilterChain&) = delete;
  CPrivateFilterChain& operator=(const CPrivateFilterChain&) = delete;

  CFilterChain<BandReject, Tuning>& Chain() { return chain_; }

 private:
  CVolumeEffect volume_;
  BandReject bandReject_;
  CFilterChain<BandReject, Tuning> chain_;
};

using CPrivateChain = CPrivateFilterChain<CEffectBWBandReject, ChainSettings>;
using CPrivateFractionalChain = CPrivateFilterChain<CFractionalBandReject, FractionalChainSettings>;

// Creates a record's chain on the heap, in its two effect fields, with the record's values.
// The record must hold no chain. Throws std::bad_alloc, leaving the record as it was, when
// memory runs out.
void CreateEffectChain(PluginSettings* settings);
// Destroys the record's chain, if any, and clears both fields.
void DestroyEffectChain(PluginSettings* settings);
// The chain a record holds; it must hold one.
CEffectChain ChainOf(PluginSettings& settings);
