#include "host/audio/NotchBank.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

#include "host/CommandError.h"
#include "host/library/PresetStore.h"

namespace cli {

CNotchBank::CNotchBank(const CPluginLibrary& plugin, const PluginSettings& settings,
                       const std::vector<Notch>& notches)
    : plugin_(plugin) {
  if (notches.empty()) throw CCommandError("no notch to run");
  records_.reserve(notches.size());
  for (std::size_t i = 0; i < notches.size(); ++i) {
    records_.push_back(plugin.Copy(settings));
    PluginSettings& record = *records_.back().get();
    record.cutOffFreq = notches[i].center;
    record.bandWidth = notches[i].width;
    if (i + 1 < notches.size()) record.dryOut = 1.0;
  }
  passOn_.resize(notches.size() - 1);
}

CNotchBank::~CNotchBank() { Close(); }

void CNotchBank::Open(const StreamFormat& format, StreamCallBack input, void* context) {
  Close();
  plugin_.SetStreamCallBack(input, context, records_[0].get());
  for (std::size_t i = 1; i < records_.size(); ++i) {
    plugin_.SetStreamCallBack(&CPassOn::Deliver, &passOn_[i - 1], records_[i].get());
  }
  open_ = true;
  for (const CSettingsRecord& record : records_) plugin_.OpenStream(record.get(), &format);
}

int32_t CNotchBank::Process(StreamBuffer* buffer) {
  plugin_.ProcessStream(buffer, records_[0].get());
  const int32_t delivered = buffer->processedCount;
  PassOn(buffer, delivered, 1, records_.size());
  return delivered;
}

void CNotchBank::PassOn(StreamBuffer* buffer, int32_t delivered, std::size_t first,
                        std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    passOn_[i - 1].remaining = delivered;
    plugin_.ProcessStream(buffer, records_[i].get());
  }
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
    const std::size_t notches = bank.records_.size();
    for (unsigned g = 0; g <= groups; ++g) bounds_.push_back(g * notches / groups);
    for (unsigned g = 1; g < groups; ++g) threads_.emplace_back([this, g] { RunGroup(g); });
  }
  ~CPipeline() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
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
      bank_.plugin_.ProcessStream(call, bank_.records_[0].get());
      buffer->delivered = call->processedCount;
      bank_.PassOn(call, buffer->delivered, 1, bounds_[1]);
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
  std::vector<std::thread> threads_;
};

void CNotchBank::Stream(int channels, unsigned threads, const Sink& take) {
  const auto groups = static_cast<unsigned>(std::min<std::size_t>(threads, records_.size()));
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
  for (const CSettingsRecord& record : records_) plugin_.CloseStream(record.get());
  open_ = false;
}

int32_t BANDREJECT_CALL CNotchBank::CPassOn::Deliver(void* context, StreamBuffer* block) {
  auto* self = static_cast<CPassOn*>(context);
  const int32_t n = std::clamp(self->remaining, 0, std::max(block->sampleCount, 0));
  self->remaining -= n;
  return n;
}

CNotchBankMaker::CNotchBankMaker(const CPluginLibrary& plugin, const PluginSettings& settings,
                                 bool ownNotch, std::vector<Notch> presetNotches,
                                 const CNotchPlan& plan)
    : plugin_(plugin),
      settings_(settings),
      ownNotch_(ownNotch),
      presetNotches_(std::move(presetNotches)),
      plan_(plan) {}

std::vector<Notch> CNotchBankMaker::NotchesFor(int sampleRate) const {
  std::vector<Notch> notches;
  if (ownNotch_) notches.push_back({settings_.cutOffFreq, settings_.bandWidth});
  notches.insert(notches.end(), presetNotches_.begin(), presetNotches_.end());
  const std::vector<Notch> more = plan_.Notches(sampleRate, settings_.bandWidth);
  notches.insert(notches.end(), more.begin(), more.end());
  return notches;
}

std::unique_ptr<CNotchBank> CNotchBankMaker::Make(int sampleRate) const {
  const std::vector<Notch> notches = NotchesFor(sampleRate);
  std::lock_guard<std::mutex> lock(templateLock_);
  return std::make_unique<CNotchBank>(plugin_, settings_, notches);
}

std::vector<Notch> LaterPresetNotches(const CPluginLibrary& plugin,
                                      const std::vector<PresetPlace>& places) {
  std::vector<Notch> notches;
  for (std::size_t i = 1; i < places.size(); ++i) {
    const CSettingsRecord record = LoadSettings(plugin, places[i], SettingsOverrides{});
    notches.push_back({record->cutOffFreq, record->bandWidth});
  }
  return notches;
}

}  // namespace cli
