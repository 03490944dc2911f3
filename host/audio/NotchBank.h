// Several notches in one pass, through the library's exports as an audio editor stacks effect
// instances: one settings record and one stream per notch, run one after another over the
// same buffer. The first stream pulls the input through the host's callback; each later one
// takes what the one before left in the buffer. Every record but the last runs at a gain of
// exactly 1, which changes no sample, so the gain is applied once, after the last notch: the
// result is bit for bit that of single runs chained through float files.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/cli/options/NotchOptions.h"
#include "host/library/PluginLibrary.h"

namespace cli {

// Frames per ProcessStream call: one of the library's blocks. Longer calls ran no faster (the
// library takes them a block at a time, one callback per block) and only took more memory.
constexpr int32_t kBufferFrames = 16384;

class CNotchBank {
 public:
  // One record per notch, copies of settings with the notch's centre and width; at least one
  // notch.
  CNotchBank(const CPluginLibrary& plugin, const PluginSettings& settings,
             const std::vector<Notch>& notches);
  ~CNotchBank();
  CNotchBank(const CNotchBank&) = delete;
  CNotchBank& operator=(const CNotchBank&) = delete;

  // Opens every record's stream on format, the first one pulling its input through input.
  void Open(const StreamFormat& format, StreamCallBack input, void* context);
  // Runs buffer through every notch in turn; returns the frames the input delivered (also in
  // buffer->processedCount), the first ones of the buffer.
  int32_t Process(StreamBuffer* buffer);
  // Closes every stream; nothing when none is open.
  void Close();

  // Runs the open streams to their end over buffers of kBufferFrames frames of channels
  // channels: each buffer is filled by the input and passed through every notch, and its
  // delivered frames go to take, in order, on the calling thread, until one comes back short.
  // With threads above 1 (and as many notches), the notches are split into that many groups
  // run as a pipeline, each group on a thread of its own and the first on the calling thread,
  // buffers handed from one group to the next; the samples are the same. An exception from
  // take ends the run and passes on.
  using Sink = std::function<void(const float* const* channels, int32_t frames)>;
  void Stream(int channels, unsigned threads, const Sink& take);

  std::size_t Size() const { return records_.size(); }
  const PluginSettings& Record(std::size_t i) const { return *records_[i].get(); }

 private:
  // The callback of every record after the first: the samples are in the buffer already, so
  // it only counts out the frames the first stream delivered, block by block.
  struct CPassOn {
    int32_t remaining = 0;
    static int32_t BANDREJECT_CALL Deliver(void* context, StreamBuffer* block);
  };

  class CBuffer;
  class CPipeline;
  // Runs buffer through the records [first, last) after the first record, which delivered
  // delivered frames into it.
  void PassOn(StreamBuffer* buffer, int32_t delivered, std::size_t first, std::size_t last);

  const CPluginLibrary& plugin_;
  std::vector<CSettingsRecord> records_;
  std::vector<CPassOn> passOn_;  // one per record after the first
  bool open_ = false;
};

// Makes each file's bank: the settings' own notch first when it counts, then those of further
// presets, then the plan's notches for the file's sample rate. Safe to call from several
// threads at once.
class CNotchBankMaker {
 public:
  // ownNotch: whether the settings' own notch is part of the bank.
  CNotchBankMaker(const CPluginLibrary& plugin, const PluginSettings& settings, bool ownNotch,
                  std::vector<Notch> presetNotches, const CNotchPlan& plan);

  std::vector<Notch> NotchesFor(int sampleRate) const;
  std::unique_ptr<CNotchBank> Make(int sampleRate) const;

 private:
  const CPluginLibrary& plugin_;
  const PluginSettings& settings_;
  const bool ownNotch_;
  const std::vector<Notch> presetNotches_;
  const CNotchPlan& plan_;
  // Calls on one record must not overlap: the template is copied under it.
  mutable std::mutex templateLock_;
};

// The notches of the places after the first, in order, each checked as a preset to process
// with. Throws CCommandError as LoadSettings does.
std::vector<Notch> LaterPresetNotches(const CPluginLibrary& plugin,
                                      const std::vector<PresetPlace>& places);

}  // namespace cli
