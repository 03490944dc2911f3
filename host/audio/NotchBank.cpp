#include "host/audio/NotchBank.h"

#include <algorithm>
#include <condition_variable>
#include <deque>

#include "effects/EffectChain.h"
#include "effects/VolumeEffect.h"
#include "host/CommandError.h"
#include "host/audio/JoinedThreads.h"
#include "host/library/PresetStore.h"

namespace cli {

namespace {

// A record's own notch, for every channel.
Notch NotchOf(const PluginSettings& record) {
  return Notch{static_cast<double>(record.cutOffFreq), static_cast<double>(record.bandWidth)};
}

}  // namespace

// One notch of an open bank.
class CNotchBank::CStage {
 public:
  explicit CStage(const CChannelSet& channels) : channels_(channels) {}
  virtual ~CStage() = default;
  CStage(const CStage&) = delete;
  CStage& operator=(const CStage&) = delete;

  // Opens the notch's stream on format.
  virtual void Open(const StreamFormat& format) = 0;
  // Runs the notch over its channels of buffer, into which the input delivered delivered frames.
  void Run(StreamBuffer* buffer, int32_t delivered) {
    if (channels_.IsEvery()) {
      RunOver(buffer, delivered);
      return;
    }
    // Its channels only: the others are null pointers, which the filter skips.
    const std::size_t count = static_cast<std::size_t>(buffer->channelsEnd - buffer->channelsBegin);
    for (std::size_t c = 0; c < count && c < view_.size(); ++c) {
      view_[c] = channels_.Has(static_cast<int>(c)) ? buffer->channelsBegin[c] : nullptr;
    }
    StreamBuffer view = *buffer;
    view.channelsBegin = view_.data();
    view.channelsEnd = view_.data() + std::min(count, view_.size());
    view.channelsCapacityEnd = view.channelsEnd;
    RunOver(&view, delivered);
  }
  virtual void Close() = 0;

 protected:
  void MakeView(const StreamFormat& format) { view_.assign(format.nChannels, nullptr); }
  virtual void RunOver(StreamBuffer* buffer, int32_t delivered) = 0;

 private:
  const CChannelSet channels_;
  std::vector<float*> view_;
};

// A notch in whole hertz: an instance of the loaded library, with its record and stream.
class CNotchBank::CLibraryStage final : public CStage {
 public:
  CLibraryStage(const CPluginLibrary& plugin, const PluginSettings& settings, const Notch& notch,
                double gain)
      : CStage(notch.channels), plugin_(plugin), record_(plugin.Copy(settings)) {
    record_->cutOffFreq = static_cast<int32_t>(notch.center);
    record_->bandWidth = static_cast<int32_t>(notch.width);
    record_->dryOut = gain;
  }
  ~CLibraryStage() override { Close(); }

  // Makes the notch pull its samples from input (the first notch of a bank, serving every
  // channel) rather than be handed them. Before Open.
  void PullFrom(StreamCallBack input, void* context) {
    plugin_.SetStreamCallBack(input, context, record_.get());
    pulls_ = true;
  }
  void Open(const StreamFormat& format) override {
    MakeView(format);
    if (!pulls_) plugin_.SetStreamCallBack(&CPassOn::Deliver, &passOn_, record_.get());
    plugin_.OpenStream(record_.get(), &format);
    open_ = true;
  }
  // A buffer through the input and the notch; returns the frames delivered.
  int32_t Pull(StreamBuffer* buffer) {
    plugin_.ProcessStream(buffer, record_.get());
    return buffer->processedCount;
  }
  void Close() override {
    if (open_) plugin_.CloseStream(record_.get());
    open_ = false;
  }

 private:
  // The callback of a notch after the first: the samples are in the buffer already, so it only
  // counts out the frames the input delivered, block by block.
  struct CPassOn {
    int32_t remaining = 0;
    static int32_t BANDREJECT_CALL Deliver(void* context, StreamBuffer* block) {
      auto* self = static_cast<CPassOn*>(context);
      const int32_t n = std::clamp(self->remaining, 0, std::max(block->sampleCount, 0));
      self->remaining -= n;
      return n;
    }
  };

  void RunOver(StreamBuffer* buffer, int32_t delivered) override {
    passOn_.remaining = delivered;
    plugin_.ProcessStream(buffer, record_.get());
  }

  const CPluginLibrary& plugin_;
  CSettingsRecord record_;
  CPassOn passOn_;
  bool pulls_ = false;
  bool open_ = false;
};

// A notch with a fraction of a hertz: the program's own effect chain over the filter in
// fractions of a hertz, which shares the library's coefficients and passes, tuned where no
// record can be. It takes a buffer as the library takes one of a block's length: the filter,
// then the gain, over the whole buffer.
class CNotchBank::COwnStage final : public CStage {
 public:
  COwnStage(const Notch& notch, double gain)
      : CStage(notch.channels), settings_{gain, notch.center, notch.width} {}

  void Open(const StreamFormat& format) override {
    MakeView(format);
    chain_.Chain().Open(settings_, format);
  }
  void Close() override {}

 private:
  void RunOver(StreamBuffer* buffer, int32_t /*delivered*/) override {
    chain_.Chain().Run(*buffer);
  }

  const FractionalChainSettings settings_;
  CPrivateFractionalChain chain_;
};

// The gain for the channels the last notch does not serve, which it gives its own.
class CNotchBank::CGainStage final : public CStage {
 public:
  CGainStage(const CChannelSet& channels, double gain) : CStage(channels) { volume_.gain = gain; }

  void Open(const StreamFormat& format) override { MakeView(format); }
  void Close() override {}

 private:
  void RunOver(StreamBuffer* buffer, int32_t /*delivered*/) override {
    volume_.ProcessBlock(*buffer);
  }

  CVolumeEffect volume_;
};

CNotchBank::CNotchBank(const CPluginLibrary& plugin, const PluginSettings& settings,
                       const std::vector<Notch>& notches)
    : notches_(notches) {
  // Without a notch (--auto found nothing) only the gain is left, where it is not 1.
  const CChannelSet every;
  const CChannelSet& last = notches.empty() ? every : notches.back().channels;
  if (notches.empty() && settings.dryOut != 1.0) {
    gain_ = std::make_unique<CGainStage>(every, settings.dryOut);
  } else if (!last.IsEvery() && settings.dryOut != 1.0) {
    gain_ = std::make_unique<CGainStage>(last.Others(), settings.dryOut);
  }
  stages_.reserve(notches.size());
  for (std::size_t i = 0; i < notches.size(); ++i) {
    const double gain = i + 1 == notches.size() ? settings.dryOut : 1.0;
    if (notches[i].WholeHertz()) {
      auto stage = std::make_unique<CLibraryStage>(plugin, settings, notches[i], gain);
      if (i == 0 && notches[i].channels.IsEvery()) puller_ = stage.get();
      stages_.push_back(std::move(stage));
    } else {
      stages_.push_back(std::make_unique<COwnStage>(notches[i], gain));
    }
  }
}

CNotchBank::~CNotchBank() { Close(); }

void CNotchBank::Open(const StreamFormat& format, StreamCallBack input, void* context) {
  Close();
  input_ = input;
  context_ = context;
  open_ = true;
  if (puller_ != nullptr) puller_->PullFrom(input, context);
  for (const std::unique_ptr<CStage>& stage : stages_) stage->Open(format);
  if (gain_ != nullptr) gain_->Open(format);
}

int32_t CNotchBank::Fill(StreamBuffer* buffer) {
  if (puller_ != nullptr) return puller_->Pull(buffer);
  const int32_t delivered = input_(context_, buffer);
  buffer->processedCount = delivered;
  return delivered;
}

int32_t CNotchBank::Process(StreamBuffer* buffer) {
  const int32_t delivered = Fill(buffer);
  PassOn(buffer, delivered, FirstHanded(), stages_.size());
  return delivered;
}

void CNotchBank::PassOn(StreamBuffer* buffer, int32_t delivered, std::size_t first,
                        std::size_t last) {
  for (std::size_t i = first; i < last; ++i) stages_[i]->Run(buffer, delivered);
  if (last == stages_.size() && gain_ != nullptr) gain_->Run(buffer, delivered);
  buffer->processedCount = delivered;
}

// A host buffer: a channel array of kBufferFrames floats per channel.
class CNotchBank::CBuffer {
 public:
  explicit CBuffer(int channels)
      : samples_(static_cast<std::size_t>(channels) * kBufferFrames),
        pointers_(static_cast<std::size_t>(channels)) {
    for (std::size_t c = 0; c < pointers_.size(); ++c) {
      pointers_[c] = samples_.data() + c * kBufferFrames;
    }
    record_.channelsBegin = pointers_.data();
    record_.channelsEnd = pointers_.data() + pointers_.size();
    record_.channelsCapacityEnd = record_.channelsEnd;
  }

  // The record for the next call: the whole buffer, nothing delivered yet.
  StreamBuffer* Next() {
    record_.sampleCount = kBufferFrames;
    record_.processedCount = 0;
    return &record_;
  }
  StreamBuffer* Record() { return &record_; }
  const float* const* Channels() const { return pointers_.data(); }

  int32_t delivered = 0;

 private:
  std::vector<float> samples_;
  std::vector<float*> pointers_;
  StreamBuffer record_{};
};

// Groups of records on threads of their own, joined by queues of buffers: queue g feeds group
// g (group 0 runs on the caller's thread and is fed by nobody), the last queue returns the
// finished buffers to the caller.
class CNotchBank::CPipeline {
 public:
  CPipeline(CNotchBank& bank, int channels, unsigned groups) : bank_(bank), queues_(groups) {
    // Enough buffers for every group to work on one while the caller fills the next.
    for (unsigned i = 0; i < groups + 1; ++i)
      buffers_.push_back(std::make_unique<CBuffer>(channels));
    const std::size_t notches = bank.stages_.size();
    for (unsigned g = 0; g <= groups; ++g) bounds_.push_back(g * notches / groups);
    for (unsigned g = 1; g < groups; ++g) threads_.Start([this, g] { RunGroup(g); });
  }
  CPipeline(const CPipeline&) = delete;
  CPipeline& operator=(const CPipeline&) = delete;

  void Run(const Sink& take) {
    std::size_t inFlight = 0;
    for (std::size_t next = 0;; ++next) {
      CBuffer* buffer = nullptr;
      if (next < buffers_.size()) {
        buffer = buffers_[next].get();
      } else {
        buffer = Finished(take);
        --inFlight;
      }
      StreamBuffer* call = buffer->Next();
      buffer->delivered = bank_.Fill(call);
      bank_.PassOn(call, buffer->delivered, bank_.FirstHanded(), bounds_[1]);
      Hand(buffer, 1);
      ++inFlight;
      if (buffer->delivered < kBufferFrames) break;
    }
    while (inFlight-- > 0) Finished(take);
  }

 private:
  // Waits for the oldest buffer to come out of the last group and gives it to take.
  CBuffer* Finished(const Sink& take) {
    CBuffer* buffer = Take(0);
    take(buffer->Channels(), buffer->delivered);
    return buffer;
  }

  void RunGroup(unsigned group) {
    for (;;) {
      CBuffer* buffer = Take(group);
      if (buffer == nullptr) return;
      bank_.PassOn(buffer->Record(), buffer->delivered, bounds_[group], bounds_[group + 1]);
      Hand(buffer, group + 1);
    }
  }

  // Queue index of group g's input; the caller's returns come through queue 0.
  void Hand(CBuffer* buffer, unsigned group) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queues_[group % queues_.size()].push_back(buffer);
    }
    changed_.notify_all();
  }
  // Null once the pipeline closes.
  CBuffer* Take(unsigned queue) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !queues_[queue].empty(); });
    if (queues_[queue].empty()) return nullptr;
    CBuffer* buffer = queues_[queue].front();
    queues_[queue].pop_front();
    return buffer;
  }

  CNotchBank& bank_;
  std::vector<std::unique_ptr<CBuffer>> buffers_;
  std::vector<std::size_t> bounds_;  // group g runs records [bounds_[g], bounds_[g + 1])
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::deque<CBuffer*>> queues_;
  bool closed_ = false;
  // Last, so that the groups end before what they use goes.
  CJoinedThreads threads_{[this] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }};
};

void CNotchBank::Stream(int channels, unsigned threads, const Sink& take) {
  const auto groups = static_cast<unsigned>(std::min<std::size_t>(threads, stages_.size()));
  if (groups > 1) {
    CPipeline(*this, channels, groups).Run(take);
    return;
  }
  CBuffer buffer(channels);
  for (;;) {
    const int32_t delivered = Process(buffer.Next());
    take(buffer.Channels(), delivered);
    if (delivered < kBufferFrames) return;
  }
}

void CNotchBank::Close() {
  if (!open_) return;
  for (const std::unique_ptr<CStage>& stage : stages_) stage->Close();
  open_ = false;
}

CNotchBankMaker::CNotchBankMaker(const CPluginLibrary& plugin, const PluginSettings& settings,
                                 bool ownNotch, std::vector<Notch> presetNotches,
                                 const CNotchPlan& plan)
    : plugin_(plugin),
      settings_(settings),
      ownNotch_(ownNotch),
      presetNotches_(std::move(presetNotches)),
      plan_(plan) {}

std::vector<Notch> CNotchBankMaker::NotchesFor(int sampleRate,
                                               const std::vector<Notch>& found) const {
  std::vector<Notch> notches;
  if (ownNotch_) notches.push_back(NotchOf(settings_));
  notches.insert(notches.end(), presetNotches_.begin(), presetNotches_.end());
  const std::vector<Notch> more = plan_.Notches(sampleRate, settings_.bandWidth);
  notches.insert(notches.end(), more.begin(), more.end());
  notches.insert(notches.end(), found.begin(), found.end());
  return notches;
}

std::unique_ptr<CNotchBank> CNotchBankMaker::Make(int sampleRate,
                                                  const std::vector<Notch>& found) const {
  return Make(NotchesFor(sampleRate, found));
}

std::unique_ptr<CNotchBank> CNotchBankMaker::Make(const std::vector<Notch>& notches) const {
  std::lock_guard<std::mutex> lock(templateLock_);
  return std::make_unique<CNotchBank>(plugin_, settings_, notches);
}

std::vector<Notch> LaterPresetNotches(const CPluginLibrary& plugin,
                                      const std::vector<PresetPlace>& places) {
  std::vector<Notch> notches;
  for (std::size_t i = 1; i < places.size(); ++i) {
    const CSettingsRecord record = LoadSettings(plugin, places[i], SettingsOverrides{});
    notches.push_back(NotchOf(*record.get()));
  }
  return notches;
}

}  // namespace cli
