// bandreject process on long stereo 48 kHz files, run as a user runs it: the real-time factor
// (seconds of audio filtered per second) and the program's peak resident memory, per length.
// The peak must not grow with the file: the host streams through one fixed buffer. Also a bank of
// ten notches against one, the same bank in fractions of a hertz, a line whistle's depth, and
// bandreject analyze against decoding its file alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchChild.h"
#include "bench/BenchPlugin.h"
#include "bench/ScratchFolder.h"
#include "host/audio/NotchBank.h"
#include "platform/loader/DynamicLibrary.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;

std::string ScratchFolder() {
  static const CScratchFolder folder("bandreject-bench");
  return folder.Path();
}

// Writes minutes of stereo audio at kSampleRate to path in format, a second at a time;
// frame(n, left, right) gives frame n.
template <typename Frame>
void WriteStereoFile(const std::string& path, int format, int minutes, Frame frame) {
  SF_INFO info{};
  info.format = format;
  info.channels = kChannels;
  info.samplerate = kSampleRate;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) std::abort();
  std::vector<float> chunk(kSampleRate * kChannels);
  int64_t n = 0;
  for (int second = 0; second < minutes * 60; ++second) {
    for (int i = 0; i < kSampleRate; ++i, ++n) frame(n, chunk[2 * i], chunk[2 * i + 1]);
    sf_writef_float(file, chunk.data(), kSampleRate);
  }
  sf_close(file);
}

// A stereo file of noise and a sweep, minutes long, written once per length and format.
std::string InputFile(int minutes, int subformat) {
  const std::string path =
      ScratchFolder() + "/in-" + std::to_string(minutes) + "-" + std::to_string(subformat) + ".wav";
  if (std::filesystem::exists(path)) return path;
  uint32_t state = 1;
  double phase = 0.0;
  WriteStereoFile(
      path, SF_FORMAT_WAV | subformat, minutes, [&](int64_t n, float& left, float& right) {
        const int second = static_cast<int>(n / kSampleRate);
        state = state * 1664525u + 1013904223u;
        phase += (200.0 + 10.0 * (second % 60)) / kSampleRate;
        const float tone = static_cast<float>(0.3 * std::sin(2.0 * 3.141592653589793 * phase));
        left = tone + static_cast<float>(state >> 8) / 33554432.0f - 0.25f;
        right = tone;
      });
  return path;
}

// Runs this build's bandreject with args once, as RunChild does.
double RunProgram(const std::vector<std::string>& args, long& peakKib) {
  return RunChild(platform::ExecutableDirectory() + "/bandreject", args, peakKib);
}

// bandreject process on input once, as RunProgram does. With sox, SoX runs the same job
// instead: the same notch, its own band-reject effect.
double RunProcess(const std::string& input, const std::string& output, long& peakKib,
                  bool sox = false) {
  if (sox) return RunChild("sox", {input, output, "bandreject", "1000", "200"}, peakKib);
  return RunProgram({"process", "-q", "--center", "1000", "--bandwidth", "200", input, output},
                    peakKib);
}

void RunBoth(benchmark::State& state, int subformat, bool sox) {
  const int minutes = static_cast<int>(state.range(0));
  const std::string input = InputFile(minutes, subformat);
  const std::string output = ScratchFolder() + "/out.wav";
  long peakKib = 0;
  double total = 0.0;
  for (auto _ : state) {
    const double seconds = RunProcess(input, output, peakKib, sox);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double audio = minutes * 60.0 * static_cast<double>(state.iterations());
  state.counters["realtime_x"] = audio / total;
  state.counters["peak_MiB"] = static_cast<double>(peakKib) / 1024.0;
  state.counters["file_MiB"] =
      static_cast<double>(std::filesystem::file_size(input)) / (1024.0 * 1024.0);
  std::filesystem::remove(output);
}

void BM_Process(benchmark::State& state, int subformat) { RunBoth(state, subformat, false); }

// The same job through SoX, for its peak memory and speed beside the host's; skipped when sox
// is not installed.
void BM_Sox(benchmark::State& state, int subformat) {
  if (std::system("sox --version > /dev/null 2>&1") != 0) {
    state.SkipWithError("sox is not installed");
    return;
  }
  RunBoth(state, subformat, true);
}

BENCHMARK_CAPTURE(BM_Process, pcm16, SF_FORMAT_PCM_16)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Process, float, SF_FORMAT_FLOAT)
    ->Arg(1)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Sox, pcm16, SF_FORMAT_PCM_16)
    ->Arg(1)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int32_t BANDREJECT_CALL DeliverWholeBlock(void*, StreamBuffer* block) { return block->sampleCount; }

// The filter alone, as filter_bench runs the library: one notch over as many stereo frames as
// a file of minutes holds, through ProcessStream in the host's calls (cli::kBufferFrames).
double FilterOnlySeconds(benchmark::State& state, int minutes) {
  const CPluginExports* api = PluginOrSkip(state);
  if (api == nullptr) return 0.0;
  constexpr int32_t kCallFrames = cli::kBufferFrames;
  std::vector<std::vector<float>> channels(kChannels, std::vector<float>(kCallFrames));
  uint32_t seed = 5;
  for (auto& channel : channels) {
    for (float& sample : channel) {
      seed = seed * 1664525u + 1013904223u;
      sample = static_cast<float>(seed >> 8) / 33554432.0f - 0.25f;
    }
  }
  std::vector<float*> pointers{channels[0].data(), channels[1].data()};
  PluginSettings image{};
  image.dryOut = image.volume2 = 1.0;
  image.cutOffFreq = 1000;
  image.bandWidth = 20;
  PluginSettings* settings = nullptr;
  api->CopySettings(&settings, &image);
  api->SetStreamCallBack(DeliverWholeBlock, nullptr, settings);
  StreamFormat format{};
  format.nChannels = kChannels;
  format.nSamplesPerSec = kSampleRate;
  api->OpenStream(settings, &format);
  const int64_t total = static_cast<int64_t>(minutes) * 60 * kSampleRate;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t done = 0; done < total; done += kCallFrames) {
    StreamBuffer record{0,
                        pointers.data(),
                        pointers.data() + 2,
                        pointers.data() + 2,
                        static_cast<int32_t>(std::min<int64_t>(kCallFrames, total - done)),
                        0,
                        0};
    api->ProcessStream(&record, settings);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  api->CloseStream(settings);
  api->Free(settings);
  return seconds;
}

// notches notches 100 Hz apart from 1000 Hz, 20 Hz wide; with fraction, each centre half a
// hertz higher, which no settings record holds.
std::vector<std::string> ProcessArgs(int notches, const std::string& input,
                                     const std::string& output, bool fraction = false) {
  std::vector<std::string> args = {"process", "-q", "--float"};
  for (int i = 0; i < notches; ++i) {
    args.insert(args.end(),
                {"--notch", std::to_string(1000 + 100 * i) + (fraction ? ".5" : "") + ":20"});
  }
  args.insert(args.end(), {input, output});
  return args;
}

// Ten notches (or forty, as --hum 50 makes) on a 10 min stereo float WAV in one pass against one
// notch: the file is read, converted and written once, so the bank's wall time stays within one
// notch's wall time plus nine (39) times the filter alone, plus 10 % (target_ms).
void BM_NotchBank(benchmark::State& state) {
  constexpr int kMinutes = 10;
  const auto notches = static_cast<int>(state.range(0));
  const std::string input = InputFile(kMinutes, SF_FORMAT_FLOAT);
  const std::string output = ScratchFolder() + "/bank.wav";
  double single = 1e300, filter = 1e300, bank = 0.0;
  long peakKib = 0;
  for (auto _ : state) {
    single = std::min(single, RunProgram(ProcessArgs(1, input, output), peakKib));
    filter = std::min(filter, FilterOnlySeconds(state, kMinutes));
    const double seconds = RunProgram(ProcessArgs(notches, input, output), peakKib);
    state.SetIterationTime(seconds);
    bank = bank == 0.0 ? seconds : std::min(bank, seconds);
  }
  const double target = (single + (notches - 1) * filter) * 1.1;
  state.counters["single_ms"] = single * 1000.0;
  state.counters["filter_only_ms"] = filter * 1000.0;
  state.counters["bank_best_ms"] = bank * 1000.0;
  state.counters["target_ms"] = target * 1000.0;
  state.counters["within_target"] = bank <= target ? 1.0 : 0.0;
  state.counters["peak_MiB"] = static_cast<double>(peakKib) / 1024.0;
  std::filesystem::remove(output);
}

BENCHMARK(BM_NotchBank)
    ->Arg(10)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same bank with every centre half a hertz off the whole hertz, so that each notch runs
// through the program's own copy of the filter instead of the loaded library's exports, against
// the whole-hertz bank: the same filter code over the same samples (fraction_to_whole, best runs
// of each).
void BM_FractionalBank(benchmark::State& state) {
  constexpr int kMinutes = 10;
  const auto notches = static_cast<int>(state.range(0));
  const std::string input = InputFile(kMinutes, SF_FORMAT_FLOAT);
  const std::string output = ScratchFolder() + "/bank.wav";
  double whole = 1e300, fraction = 1e300;
  long peakKib = 0;
  for (auto _ : state) {
    // Each into a fresh file, the fractions first: a replaced output costs the second run more.
    std::filesystem::remove(output);
    const double seconds = RunProgram(ProcessArgs(notches, input, output, true), peakKib);
    state.SetIterationTime(seconds);
    fraction = std::min(fraction, seconds);
    std::filesystem::remove(output);
    whole = std::min(whole, RunProgram(ProcessArgs(notches, input, output), peakKib));
  }
  state.counters["whole_best_ms"] = whole * 1000.0;
  state.counters["fraction_best_ms"] = fraction * 1000.0;
  state.counters["fraction_to_whole"] = fraction / whole;
  state.counters["peak_MiB"] = static_cast<double>(peakKib) / 1024.0;
  std::filesystem::remove(output);
}

BENCHMARK(BM_FractionalBank)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

constexpr double kWhistleHz = 15734.26;

// Amplitude of the component at hz in the left channel of path from second from on, by
// Goertzel's method.
double ToneAmplitude(const std::string& path, double hz, int from) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) std::abort();
  const double w = 2.0 * 3.141592653589793 * hz / info.samplerate;
  double s1 = 0.0, s2 = 0.0;
  int64_t n = 0, counted = 0;
  std::vector<float> block(16384 * static_cast<std::size_t>(info.channels));
  for (sf_count_t got; (got = sf_readf_float(file, block.data(), 16384)) > 0;) {
    for (sf_count_t i = 0; i < got; ++i, ++n) {
      if (n < static_cast<int64_t>(from) * info.samplerate) continue;
      const double s0 =
          block[static_cast<std::size_t>(i * info.channels)] + 2.0 * std::cos(w) * s1 - s2;
      s2 = s1;
      s1 = s0;
      ++counted;
    }
  }
  sf_close(file);
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(counted);
}

// A line whistle at 15734.26 Hz alone, the interference without the recording (one minute of
// stereo float at 48 kHz, amplitude 0.1), through one notch: how far down it is from the second
// second on, once the narrow notch has settled. A notch at the whistle's fraction of a hertz
// against the whole-hertz ones earlier versions could give, and SoX's own band-reject effect at
// the same frequency and width (sox_depth_db, where sox is installed).
void BM_WhistleDepth(benchmark::State& state) {
  const std::string input = ScratchFolder() + "/whistle.wav";
  if (!std::filesystem::exists(input)) {
    WriteStereoFile(
        input, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, [](int64_t n, float& left, float& right) {
          left = right = static_cast<float>(0.1 * std::sin(2.0 * 3.141592653589793 * kWhistleHz *
                                                           static_cast<double>(n) / kSampleRate));
        });
  }
  const std::string output = ScratchFolder() + "/whistle-out.wav";
  const double before = ToneAmplitude(input, kWhistleHz, 2);
  const auto depth = [&](const char* notch) {
    long peakKib = 0;
    RunProgram({"process", "-q", "--float", "--gain", "1", "--notch", notch, input, output},
               peakKib);
    return 20.0 * std::log10(before / ToneAmplitude(output, kWhistleHz, 2));
  };
  for (auto _ : state) {
    state.counters["fraction_2Hz_depth_db"] = depth("15734.26:2");
    state.counters["whole_2Hz_depth_db"] = depth("15734:2");
    state.counters["whole_4Hz_depth_db"] = depth("15734:4");
    long peakKib = 0;
    if (std::system("sox --version >/dev/null 2>&1") == 0) {
      RunChild("sox", {input, "-e", "floating-point", output, "bandreject", "15734.26", "2h"},
               peakKib);
      state.counters["sox_depth_db"] =
          20.0 * std::log10(before / ToneAmplitude(output, kWhistleHz, 2));
    }
    state.SetIterationTime(1.0);
  }
  state.counters["fraction_at_least_40dB"] = state.counters["fraction_2Hz_depth_db"] >= 40.0;
  std::filesystem::remove(output);
}

BENCHMARK(BM_WhistleDepth)->UseManualTime()->Iterations(1);

// A stereo 48 kHz FLAC file of noise, a hum and a whistle, minutes long, written once.
std::string FlacFile(int minutes) {
  const std::string path = ScratchFolder() + "/analyze-" + std::to_string(minutes) + ".flac";
  if (std::filesystem::exists(path)) return path;
  uint32_t state = 3;
  WriteStereoFile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, minutes,
                  [&](int64_t n, float& left, float& right) {
                    const double t = static_cast<double>(n) / kSampleRate;
                    state = state * 1664525u + 1013904223u;
                    const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
                    const double hum = 0.05 * std::sin(2.0 * 3.141592653589793 * 50.0 * t) +
                                       0.02 * std::sin(2.0 * 3.141592653589793 * 150.0 * t);
                    const double whistle = 0.02 * std::sin(2.0 * 3.141592653589793 * 1000.0 * t);
                    left = static_cast<float>(0.2 * noise + hum);
                    right = static_cast<float>(0.2 * noise + hum + whistle);
                  });
  return path;
}

// Decoding the file alone, in this process, as the analysis reads it.
double DecodeSeconds(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) std::abort();
  std::vector<float> block(16384 * static_cast<std::size_t>(info.channels));
  const auto start = std::chrono::steady_clock::now();
  while (sf_readf_float(file, block.data(), 16384) > 0) {
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sf_close(file);
  return seconds;
}

// bandreject analyze on a stereo 48 kHz FLAC file against decoding it alone (ratio_to_decode,
// best runs of each; within 2 on 10 min, where the mix and both channels are each analysed),
// and its peak memory, which must not grow with the length.
void BM_Analyze(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const std::string input = FlacFile(minutes);
  double decode = 1e300, analyse = 1e300;
  long peakKib = 0;
  for (auto _ : state) {
    decode = std::min(decode, DecodeSeconds(input));
    const double seconds = RunProgram({"analyze", input}, peakKib);
    state.SetIterationTime(seconds);
    analyse = std::min(analyse, seconds);
  }
  state.counters["decode_ms"] = decode * 1000.0;
  state.counters["analyze_best_ms"] = analyse * 1000.0;
  state.counters["ratio_to_decode"] = analyse / decode;
  state.counters["peak_MiB"] = static_cast<double>(peakKib) / 1024.0;
}

BENCHMARK(BM_Analyze)
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
