// Several notches in one pass, as an audio editor stacks effect instances, run one after
// another over the same buffer. A notch in whole hertz is an instance of the loaded library: a
// settings record of its own and a stream through the exports. A notch with a fraction of a
// hertz, which no record holds, runs through this program's own copy of the effect chain the
// library is built from (effects/): the same coefficients, the same loop. A notch for some
// channels only is handed the others as null channel pointers, which the filter skips.
//
// The first instance pulls the input through the host's callback when it serves every channel;
// otherwise the bank calls the callback itself before the first notch. Each later notch takes
// what the one before left in the buffer. Every notch but the last runs at a gain of exactly 1,
// which changes no sample, so the gain is applied once, with the last notch (and, for the
// channels the last notch does not serve, after it by the bank itself, with the gain effect's
// own multiplication): each channel comes out bit for bit as single runs of its notches chained
// through float files would leave it.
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
  // The bank of notches, in order (none: the gain alone): each in whole hertz a record copied from
  // settings with the notch's centre and width, each other one the program's own chain; the
  // gain is settings'. This is the entry for any list of notches, those of the options as those
  // an analysis finds.
  CNotchBank(const CPluginLibrary& plugin, const PluginSettings& settings,
             const std::vector<Notch>& notches);
  ~CNotchBank();
  CNotchBank(const CNotchBank&) = delete;
  CNotchBank& operator=(const CNotchBank&) = delete;

  // Opens every notch's stream on format, the input coming through input.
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

  const std::vector<Notch>& Notches() const { return notches_; }

 private:
  class CStage;
  class CLibraryStage;
  class COwnStage;
  class CGainStage;
  class CBuffer;
  class CPipeline;

  // Fills buffer from the input, through the first notch when it pulls; returns the frames
  // delivered.
  int32_t Fill(StreamBuffer* buffer);
  // The first notch that Fill leaves to PassOn.
  std::size_t FirstHanded() const { return puller_ != nullptr ? 1 : 0; }
  // Runs buffer, into which the input delivered delivered frames, through the notches
  // [first, last), and the gain when last is the end.
  void PassOn(StreamBuffer* buffer, int32_t delivered, std::size_t first, std::size_t last);

  const std::vector<Notch> notches_;
  std::vector<std::unique_ptr<CStage>> stages_;
  // The first notch, when it pulls the input (an instance for every channel); else the bank
  // calls the input itself.
  CLibraryStage* puller_ = nullptr;
  // The gain of the channels the last notch does not serve, after it.
  std::unique_ptr<CGainStage> gain_;
  StreamCallBack input_ = nullptr;
  void* context_ = nullptr;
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

  // found: notches of the file's own (those --auto found), after all the others.
  std::vector<Notch> NotchesFor(int sampleRate, const std::vector<Notch>& found = {}) const;
  const CNotchPlan& Plan() const { return plan_; }
  // The bank of NotchesFor(sampleRate, found).
  std::unique_ptr<CNotchBank> Make(int sampleRate, const std::vector<Notch>& found = {}) const;
  // A bank of the notches given, with the settings' gain: for notches a file's analysis found
  // rather than those of the options.
  std::unique_ptr<CNotchBank> Make(const std::vector<Notch>& notches) const;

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
