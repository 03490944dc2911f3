/*
 * Filters one sound file into another through the plug-in library, a buffer at a time. ProcessFile
 * asks the library to process a buffer; inside that call the library calls back into CInputStream,
 * which takes frames from the reader, and ProcessFile then writes as many frames as were
 * delivered. The callback answers only with a count, so read errors and stops are looked at after
 * the call. Commit is the last step, so an exception before it leaves the target as it was.
 */
#include "host/cli/FileProcessor.h"

#include <algorithm>
#include <vector>

#include "host/cli/CommandError.h"
#include "host/cli/OutputFile.h"

namespace cli {

namespace {

// Frames read from the file at a time into the interleaved scratch buffer.
constexpr int64_t kReadFrames = 4096;

// The context of the stream callback: reads the next frames of the input into each block the
// library hands over. Runs on the thread that called ProcessStream, inside the call; it must
// not throw through the library, so failures are kept for the host to report afterwards.
class CInputStream {
 public:
  CInputStream(CSoundReader& reader, const std::atomic<bool>& stop)
      : reader_(reader),
        stop_(stop),
        interleaved_(static_cast<std::size_t>(kReadFrames * reader.Channels())) {}

  static int32_t BANDREJECT_CALL Deliver(void* context, StreamBuffer* block) {
    return static_cast<CInputStream*>(context)->Fill(*block);
  }

  const std::string& Error() const { return error_; }

 private:
  // Fills one block and returns the frames read, fewer than wanted once the input ends, fails or
  // is stopped. With 10000 wanted and 5000 left in the file, two reads ask for 4096 each and get
  // 4096 and 904; the other 5000 frames are zeroed.
  int32_t Fill(StreamBuffer& block) {
    const auto blockChannels = static_cast<std::size_t>(block.channelsEnd - block.channelsBegin);
    const std::size_t fileChannels = static_cast<std::size_t>(reader_.Channels());
    const int32_t wanted = std::max<int32_t>(block.sampleCount, 0);
    int32_t done = 0;
    // To the library a stop looks like the end of the input, so the loop in ProcessFile ends in
    // the ordinary way and the interruption is reported after it.
    if (stop_.load()) ended_ = true;
    while (done < wanted && !ended_) {
      const int64_t n = std::min<int64_t>(kReadFrames, wanted - done);
      const int64_t got = reader_.Read(interleaved_.data(), n);
      const float* in = interleaved_.data();
      for (int64_t i = 0; i < got; ++i) {
        // in steps over the file channels the block has no room for as well, so that it stays in
        // line with the frames.
        for (std::size_t c = 0; c < fileChannels; ++c, ++in) {
          if (c < blockChannels) block.channelsBegin[c][done + i] = *in;
        }
      }
      done += static_cast<int32_t>(std::max<int64_t>(got, 0));
      if (got < n) {
        // ended_ stays set, so later calls deliver 0 frames without reading again.
        ended_ = true;
        error_ = reader_.Error();
      }
    }
    // The chain filters the whole block; silence after the end keeps it defined.
    for (std::size_t c = 0; c < blockChannels; ++c) {
      std::fill(block.channelsBegin[c] + done, block.channelsBegin[c] + wanted, 0.0f);
    }
    return done;
  }

  CSoundReader& reader_;
  const std::atomic<bool>& stop_;
  std::vector<float> interleaved_;
  bool ended_ = false;
  std::string error_;
};

// The host's one buffer: a channel array of kBufferFrames floats per channel.
class CHostBuffer {
 public:
  // The channels lie one after another in samples_, kBufferFrames apart. record_ points into
  // pointers_, and that into samples_, so neither vector may be resized afterwards.
  explicit CHostBuffer(int channels)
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
  const float* const* Channels() const { return pointers_.data(); }

 private:
  std::vector<float> samples_;
  std::vector<float*> pointers_;
  StreamBuffer record_{};
};

StreamFormat FloatFormat(int channels, int sampleRate) {
  StreamFormat format{};
  format.wFormatTag = 3;  // IEEE float
  format.nChannels = static_cast<uint16_t>(channels);
  format.nSamplesPerSec = static_cast<uint32_t>(sampleRate);
  format.wBitsPerSample = 32;
  // Bytes per frame: 2 channels take 8, which at 44100 Hz makes 352800 bytes per second below.
  format.nBlockAlign = static_cast<uint16_t>(channels * 4);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

// Closes the record's stream however the run ends.
class COpenStream {
 public:
  COpenStream(const CPluginLibrary& plugin, PluginSettings* record, const StreamFormat& format)
      : plugin_(plugin), record_(record) {
    plugin_.OpenStream(record_, &format);
  }
  ~COpenStream() { plugin_.CloseStream(record_); }
  COpenStream(const COpenStream&) = delete;
  COpenStream& operator=(const COpenStream&) = delete;

 private:
  const CPluginLibrary& plugin_;
  PluginSettings* record_;
};

// Ties a progress slot to a scope, so that End is called for it also when an exception ends the
// run.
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

}  // namespace

// Trailing slashes are dropped first, so that music/in/ gives in and not an empty name.
std::string FileNameOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

void ProcessFile(const CPluginLibrary& plugin, PluginSettings* record, const FileTask& task,
                 CProgress& progress, const std::atomic<bool>& stop) {
  CSoundReader reader(task.input);
  const int channels = reader.Channels();
  if (channels > kMaxChannels) {
    throw CCommandError(task.input + ": " + std::to_string(channels) +
                        " channels; the filter handles at most " + std::to_string(kMaxChannels));
  }
  const int format = ChooseOutputFormat(task.output, reader.Format(), channels, reader.SampleRate(),
                                        task.sampleFormat);
  COutputFile output(task.output);
  CSoundWriter writer(output.TakeDescriptor(), task.output, format, channels, reader.SampleRate());

  CInputStream input(reader, stop);
  CHostBuffer buffer(channels);
  CProgressSlot slot(progress, reader, FileNameOf(task.input));
  {
    // The callback is in place before the stream opens. input and buffer are declared outside this
    // block, so they still exist when COpenStream closes the stream, also on an exception.
    plugin.SetStreamCallBack(&CInputStream::Deliver, &input, record);
    COpenStream stream(plugin, record, FloatFormat(channels, reader.SampleRate()));
    for (;;) {
      StreamBuffer* call = buffer.Next();
      plugin.ProcessStream(call, record);
      const int32_t delivered = call->processedCount;
      // Checked before anything is written: a failed read also gives a short count and would
      // otherwise pass for the end of the file.
      if (!input.Error().empty()) {
        throw CCommandError("cannot read " + task.input + ": " + input.Error());
      }
      // Write reads this many frames from the buffer, so a count outside its size must not reach
      // it.
      if (delivered < 0 || delivered > kBufferFrames) {
        throw CCommandError("the plug-in reported " + std::to_string(delivered) +
                            " frames delivered for a buffer of " + std::to_string(kBufferFrames));
      }
      writer.Write(buffer.Channels(), delivered);
      slot.Advance(delivered);
      // A buffer that is not full marks the end; a file of exactly two full buffers therefore
      // takes a third call, which delivers 0.
      if (delivered < kBufferFrames) break;
    }
  }
  // A stopped run has only part of the audio, so it must leave before Commit; the exception makes
  // output remove its temporary file.
  if (stop.load()) throw CCommandError(task.input + ": interrupted");
  writer.Close();
  output.Commit();
}

}  // namespace cli
