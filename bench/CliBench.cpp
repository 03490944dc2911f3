// bandreject process on long stereo 48 kHz files, run as a user runs it: the real-time factor
// (seconds of audio filtered per second) and the program's peak resident memory, per length.
// The peak must not grow with the file: the host streams through one fixed buffer.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DynamicLibrary.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;

std::string ScratchFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/bandreject-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

// A stereo file of noise and a sweep, minutes long, written once per length and format.
std::string InputFile(int minutes, int subformat) {
  const std::string path =
      ScratchFolder() + "/in-" + std::to_string(minutes) + "-" + std::to_string(subformat) + ".wav";
  if (std::filesystem::exists(path)) return path;
  SF_INFO info{};
  info.format = SF_FORMAT_WAV | subformat;
  info.channels = kChannels;
  info.samplerate = kSampleRate;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) std::abort();
  std::vector<float> chunk(kSampleRate * kChannels);
  uint32_t state = 1;
  double phase = 0.0;
  for (int second = 0; second < minutes * 60; ++second) {
    for (int i = 0; i < kSampleRate; ++i) {
      state = state * 1664525u + 1013904223u;
      phase += (200.0 + 10.0 * (second % 60)) / kSampleRate;
      const float tone = static_cast<float>(0.3 * std::sin(2.0 * 3.141592653589793 * phase));
      chunk[2 * i] = tone + static_cast<float>(state >> 8) / 33554432.0f - 0.25f;
      chunk[2 * i + 1] = tone;
    }
    sf_writef_float(file, chunk.data(), kSampleRate);
  }
  sf_close(file);
  return path;
}

// Runs the program once; returns the wall time and the child's peak resident set in KiB.
double RunProcess(const std::string& input, const std::string& output, long& peakKib) {
  const std::string program = platform::ExecutableDirectory() + "/bandreject";
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl(program.c_str(), program.c_str(), "process", "-q", "--center", "1000", "--bandwidth",
          "200", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  peakKib = usage.ru_maxrss;
  return seconds;
}

void BM_Process(benchmark::State& state, int subformat) {
  const int minutes = static_cast<int>(state.range(0));
  const std::string input = InputFile(minutes, subformat);
  const std::string output = ScratchFolder() + "/out.wav";
  long peakKib = 0;
  double total = 0.0;
  for (auto _ : state) {
    const double seconds = RunProcess(input, output, peakKib);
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

// The scratch files go when the program ends.
struct CRemoveScratch {
  ~CRemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
  }
} removeScratch;

}  // namespace

BENCHMARK_MAIN();
