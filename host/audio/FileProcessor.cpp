#include "host/audio/FileProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "effects/BandRejectEffect.h"
#include "effects/hum/HumCanceller.h"
#include "host/CommandError.h"
#include "host/audio/BlockQueue.h"
#include "host/audio/ThreadPool.h"
#include "host/files/OutputFile.h"

namespace cli {

namespace {

// Frames per block of the queues between the file threads and the thread that runs the stream,
// and the blocks in each queue: one being filled while the other is used keeps every thread
// busy (four ran no faster), and a block of a ProcessStream call's length wakes the other side
// once per call.
constexpr int kQueueFrames = kBufferFrames;
constexpr std::size_t kQueueBlocks = 2;

// Threads a bank of notches may run on as a pipeline: those the file's reading and writing
// leave free when the file is processed alone, at most kMostPipelineThreads; none beside the
// caller's when files are processed in parallel.
constexpr unsigned kMostPipelineThreads = 8;
unsigned PipelineThreads(FileIo io) {
  if (io != FileIo::Overlapped) return 1;
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 2 ? cores - 2 : 1u, 1u, kMostPipelineThreads);
}

// The largest magnitude among count samples and peak; a NaN leaves it as it was. Kept in several
// running maxima, which do not wait on one another.
float PeakOf(const float* samples, std::size_t count, float peak) {
  constexpr std::size_t kRuns = 8;
  float runs[kRuns];
  std::fill(runs, runs + kRuns, peak);
  std::size_t i = 0;
  for (; i + kRuns <= count; i += kRuns) {
    for (std::size_t j = 0; j < kRuns; ++j) runs[j] = std::max(runs[j], std::fabs(samples[i + j]));
  }
  for (; i < count; ++i) runs[0] = std::max(runs[0], std::fabs(samples[i]));
  for (const float run : runs) peak = std::max(peak, run);
  return peak;
}

// The samples among count that are NaN or infinite.
int64_t NonFiniteOf(const float* samples, std::size_t count) {
  int64_t found = 0;
  for (std::size_t i = 0; i < count; ++i) found += std::isfinite(samples[i]) ? 0 : 1;
  return found;
}

// Without a thread of its own on the other side a queue only ever holds one block.
std::size_t QueueBlocks(FileIo io) { return io == FileIo::Overlapped ? kQueueBlocks : 1; }

// The context of the stream callback. The input is read in blocks into a queue, ahead on a
// thread of its own when the file I/O is overlapped, else when the callback needs them; the
// callback spreads the next frames from there over the channel arrays of each block the library
// hands over (or the bank itself, when its first notch does not pull the input). The callback
// runs on the thread that called ProcessStream, inside the call; it must not throw through the
// library, so failures are kept for the host to report afterwards.
class CInputStream {
 public:
  CInputStream(CSoundReader& reader, const std::atomic<bool>& stop, FileIo io)
      : reader_(reader), stop_(stop), queue_(QueueBlocks(io), reader.Channels(), kQueueFrames) {
    if (io == FileIo::Overlapped) thread_ = std::thread([this] { ReadAhead(); });
  }
  ~CInputStream() {
    queue_.Close();
    if (thread_.joinable()) thread_.join();
  }
  CInputStream(const CInputStream&) = delete;
  CInputStream& operator=(const CInputStream&) = delete;

  static int32_t BANDREJECT_CALL Deliver(void* context, StreamBuffer* block) {
    return static_cast<CInputStream*>(context)->Fill(*block);
  }

  // Empty unless reading failed; known once the stream has reached its end.
  const std::string& Error() const { return error_; }
  // Samples read so far that are NaN or infinite.
  int64_t NonFiniteSamples() const { return nonFinite_.load(std::memory_order_relaxed); }
  // The largest magnitude of a sample read so far, NaNs aside.
  float Peak() const { return peak_.load(std::memory_order_relaxed); }

 private:
  // The reading thread.
  void ReadAhead() {
    bool more = true;
    while (more) more = ReadBlock();
  }

  // Reads the next block into the queue; false once the file has ended (the queue is finished
  // then) or the queue is closed.
  bool ReadBlock() {
    CAudioBlock* block = fileEnded_ ? nullptr : queue_.NextFree();
    if (block == nullptr) return false;
    block->frames =
        static_cast<int>(std::max<int64_t>(reader_.Read(block->Samples(), block->Capacity()), 0));
    CountNonFinite(*block);
    if (block->frames > 0) queue_.Push();
    if (block->frames == block->Capacity()) return true;
    fileEnded_ = true;
    readError_ = reader_.Error();
    queue_.Finish();
    return false;
  }

  // A NaN or an infinity makes every later output of its channel NaN, so the user is told.
  void CountNonFinite(const CAudioBlock& block) {
    const float* samples = block.Samples();
    const std::size_t count =
        static_cast<std::size_t>(block.frames) * static_cast<std::size_t>(reader_.Channels());
    const int64_t found = NonFiniteOf(samples, count);
    if (found > 0) nonFinite_.fetch_add(found, std::memory_order_relaxed);
    peak_.store(PeakOf(samples, count, peak_.load(std::memory_order_relaxed)),
                std::memory_order_relaxed);
  }

  int32_t Fill(StreamBuffer& block) {
    const auto blockChannels = static_cast<int>(block.channelsEnd - block.channelsBegin);
    const int fileChannels = reader_.Channels();
    const int copied = std::min(blockChannels, fileChannels);
    const int32_t wanted = std::max<int32_t>(block.sampleCount, 0);
    int32_t done = 0;
    if (stop_.load()) ended_ = true;
    while (done < wanted && !ended_) {
      if (!thread_.joinable() && taken_ == 0) ReadBlock();
      const CAudioBlock* source = queue_.Front();
      if (source == nullptr) {
        ended_ = true;
        error_ = readError_;  // written before the queue was finished
        break;
      }
      const int n = std::min(wanted - done, source->frames - taken_);
      const float* frames = source->Samples() + static_cast<std::size_t>(taken_ * fileChannels);
      for (int c = 0; c < copied; ++c) {
        float* out = block.channelsBegin[c] + done;
        for (int i = 0; i < n; ++i) out[i] = frames[i * fileChannels + c];
      }
      done += n;
      taken_ += n;
      if (taken_ == source->frames) {
        queue_.Pop();
        taken_ = 0;
      }
    }
    // The chain filters the whole block; silence after the end keeps it defined.
    for (int c = 0; c < blockChannels; ++c) {
      std::fill(block.channelsBegin[c] + done, block.channelsBegin[c] + wanted, 0.0f);
    }
    return done;
  }

  CSoundReader& reader_;
  const std::atomic<bool>& stop_;
  CBlockQueue queue_;
  bool fileEnded_ = false;  // these two belong to the reading thread until it finishes the queue
  std::string readError_;
  int taken_ = 0;  // frames of the front block delivered already
  bool ended_ = false;
  std::string error_;
  std::atomic<int64_t> nonFinite_{0};
  std::atomic<float> peak_{0.0f};  // written by the reading thread only
  std::thread thread_;
};

StreamFormat FloatFormat(int channels, int sampleRate) {
  StreamFormat format{};
  format.wFormatTag = 3;  // IEEE float
  format.nChannels = static_cast<uint16_t>(channels);
  format.nSamplesPerSec = static_cast<uint32_t>(sampleRate);
  format.wBitsPerSample = 32;
  format.nBlockAlign = static_cast<uint16_t>(channels * 4);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

// Closes the bank's streams however the run ends.
class COpenBank {
 public:
  COpenBank(CNotchBank& bank, const StreamFormat& format, StreamCallBack input, void* context)
      : bank_(bank) {
    bank_.Open(format, input, context);
  }
  ~COpenBank() { bank_.Close(); }
  COpenBank(const COpenBank&) = delete;
  COpenBank& operator=(const COpenBank&) = delete;

 private:
  CNotchBank& bank_;
};

class CProgressSlot {
 public:
  CProgressSlot(CProgress& progress, const CSoundReader& reader, const std::string& name)
      : progress_(progress), slot_(progress.Begin(name, reader.Frames(), reader.SampleRate())) {}
  ~CProgressSlot() { progress_.End(slot_); }
  CProgressSlot(const CProgressSlot&) = delete;
  CProgressSlot& operator=(const CProgressSlot&) = delete;
  void Advance(int64_t frames) { progress_.Advance(slot_, frames); }

 private:
  CProgress& progress_;
  int slot_;
};

// Writes the processed frames: the host interleaves each call's delivered frames into a queue
// of blocks, which are written out in order, behind on a thread of their own when the file I/O
// is overlapped, else at once; each written block is shown on the progress bar.
class COutputStream {
 public:
  COutputStream(CSoundWriter& writer, int channels, CProgressSlot& slot, FileIo io)
      : writer_(writer),
        channels_(channels),
        slot_(slot),
        queue_(QueueBlocks(io), channels, kQueueFrames) {
    if (io == FileIo::Overlapped) thread_ = std::thread([this] { WriteBehind(); });
  }
  ~COutputStream() {
    queue_.Close();
    if (thread_.joinable()) thread_.join();
  }
  COutputStream(const COutputStream&) = delete;
  COutputStream& operator=(const COutputStream&) = delete;

  // Queues frames frames of one array per channel. Throws CCommandError once writing failed.
  void Write(const float* const* channels, int32_t frames) {
    for (int32_t done = 0; done < frames;) {
      CAudioBlock* block = queue_.NextFree();
      if (block == nullptr) throw CCommandError(error_);  // only the writing thread closes it
      block->frames = std::min(frames - done, block->Capacity());
      for (int c = 0; c < channels_; ++c) {
        const float* in = channels[c] + done;
        float* out = block->Samples() + c;
        for (int i = 0; i < block->frames; ++i) out[i * channels_] = in[i];
        peak_ = PeakOf(in, static_cast<std::size_t>(block->frames), peak_);
      }
      queue_.Push();
      done += block->frames;
      frames_ += block->frames;
      if (!thread_.joinable()) WriteFront();
    }
  }

  // Returns when every queued frame is written. Throws CCommandError when writing failed.
  void Finish() {
    queue_.Finish();
    if (thread_.joinable()) thread_.join();
    if (!error_.empty()) throw CCommandError(error_);
  }

  // The frames queued so far, and the largest magnitude of their samples, NaNs aside.
  int64_t Frames() const { return frames_; }
  float Peak() const { return peak_; }

 private:
  // Throws CCommandError when the file cannot take the block.
  void WriteFront() {
    const CAudioBlock* block = queue_.Front();
    writer_.Write(block->Samples(), block->frames);
    slot_.Advance(block->frames);
    queue_.Pop();
  }

  // The writing thread: writes blocks until the host finishes; on a failure it keeps the
  // message and closes the queue, which the host sees on its next Write.
  void WriteBehind() {
    while (queue_.Front() != nullptr) {
      try {
        WriteFront();
      } catch (const std::exception& failure) {
        error_ = failure.what();
        queue_.Close();
        return;
      }
    }
  }

  CSoundWriter& writer_;
  const int channels_;
  CProgressSlot& slot_;
  CBlockQueue queue_;
  int64_t frames_ = 0;
  float peak_ = 0.0f;
  std::string error_;  // the writing thread's until it has closed the queue or been joined
  std::thread thread_;
};

// The filter switches itself off for a centre too high for the sample rate and narrows a band
// too wide for it, without a word: the user is told, once per file. The loaded library does
// not tell its limits: they are this program's own copy of the filter's rules.
void WarnOfLimits(const CNotchBank& bank, const CSoundReader& reader, CProgress& progress) {
  const int rate = reader.SampleRate();
  std::string said;
  for (const Notch& notch : bank.Notches()) {
    char text[200];
    if (CEffectBWBandReject::BypassesAt(notch.center, rate)) {
      std::snprintf(text, sizeof text,
                    "%sthe %s Hz notch is above %d / %g = %.0f Hz and is not filtered (the file "
                    "is only scaled by the gain)",
                    said.empty() ? "" : "; ", HertzText(notch.center).c_str(), rate,
                    CEffectBWBandReject::kBypassDivisor,
                    rate / CEffectBWBandReject::kBypassDivisor);
      said += text;
    } else if (notch.width > CEffectBWBandReject::WidestBandAt(rate)) {
      std::snprintf(text, sizeof text,
                    "%sthe %s Hz bandwidth of the %s Hz notch is wider than %d / %g and is "
                    "narrowed to %d Hz",
                    said.empty() ? "" : "; ", HertzText(notch.width).c_str(),
                    HertzText(notch.center).c_str(), rate,
                    CEffectBWBandReject::kBandwidthLimitDivisor,
                    CEffectBWBandReject::WidestBandAt(rate));
      said += text;
    }
  }
  if (!said.empty()) {
    progress.Message("bandreject: warning: " + reader.Name() + " (" + std::to_string(rate) +
                     " Hz): " + said);
  }
}

// A whole file in memory, one array per channel, for the hum's cancelling, which measures the
// file before it changes any of it; and the stream callback that hands it to a bank of notches.
struct CRecording {
  std::vector<std::vector<float>> channels;
  int64_t frames = 0;
  int64_t nonFinite = 0;
  float peak = 0.0f;      // the largest magnitude read
  int64_t delivered = 0;  // frames handed to the bank so far

  static int32_t BANDREJECT_CALL Deliver(void* context, StreamBuffer* block) {
    auto& recording = *static_cast<CRecording*>(context);
    const auto wanted = static_cast<int64_t>(std::max<int32_t>(block->sampleCount, 0));
    const int64_t n = std::min(wanted, recording.frames - recording.delivered);
    const auto blockChannels = static_cast<std::size_t>(block->channelsEnd - block->channelsBegin);
    for (std::size_t c = 0; c < blockChannels; ++c) {
      float* out = block->channelsBegin[c];
      if (c < recording.channels.size()) {
        std::copy_n(recording.channels[c].data() + recording.delivered, n, out);
      }
      std::fill(out + (c < recording.channels.size() ? n : 0), out + wanted, 0.0f);
    }
    recording.delivered += n;
    return static_cast<int32_t>(n);
  }
};

CRecording ReadRecording(CSoundReader& reader, const std::atomic<bool>& stop) {
  const auto channels = static_cast<std::size_t>(reader.Channels());
  CRecording recording;
  recording.channels.resize(channels);
  if (reader.LengthKnown()) {
    for (auto& channel : recording.channels)
      channel.reserve(static_cast<std::size_t>(reader.Frames()));
  }
  std::vector<float> block(static_cast<std::size_t>(kBufferFrames) * channels);
  for (;;) {
    if (stop.load()) throw CCommandError(reader.Name() + ": interrupted");
    const int64_t got = reader.Read(block.data(), kBufferFrames);
    const auto frames = static_cast<std::size_t>(std::max<int64_t>(got, 0));
    recording.nonFinite += NonFiniteOf(block.data(), frames * channels);
    recording.peak = PeakOf(block.data(), frames * channels, recording.peak);
    for (std::size_t c = 0; c < channels; ++c) {
      std::vector<float>& channel = recording.channels[c];
      const std::size_t at = channel.size();
      channel.resize(at + frames);
      for (std::size_t i = 0; i < frames; ++i) channel[at + i] = block[i * channels + c];
    }
    if (got < kBufferFrames) break;
  }
  if (const std::string error = reader.Error(); !error.empty()) {
    throw CCommandError("cannot read " + reader.Name() + ": " + error);
  }
  recording.frames =
      static_cast<int64_t>(recording.channels.empty() ? 0 : recording.channels[0].size());
  return recording;
}

// The hum to subtract from a file: the one --auto found in it, else --hum's.
HumToCancel HumOf(const CNotchPlan& plan, const FileTask& task, int sampleRate) {
  if (task.hum.mains > 0.0) return task.hum;
  return {plan.HumHz(), plan.CancelledHarmonics(sampleRate), plan.HumChannels()};
}

// The canceller's work of each channel (or spectrum) run at once, on as many threads as there are
// processors, when the file is processed alone; one after another beside other files.
TaskRunner CancelTasks(FileIo io) {
  if (io != FileIo::Overlapped) return RunInTurn;
  return [](std::size_t count, const std::function<void(std::size_t)>& task) {
    std::vector<std::exception_ptr> failures(count);
    RunOnThreads(count, std::max(1u, std::thread::hardware_concurrency()), [&](std::size_t i) {
      try {
        task(i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    });
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
  };
}

// Subtracts hum from the recording's channels, and says what it took.
std::string CancelHum(const HumToCancel& hum, CRecording& recording, int sampleRate, FileIo io) {
  std::vector<float*> pointers;
  std::vector<int> numbers;
  for (std::size_t c = 0; c < recording.channels.size(); ++c) {
    if (!hum.channels.Has(static_cast<int>(c))) continue;
    pointers.push_back(recording.channels[c].data());
    numbers.push_back(static_cast<int>(c) + 1);
  }
  if (pointers.empty()) return "no channel of the hum's";
  // A NaN or an infinity would spread through every estimate.
  if (recording.nonFinite > 0) return "samples that are not finite; the hum is not subtracted";
  CHumCanceller canceller(sampleRate, hum.mains, hum.harmonics, CancelTasks(io));
  const HumCancelResult result = canceller.Cancel(pointers, recording.frames);
  if (result.members.empty()) return "no hum found; written unchanged";
  char lowest[32];
  char highest[32];
  std::snprintf(lowest, sizeof lowest, "%.2f", result.lowestHz);
  std::snprintf(highest, sizeof highest, "%.2f", result.highestHz);
  std::string said = std::string("hum at ") + lowest;
  if (std::strcmp(lowest, highest) != 0) said += std::string(" to ") + highest;
  char text[160];
  std::snprintf(text, sizeof text,
                " Hz subtracted, %zu harmonic%s up to %d:", result.members.size(),
                result.members.size() == 1 ? "" : "s", result.members.back());
  said += text;
  const char* separator = " ";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (result.seconds[i] <= 0.0) continue;
    std::snprintf(text, sizeof text, "%schannel %d %.1f s at %.1f dB", separator, numbers[i],
                  result.seconds[i], result.levelDb[i]);
    said += text;
    separator = ", ";
  }
  return said;
}

// A notch or a hum for a channel the file does not have is a mistake, not something to skip:
// what is for channels up to highest (numbered from 0), named.
void CheckChannel(const CSoundReader& reader, const std::string& what, int highest) {
  if (highest < reader.Channels()) return;
  throw CCommandError(reader.Name() + ": " + std::to_string(reader.Channels()) + " channel" +
                      (reader.Channels() == 1 ? "" : "s") + ", but " + what + " is for channel " +
                      std::to_string(highest + 1));
}

void CheckChannels(const CNotchBank& bank, const CSoundReader& reader) {
  for (const Notch& notch : bank.Notches()) {
    CheckChannel(reader, "the " + HertzText(notch.center) + " Hz notch", notch.channels.Highest());
  }
}

// What a run of one file read and wrote.
struct RunCounts {
  int64_t nonFinite = 0;  // samples read that are NaN or infinite
  int64_t frames = 0;     // written
  float peakBefore = 0.0f;
  float peakAfter = 0.0f;
  std::vector<Notch> notches;  // of the bank the file went through
  std::string cancelled;       // what cancelling the hum did, when it was asked for
};

// Streams the file through its bank, reading and writing as it goes.
RunCounts Filter(const CNotchBankMaker& banks, const std::vector<Notch>& found,
                 CSoundReader& reader, CSoundWriter& writer, FileIo io, CProgress& progress,
                 const std::atomic<bool>& stop) {
  const int channels = reader.Channels();
  const std::unique_ptr<CNotchBank> bank = banks.Make(reader.SampleRate(), found);
  CheckChannels(*bank, reader);
  WarnOfLimits(*bank, reader, progress);
  CInputStream input(reader, stop, io);
  CProgressSlot slot(progress, reader, FileNameOf(reader.Name()));
  COutputStream written(writer, channels, slot, io);
  {
    COpenBank stream(*bank, FloatFormat(channels, reader.SampleRate()), &CInputStream::Deliver,
                     &input);
    bank->Stream(channels, PipelineThreads(io),
                 [&](const float* const* samples, int32_t delivered) {
                   if (!input.Error().empty()) {
                     throw CCommandError("cannot read " + reader.Name() + ": " + input.Error());
                   }
                   if (delivered < 0 || delivered > kBufferFrames) {
                     throw CCommandError("the plug-in reported " + std::to_string(delivered) +
                                         " frames delivered for a buffer of " +
                                         std::to_string(kBufferFrames));
                   }
                   written.Write(samples, delivered);
                 });
  }
  written.Finish();
  if (stop.load()) throw CCommandError(reader.Name() + ": interrupted");
  return {input.NonFiniteSamples(), written.Frames(), input.Peak(),
          written.Peak(),           bank->Notches(),  ""};
}

// Reads the whole file, subtracts its hum, and writes it through the bank's notches, if it has
// any, or as it is.
RunCounts CancelThenFilter(const CNotchBankMaker& banks, const std::vector<Notch>& found,
                           const HumToCancel& hum, CSoundReader& reader, CSoundWriter& writer,
                           FileIo io, CProgress& progress, const std::atomic<bool>& stop) {
  const int channels = reader.Channels();
  const int rate = reader.SampleRate();
  const std::vector<Notch> notches = banks.NotchesFor(rate, found);
  std::unique_ptr<CNotchBank> bank;
  if (!notches.empty()) {
    bank = banks.Make(notches);
    CheckChannels(*bank, reader);
    WarnOfLimits(*bank, reader, progress);
  }
  CheckChannel(reader, "the hum", hum.channels.Highest());
  CProgressSlot slot(progress, reader, FileNameOf(reader.Name()));
  CRecording recording = ReadRecording(reader, stop);
  const std::string cancelled = CancelHum(hum, recording, rate, io);
  progress.Message("bandreject: " + reader.Name() + ": " + cancelled);
  if (stop.load()) throw CCommandError(reader.Name() + ": interrupted");
  COutputStream written(writer, channels, slot, io);
  if (bank) {
    COpenBank stream(*bank, FloatFormat(channels, rate), &CRecording::Deliver, &recording);
    bank->Stream(
        channels, PipelineThreads(io),
        [&](const float* const* samples, int32_t delivered) { written.Write(samples, delivered); });
  } else {
    std::vector<const float*> pointers(static_cast<std::size_t>(channels));
    for (int64_t done = 0; done < recording.frames; done += kBufferFrames) {
      for (int c = 0; c < channels; ++c) {
        pointers[static_cast<std::size_t>(c)] =
            recording.channels[static_cast<std::size_t>(c)].data() + done;
      }
      written.Write(pointers.data(), static_cast<int32_t>(std::min<int64_t>(
                                         kBufferFrames, recording.frames - done)));
    }
  }
  written.Finish();
  if (stop.load()) throw CCommandError(reader.Name() + ": interrupted");
  return {recording.nonFinite,
          written.Frames(),
          recording.peak,
          written.Peak(),
          bank ? bank->Notches() : std::vector<Notch>{},
          cancelled};
}

}  // namespace

std::string FileNameOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

namespace {

FileOutcome ProcessSteps(const CNotchBankMaker& banks, const FileTask& task, FileIo io,
                         CProgress& progress, const std::atomic<bool>& stop) {
  CSoundReader reader(task.spool.empty() ? task.input : task.spool,
                      IsStandardStream(task.input) ? "standard input" : task.input);
  const int channels = reader.Channels();
  if (channels > kMaxChannels) {
    throw CCommandError(reader.Name() + ": " + std::to_string(channels) +
                        " channels; the filter handles at most " + std::to_string(kMaxChannels));
  }
  const SoundShape shape{reader.Format(), channels, reader.SampleRate(),
                         reader.LengthKnown() ? reader.Frames() : -1};
  const int format =
      ChooseOutputFormat(task.output, task.type, shape, task.sampleFormat, task.write);
  std::optional<COutputFile> output;
  if (!IsStandardStream(task.output)) output.emplace(task.output);
  CSoundWriter writer(output ? output->TakeDescriptor() : -1, task.output, format, channels,
                      reader.SampleRate(), task.write);
  writer.SetMetadata(reader.Metadata());

  const HumToCancel hum = HumOf(banks.Plan(), task, reader.SampleRate());
  const RunCounts counts =
      banks.Plan().Cancels() && hum.mains > 0.0
          ? CancelThenFilter(banks, task.found, hum, reader, writer, io, progress, stop)
          : Filter(banks, task.found, reader, writer, io, progress, stop);
  writer.Close();
  if (output) output->Commit();
  const std::string outputName = output ? task.output : "standard output";
  const std::string warning = "bandreject: warning: " + reader.Name() + ": ";
  if (const std::string damage = reader.Damage(); !damage.empty()) {
    progress.Message(warning + damage + "; " + outputName + " holds what could be read");
  }
  if (const int64_t nonFinite = counts.nonFinite) {
    // Only a filter remembers a sample; without a notch (--cancel alone) it goes out as it came.
    progress.Message(warning + std::to_string(nonFinite) +
                     " samples are not finite (NaN or infinity); " +
                     (counts.notches.empty() ? "written as they are to "
                                             : "each makes the rest of its channel NaN in ") +
                     outputName);
  }
  if (const int64_t clipped = writer.ClippedSamples()) {
    progress.Message(warning + std::to_string(clipped) + " samples clipped to full scale in " +
                     outputName + "; lower the gain (--gain-db) or write --float");
  }
  return {counts.frames,    reader.SampleRate(), channels,         counts.notches,
          counts.cancelled, counts.peakBefore,   counts.peakAfter, writer.ClippedSamples()};
}

}  // namespace

FileOutcome ProcessFile(const CNotchBankMaker& banks, const FileTask& task, FileIo io,
                        CProgress& progress, const std::atomic<bool>& stop) {
  try {
    return ProcessSteps(banks, task, io, progress, stop);
  } catch (...) {
    RethrowNamingMemory(IsStandardStream(task.input) ? "standard input" : task.input, "the filter");
  }
}

}  // namespace cli
