/*
 * Runs one buffer through a chain of streams, each with its own settings record. The constructor
 * makes the records, Open connects the first to the caller's callback and the later ones to
 * CPassOn, and Process runs them in that order, since each works on what the one before left in
 * the buffer. CNotchBankMaker works out the notches for a sample rate and builds a bank from them.
 */
#include "host/cli/NotchBank.h"

#include <algorithm>

#include "host/cli/CommandError.h"

namespace cli {

CNotchBank::CNotchBank(const CPluginLibrary& plugin, const PluginSettings& settings,
                       const std::vector<Notch>& notches)
    : plugin_(plugin) {
  // For an empty list size() - 1 below would wrap around, and Open and Process would have no first
  // record to use.
  if (notches.empty()) throw CCommandError("no notch to run");
  records_.reserve(notches.size());
  for (std::size_t i = 0; i < notches.size(); ++i) {
    records_.push_back(plugin.Copy(settings));
    PluginSettings& record = *records_.back().get();
    record.cutOffFreq = notches[i].center;
    record.bandWidth = notches[i].width;
    if (i + 1 < notches.size()) record.dryOut = 1.0;
  }
  // Open hands out the addresses of these elements, so the vector must keep its size from here on;
  // passOn_[0] serves records_[1].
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
  for (std::size_t i = 1; i < records_.size(); ++i) {
    passOn_[i - 1].remaining = delivered;
    plugin_.ProcessStream(buffer, records_[i].get());
  }
  // The later streams were given the same buffer record, so the input's own count is put back for
  // the caller.
  buffer->processedCount = delivered;
  return delivered;
}

void CNotchBank::Close() {
  if (!open_) return;
  for (const CSettingsRecord& record : records_) plugin_.CloseStream(record.get());
  open_ = false;
}

int32_t BANDREJECT_CALL CNotchBank::CPassOn::Deliver(void* context, StreamBuffer* block) {
  auto* self = static_cast<CPassOn*>(context);
  // With 1000 frames remaining, blocks of 400 are answered with 400, 400 and 200, and then with 0.
  const int32_t n = std::clamp(self->remaining, 0, std::max(block->sampleCount, 0));
  self->remaining -= n;
  return n;
}

CNotchBankMaker::CNotchBankMaker(const CPluginLibrary& plugin, const PluginSettings& settings,
                                 bool ownNotch, const CNotchPlan& plan)
    : plugin_(plugin), settings_(settings), ownNotch_(ownNotch), plan_(plan) {}

std::vector<Notch> CNotchBankMaker::NotchesFor(int sampleRate) const {
  std::vector<Notch> notches;
  if (ownNotch_) notches.push_back({settings_.cutOffFreq, settings_.bandWidth});
  const std::vector<Notch> more = plan_.Notches(sampleRate, settings_.bandWidth);
  notches.insert(notches.end(), more.begin(), more.end());
  return notches;
}

std::unique_ptr<CNotchBank> CNotchBankMaker::Make(int sampleRate) const {
  const std::vector<Notch> notches = NotchesFor(sampleRate);
  // Taken only after the notches are worked out, so threads wait for each other just while a bank
  // is built.
  std::lock_guard<std::mutex> lock(templateLock_);
  return std::make_unique<CNotchBank>(plugin_, settings_, notches);
}

}  // namespace cli
