// Several notches in one pass, through the library's exports as an audio editor stacks effect
// instances: one settings record and one stream per notch, run one after another over the
// same buffer. The first stream pulls the input through the host's callback; each later one
// takes what the one before left in the buffer. Every record but the last runs at a gain of
// exactly 1, which changes no sample, so the gain is applied once, after the last notch: the
// result is bit for bit that of single runs chained through float files.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "host/cli/NotchOptions.h"
#include "host/cli/PluginLibrary.h"

namespace cli {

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

  std::size_t Size() const { return records_.size(); }
  const PluginSettings& Record(std::size_t i) const { return *records_[i].get(); }

 private:
  // The callback of every record after the first: the samples are in the buffer already, so
  // it only counts out the frames the first stream delivered, block by block.
  struct CPassOn {
    int32_t remaining = 0;
    static int32_t BANDREJECT_CALL Deliver(void* context, StreamBuffer* block);
  };

  const CPluginLibrary& plugin_;
  std::vector<CSettingsRecord> records_;
  std::vector<CPassOn> passOn_;  // one per record after the first
  bool open_ = false;
};

// Makes each file's bank: the settings' own notch first when it counts, then the plan's notches
// for the file's sample rate. Safe to call from several threads at once.
class CNotchBankMaker {
 public:
  // ownNotch: whether the settings' own notch is part of the bank.
  CNotchBankMaker(const CPluginLibrary& plugin, const PluginSettings& settings, bool ownNotch,
                  const CNotchPlan& plan);

  std::vector<Notch> NotchesFor(int sampleRate) const;
  std::unique_ptr<CNotchBank> Make(int sampleRate) const;

 private:
  const CPluginLibrary& plugin_;
  const PluginSettings& settings_;
  const bool ownNotch_;
  const CNotchPlan& plan_;
  // Calls on one record must not overlap: the template is copied under it.
  mutable std::mutex templateLock_;
};

}  // namespace cli
