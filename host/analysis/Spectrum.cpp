#include "host/analysis/Spectrum.h"

#include <kiss_fftr.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "effects/HannWindow.h"
#include "host/CommandError.h"
#include "host/audio/BlockQueue.h"
#include "host/audio/JoinedThreads.h"
#include "host/files/SoundFiles.h"

namespace cli {

namespace {

constexpr double kFinestBinHz = 0.5;
// That of 768 kHz: a header's rate of ten or a thousand megahertz (a damaged file, a radio's
// recording) would take gigabytes of frames, or overflow the length.
constexpr int kLongestFrame = 1 << 21;

// Frames per block read from the file, and blocks in flight between the reading thread and
// the one transforming them.
constexpr int kReadFrames = 16384;
constexpr std::size_t kReadBlocks = 16;
// Threads transforming the frames of one signal: with the decoder's, enough to keep up with it.
constexpr unsigned kMostWorkers = 3;
// Files of at least this many frames (of the transform's length) are read in two halves at once.
constexpr int64_t kLeastFramesToSplit = 4;
// The short frames are this many times shorter than the long ones.
constexpr int kQuietFrameDivisor = 16;
// Threads transforming the short frames and counting their levels: each past the first keeps
// counts of its own, some 5 MB for each spectrum.
constexpr unsigned kMostQuietWorkers = 2;
// A bin's level step is read from its power's bits: the exponent and the two highest bits of
// the mantissa make quarters of an octave; this one, 2^-63, is the lowest step.
constexpr uint32_t kLowestLevelCode = (127u - 63u) << 2;

uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatOfBits(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::size_t LevelStep(float power) {
  const uint32_t code = FloatBits(power) >> 21;
  if (power <= 0.0f || code < kLowestLevelCode) return 0;
  return std::min<std::size_t>(code - kLowestLevelCode, kQuietLevels - 1);
}

// The lowest power of a level step.
double StepPower(std::size_t step) {
  return FloatOfBits(static_cast<uint32_t>(step + kLowestLevelCode) << 21);
}

// Every two neighbouring stretches become one: sums of power, or averages weighed by their
// frames (with weighed set).
void HalveStretches(Spectrum& spectrum, bool weighed = false) {
  auto& stretches = spectrum.stretches;
  auto& frames = spectrum.stretchFrames;
  std::size_t kept = 0;
  for (std::size_t s = 0; s < stretches.size(); s += 2, ++kept) {
    std::vector<float> merged = std::move(stretches[s]);
    int64_t count = frames[s];
    if (s + 1 < stretches.size()) {
      const std::vector<float>& other = stretches[s + 1];
      const int64_t otherCount = frames[s + 1];
      const auto a = static_cast<float>(count), b = static_cast<float>(otherCount);
      for (std::size_t k = 0; k < merged.size(); ++k) {
        merged[k] = weighed ? (merged[k] * a + other[k] * b) / (a + b) : merged[k] + other[k];
      }
      count += otherCount;
    }
    stretches[kept] = std::move(merged);
    frames[kept] = count;
  }
  stretches.resize(kept);
  frames.resize(kept);
}

}  // namespace

std::vector<float> QuietSpectrum(const Spectrum& spectrum, double share) {
  std::vector<float> quiet;
  if (spectrum.quietFrames == 0) return quiet;
  const double wanted = share * static_cast<double>(spectrum.quietFrames);
  quiet.resize(spectrum.QuietBins());
  for (std::size_t k = 0; k < quiet.size(); ++k) {
    const auto count = [&](std::size_t step) {
      return static_cast<double>(spectrum.levelCounts[step * quiet.size() + k]);
    };
    double below = 0.0;
    std::size_t step = 0;
    while (step + 1 < kQuietLevels && below + count(step) < wanted) below += count(step++);
    // Within the step, as far up as the share reaches into its frames, on a scale of dB.
    const double part = count(step) > 0.0 ? (wanted - below) / count(step) : 0.0;
    const double low = StepPower(step), high = StepPower(step + 1);
    quiet[k] = static_cast<float>(low * std::pow(high / low, std::clamp(part, 0.0, 1.0)));
  }
  return quiet;
}

int FrameLengthFor(int sampleRate) {
  int length = 2;
  while (static_cast<double>(sampleRate) / length > kFinestBinHz && length < kLongestFrame) {
    length *= 2;
  }
  return length;
}

// Windows, transforms and squares frames of one or more channels on worker threads, each with its
// own transform state, and makes the mix's power of the channels' transforms; the frames come
// back in the order they were given, through a ring of slots. A frame's samples are its
// channels' one after the other; its power that of each spectrum, the mix's first.
class CWelchSpectrum::CTransforms {
 public:
  // take, when given, has every frame's power on the worker that made it, with that worker's
  // number.
  using Take = std::function<void(const std::vector<float>&, std::size_t)>;
  CTransforms(int frameLength, std::size_t channels, unsigned workers, Take take = {})
      : take_(std::move(take)), channels_(channels) {
    const auto length = static_cast<std::size_t>(frameLength);
    window_.resize(length);
    double windowSum = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
      window_[i] = static_cast<float>(Hann(i, length));
      windowSum += window_[i];
    }
    // A sine of amplitude A on a bin gives |X| = A x windowSum / 2.
    scale_ = static_cast<float>(4.0 / (windowSum * windowSum));
    const std::size_t spectra = channels > 1 ? channels + 1 : 1;
    slots_.resize(2 * static_cast<std::size_t>(workers));
    for (Slot& slot : slots_) {
      slot.samples.resize(length * channels);
      slot.power.resize((length / 2 + 1) * spectra);
    }
    // Everything a worker uses is had before it starts: a thread has no one to tell of a
    // failure.
    for (unsigned w = 0; w < workers; ++w) {
      workers_.push_back(std::make_unique<Worker>(frameLength, channels > 1, w));
    }
    for (const std::unique_ptr<Worker>& worker : workers_) {
      threads_.Start([this, w = worker.get()] { Work(*w); });
    }
  }
  CTransforms(const CTransforms&) = delete;
  CTransforms& operator=(const CTransforms&) = delete;

  // The samples of the next frame to fill, once its slot is free: the power of the frame that
  // held the slot before goes to done first.
  template <typename Done>
  std::vector<float>& NextFrame(const Done& done) {
    Slot& slot = slots_[next_ % slots_.size()];
    if (next_ >= slots_.size()) {
      WaitFor(slot);
      done(slot.power);
    }
    return slot.samples;
  }
  // Hands the frame NextFrame gave to the workers.
  void Submit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[next_ % slots_.size()].state = State::Queued;
      queue_.push_back(next_ % slots_.size());
    }
    changed_.notify_all();
    ++next_;
  }
  // Gives the power of every frame still in flight to done, in order.
  template <typename Done>
  void Drain(const Done& done) {
    const std::size_t first = next_ > slots_.size() ? next_ - slots_.size() : 0;
    for (std::size_t i = first; i < next_; ++i) {
      Slot& slot = slots_[i % slots_.size()];
      WaitFor(slot);
      done(slot.power);
      slot.state = State::Free;
    }
    next_ = 0;
  }

 private:
  enum class State { Free, Queued, Done };
  struct Slot {
    std::vector<float> samples;
    std::vector<float> power;
    State state = State::Free;
  };

  void WaitFor(Slot& slot) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return slot.state == State::Done; });
  }

  // A worker's transform state and buffers.
  struct Worker {
    Worker(int frameLength, bool mixes, std::size_t number)
        : index(number),
          windowed(static_cast<std::size_t>(frameLength)),
          bins(static_cast<std::size_t>(frameLength) / 2 + 1),
          mix(mixes ? bins.size() : 0),
          fft(kiss_fftr_alloc(frameLength, 0, nullptr, nullptr)) {
      if (fft == nullptr) throw std::bad_alloc();
    }
    ~Worker() { kiss_fftr_free(fft); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    const std::size_t index;
    std::vector<float> windowed;
    std::vector<kiss_fft_cpx> bins;
    std::vector<kiss_fft_cpx> mix;  // the sum of the channels' transforms
    kiss_fftr_cfg fft;              // last: made once the buffers are there
  };

  void Transform(Worker& worker, Slot& slot) {
    const std::size_t length = worker.windowed.size(), count = worker.bins.size();
    std::vector<float>& windowed = worker.windowed;
    std::vector<kiss_fft_cpx>& bins = worker.bins;
    std::vector<kiss_fft_cpx>& mix = worker.mix;
    for (std::size_t c = 0; c < channels_; ++c) {
      const float* samples = slot.samples.data() + c * length;
      for (std::size_t i = 0; i < length; ++i) windowed[i] = samples[i] * window_[i];
      kiss_fftr(worker.fft, windowed.data(), bins.data());
      float* power = slot.power.data() + (channels_ > 1 ? c + 1 : 0) * count;
      for (std::size_t k = 0; k < count; ++k) {
        power[k] = (bins[k].r * bins[k].r + bins[k].i * bins[k].i) * scale_;
      }
      if (channels_ == 1) continue;
      for (std::size_t k = 0; k < count; ++k) {
        mix[k].r = c == 0 ? bins[k].r : mix[k].r + bins[k].r;
        mix[k].i = c == 0 ? bins[k].i : mix[k].i + bins[k].i;
      }
    }
    if (channels_ == 1) return;
    const float weight = 1.0f / static_cast<float>(channels_);
    float* power = slot.power.data();
    for (std::size_t k = 0; k < count; ++k) {
      const float r = mix[k].r * weight, i = mix[k].i * weight;
      power[k] = (r * r + i * i) * scale_;
    }
  }

  void Work(Worker& worker) {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) break;
        index = queue_.front();
        queue_.pop_front();
      }
      Slot& slot = slots_[index];
      Transform(worker, slot);
      if (take_) take_(slot.power, worker.index);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.state = State::Done;
      }
      changed_.notify_all();
    }
  }

  const Take take_;
  const std::size_t channels_;
  std::vector<float> window_;
  float scale_ = 0.0f;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;  // frames submitted since the last drain
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> queue_;
  bool ending_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  // Last, so that the workers end before what they use goes.
  CJoinedThreads threads_{[this] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
  }};
};

CWelchSpectrum::CWelchSpectrum(int sampleRate, int frameLength, int channels, unsigned workers)
    : channels_(static_cast<std::size_t>(channels)),
      results_(channels > 1 ? static_cast<std::size_t>(channels) + 1 : 1),
      frame_(static_cast<std::size_t>(frameLength) * channels_),
      quietFrame_(static_cast<std::size_t>(std::max(2, frameLength / kQuietFrameDivisor)) *
                  channels_) {
  // The long frames' transforms are made on a thread of their own while this one clears the
  // level counts: each takes some ten milliseconds of tables and memory.
  std::exception_ptr failure;
  CJoinedThreads maker;
  maker.Start([&] {
    try {
      // Each channel past the first adds a transform to every frame, and a worker.
      transforms_ = std::make_unique<CTransforms>(frameLength, channels_,
                                                  workers + static_cast<unsigned>(channels_) - 1);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  const int quietLength = static_cast<int>(quietFrame_.size() / channels_);
  for (Spectrum& result : results_) {
    result.sampleRate = sampleRate;
    result.frameLength = frameLength;
    result.quietFrameLength = quietLength;
    result.levelCounts.assign(result.QuietBins() * kQuietLevels, 0);
  }
  // Workers that count the levels themselves, off the thread that feeds the frames, each into
  // counts of its own (the first into the spectra's), added up at the end: counts shared
  // between workers went back and forth between their caches, at a cost above the counting's.
  const unsigned quietWorkers = std::min(static_cast<unsigned>(channels_), kMostQuietWorkers);
  for (unsigned w = 1; w < quietWorkers; ++w) {
    for (const Spectrum& result : results_) extraCounts_.emplace_back(result.levelCounts.size(), 0);
  }
  quietTransforms_ = std::make_unique<CTransforms>(
      quietLength, channels_, quietWorkers,
      [this](const std::vector<float>& power, std::size_t worker) { CountLevels(power, worker); });
  maker.Join();
  if (failure) std::rethrow_exception(failure);
}

CWelchSpectrum::~CWelchSpectrum() = default;

namespace {

// A sample that is not finite counts as silence: one NaN would make every bin of the frames it
// falls in, and so the whole file's average, NaN.
float Finite(float sample) { return std::isfinite(sample) ? sample : 0.0f; }

}  // namespace

void CWelchSpectrum::Add(const float* samples, std::size_t frames) {
  const std::size_t channels = channels_;
  if (frames > 0) {
    for (Spectrum& result : results_) result.empty = false;
  }
  // The short frames follow one another without overlap: their tenth percentile needs no more,
  // and it halves their cost.
  const std::size_t quietLength = quietFrame_.size() / channels;
  for (std::size_t left = frames, i = 0; left > 0;) {
    const std::size_t n = std::min(left, quietLength - quietFill_);
    for (std::size_t c = 0; c < channels; ++c) {
      float* into = quietFrame_.data() + c * quietLength + quietFill_;
      const float* from = samples + i * channels + c;
      for (std::size_t j = 0; j < n; ++j) into[j] = Finite(from[j * channels]);
    }
    i += n;
    left -= n;
    quietFill_ += n;
    if (quietFill_ == quietLength) {
      SubmitQuiet();
      quietFill_ = 0;
    }
  }
  const std::size_t length = frame_.size() / channels, hop = length / 2;
  while (frames > 0) {
    const std::size_t n = std::min(frames, length - fill_);
    for (std::size_t c = 0; c < channels; ++c) {
      float* into = frame_.data() + c * length + fill_;
      const float* from = samples + c;
      for (std::size_t i = 0; i < n; ++i) into[i] = Finite(from[i * channels]);
    }
    samples += n * channels;
    frames -= n;
    fill_ += n;
    if (fill_ == length) {
      Submit();
      for (std::size_t c = 0; c < channels; ++c) {
        float* channel = frame_.data() + c * length;
        std::copy(channel + hop, channel + length, channel);
      }
      fill_ = hop;
    }
  }
}

void CWelchSpectrum::Submit() {
  std::vector<float>& samples =
      transforms_->NextFrame([this](const std::vector<float>& power) { Accumulate(power); });
  samples = frame_;
  transforms_->Submit();
}

void CWelchSpectrum::SubmitQuiet() {
  std::vector<float>& samples = quietTransforms_->NextFrame([this](const std::vector<float>&) {
    for (Spectrum& result : results_) ++result.quietFrames;
  });
  samples = quietFrame_;
  quietTransforms_->Submit();
}

// On the quiet frames' workers. Step by step, bin after bin: neighbouring bins mostly share a
// level's step, so the counts touched lie together.
void CWelchSpectrum::CountLevels(const std::vector<float>& power, std::size_t worker) {
  const std::size_t spectra = results_.size(), bins = power.size() / spectra;
  for (std::size_t s = 0; s < spectra; ++s) {
    const float* level = power.data() + s * bins;
    uint32_t* counts = worker == 0 ? results_[s].levelCounts.data()
                                   : extraCounts_[(worker - 1) * spectra + s].data();
    for (std::size_t k = 0; k < bins; ++k) ++counts[LevelStep(level[k]) * bins + k];
  }
}

void CWelchSpectrum::Accumulate(const std::vector<float>& power) {
  const std::size_t bins = power.size() / results_.size();
  // Every spectrum starts a stretch, and halves its stretches, at the same frame.
  const Spectrum& first = results_[0];
  const bool starts = first.stretches.empty() || first.stretchFrames.back() == framesPerStretch_;
  const bool halves = starts && first.stretches.size() == kMaxStretches;
  if (halves) framesPerStretch_ *= 2;
  for (std::size_t s = 0; s < results_.size(); ++s) {
    Spectrum& result = results_[s];
    ++result.frames;
    if (halves) HalveStretches(result);
    if (starts) {
      result.stretches.emplace_back(bins, 0.0f);
      result.stretchFrames.push_back(0);
    }
    std::vector<float>& stretch = result.stretches.back();
    const float* frame = power.data() + s * bins;
    for (std::size_t k = 0; k < bins; ++k) stretch[k] += frame[k];
    ++result.stretchFrames.back();
  }
}

void CWelchSpectrum::WindowShortSignal() {
  const std::size_t length = frame_.size() / channels_, count = fill_;
  for (std::size_t c = 0; c < channels_; ++c) {
    float* frame = frame_.data() + c * length;
    const std::vector<float> samples(frame, frame + count);
    std::fill(frame, frame + length, 0.0f);
    if (count == 0) continue;
    // Under the frame's own window, a signal at its start would sit where the window is near
    // zero (a tone of a second read 14 dB low, one of a tenth of a second not at all). Centred,
    // the samples get a Hann window of their own length instead, the frame's divided out (the
    // transform applies it), and the gain of the two windows' sums, so a sine reads as in a
    // full frame.
    const std::size_t offset = (length - count) / 2;
    const double gain = static_cast<double>(length) / static_cast<double>(count);
    for (std::size_t i = 0; i < count; ++i) {
      const double frameWindow = Hann(offset + i, length);
      if (frameWindow > 0.0) {
        frame[offset + i] = static_cast<float>(samples[i] * Hann(i, count) / frameWindow * gain);
      }
    }
  }
}

std::vector<Spectrum> CWelchSpectrum::Finish() {
  const auto done = [this](const std::vector<float>& power) { Accumulate(power); };
  transforms_->Drain(done);
  quietTransforms_->Drain([this](const std::vector<float>&) {
    for (Spectrum& result : results_) ++result.quietFrames;
  });
  for (std::size_t i = 0; i < extraCounts_.size(); ++i) {
    std::vector<uint32_t>& counts = results_[i % results_.size()].levelCounts;
    for (std::size_t k = 0; k < counts.size(); ++k) counts[k] += extraCounts_[i][k];
  }
  extraCounts_.clear();
  if (results_[0].frames == 0) {
    WindowShortSignal();
    Submit();
    transforms_->Drain(done);
  }
  const std::size_t bins = frame_.size() / channels_ / 2 + 1;
  for (Spectrum& result : results_) {
    // The whole file's average is that of its stretches, each weighed by its frames.
    result.average.assign(bins, 0.0f);
    for (std::size_t s = 0; s < result.stretches.size(); ++s) {
      std::vector<float>& stretch = result.stretches[s];
      const auto frames = static_cast<float>(result.stretchFrames[s]);
      for (std::size_t k = 0; k < stretch.size(); ++k) {
        result.average[k] += stretch[k];
        stretch[k] /= frames;
      }
    }
    const auto frames = static_cast<float>(result.frames);
    for (float& bin : result.average) bin /= frames;
  }
  return std::move(results_);
}

namespace {

// The spectra of frames [first, last) of the file (last -1: to its end), read by a reader of
// its own.
std::vector<Spectrum> AnalysePart(const std::string& path, int64_t first, int64_t last,
                                  unsigned workers) {
  CSoundReader reader(path);
  if (first > 0 && !reader.Seek(first)) throw CCommandError("cannot seek in " + path);
  int64_t left = last < 0 ? -1 : last - first;
  const int channels = reader.Channels();
  if (channels > kMostAnalysedChannels) {
    throw CCommandError(reader.Name() + ": " + std::to_string(channels) +
                        " channels; the analysis, as the filter, takes at most " +
                        std::to_string(kMostAnalysedChannels));
  }
  CWelchSpectrum spectrum(reader.SampleRate(), FrameLengthFor(reader.SampleRate()), channels,
                          workers);

  // Decoding runs on a thread of its own, ahead of the transforms.
  CBlockQueue queue(kReadBlocks, channels, kReadFrames);
  std::string error;
  std::exception_ptr failure;  // of the decoding thread, for this one to throw
  CJoinedThreads decoder([&] { queue.Close(); });
  decoder.Start([&] {
    try {
      for (;;) {
        CAudioBlock* block = queue.NextFree();
        if (block == nullptr) return;
        const int64_t wanted =
            left < 0 ? block->Capacity() : std::min<int64_t>(left, block->Capacity());
        block->frames =
            static_cast<int>(std::max<int64_t>(reader.Read(block->Samples(), wanted), 0));
        if (left >= 0) left -= block->frames;
        if (block->frames > 0) queue.Push();
        if (block->frames < block->Capacity() || left == 0) {
          error = reader.Error();
          queue.Finish();
          return;
        }
      }
    } catch (...) {
      failure = std::current_exception();
      queue.Close();
    }
  });
  while (const CAudioBlock* block = queue.Front()) {
    spectrum.Add(block->Samples(), static_cast<std::size_t>(block->frames));
    queue.Pop();
  }
  decoder.Join();
  if (failure) std::rethrow_exception(failure);
  if (!error.empty()) throw CCommandError("cannot read " + path + ": " + error);
  return spectrum.Finish();
}

// One spectrum from those of two consecutive parts of a file.
Spectrum Joined(Spectrum first, Spectrum second) {
  const auto a = static_cast<double>(first.frames), b = static_cast<double>(second.frames);
  for (std::size_t k = 0; k < first.average.size(); ++k) {
    first.average[k] = static_cast<float>((first.average[k] * a + second.average[k] * b) / (a + b));
  }
  first.frames += second.frames;
  first.empty = first.empty && second.empty;
  for (std::size_t i = 0; i < first.levelCounts.size(); ++i) {
    first.levelCounts[i] += second.levelCounts[i];
  }
  first.quietFrames += second.quietFrames;
  for (std::size_t s = 0; s < second.stretches.size(); ++s) {
    first.stretches.push_back(std::move(second.stretches[s]));
    first.stretchFrames.push_back(second.stretchFrames[s]);
  }
  while (first.stretches.size() > kMaxStretches) HalveStretches(first, true);
  return first;
}

}  // namespace

namespace {

std::vector<Spectrum> AnalyseWhole(const std::string& path, int halves) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Standard input or a named pipe can be read once only: by one reader, without a look ahead.
  struct stat status {};
  if (IsStandardStream(path) || (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))) {
    return AnalysePart(path, 0, -1, std::min(cores, kMostWorkers));
  }
  int64_t frames = 0;
  int frameLength = 0;
  {
    CSoundReader probe(path);
    frameLength = FrameLengthFor(probe.SampleRate());
    if (probe.LengthKnown() && probe.Seek(0)) frames = probe.Frames();
  }
  const bool split =
      halves == 2 || (halves == 0 && frames >= kLeastFramesToSplit * frameLength && cores >= 4);
  if (!split || frames < 2 * frameLength) {
    return AnalysePart(path, 0, -1, std::min(cores, kMostWorkers));
  }
  // Two halves, each decoded and transformed by threads of its own: decoding, the slowest
  // part, goes twice as fast. The first half reads one hop past the middle, so that its last
  // frame ends where the second half's first frame starts plus one hop, as one reader would.
  const int64_t hop = frameLength / 2;
  const int64_t middle = frames / 2 / hop * hop;
  const unsigned workers = std::clamp(cores / 2, 1u, kMostWorkers - 1);
  std::vector<Spectrum> second;
  std::exception_ptr failure;
  std::thread other([&] {
    try {
      second = AnalysePart(path, middle, -1, workers);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  std::vector<Spectrum> first;
  try {
    first = AnalysePart(path, 0, middle + hop, workers);
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (failure) std::rethrow_exception(failure);
  for (std::size_t c = 0; c < first.size(); ++c) {
    first[c] = Joined(std::move(first[c]), std::move(second[c]));
  }
  return first;
}

}  // namespace

std::vector<Spectrum> AnalyseFile(const std::string& path, int halves) {
  try {
    return AnalyseWhole(path, halves);
  } catch (...) {
    RethrowNamingMemory(IsStandardStream(path) ? "standard input" : path, "the analysis");
  }
}

}  // namespace cli
