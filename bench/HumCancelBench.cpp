// bandreject process --cancel against a bank of notches, on material made here: for each case a
// clean reference, the interference alone and their mix, 48 kHz float WAV. Speech comes from
// espeak-ng, music from sox's plucked strings; the hum and the buzz are made here. Measured from
// 0.5 s on, as the program is run by a user:
//   down_dB     the interference's energy in bands of +-(drift + 0.75) Hz about each of its lines
//               (the k-th line drifting k times as far as the fundamental), against the energy
//               of (output - clean) there;
//   level_dB    the output's level against the clean reference's;
//   SDR_dB      the clean reference against (output - clean), everywhere;
//   intact_dB   (music) the clean reference outside the hum's bands against (output - clean)
//               there: how far the notes are left alone;
//   outside_dBFS (a hum from 5 s to 15 s) the loudest 50 ms of (output - clean) outside that
//               span, RMS in dB of full scale.
// And the time --cancel takes on 10 minutes of stereo against a bank of ten notches.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <kiss_fftr.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "platform/loader/DynamicLibrary.h"

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.141592653589793;
constexpr double kFromSeconds = 0.5;

using Signal = std::vector<float>;

std::string ScratchFolder() {
  static const CScratchFolder folder("bandreject-hum");
  return folder.Path();
}

// Runs program with args (after its name), its output discarded; false when it fails.
bool Run(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Timed(const std::string& program, const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  if (!Run(program, args)) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Bandreject() { return platform::ExecutableDirectory() + "/bandreject"; }

std::vector<Signal> ReadChannels(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) std::abort();
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  std::vector<Signal> channels(static_cast<std::size_t>(info.channels),
                               Signal(static_cast<std::size_t>(info.frames)));
  for (sf_count_t i = 0; i < info.frames; ++i) {
    for (int c = 0; c < info.channels; ++c) {
      channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
          interleaved[static_cast<std::size_t>(i * info.channels + c)];
    }
  }
  return channels;
}

void WriteChannels(const std::string& path, const std::vector<Signal>& channels) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = static_cast<int>(channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) std::abort();
  const std::size_t frames = channels[0].size();
  std::vector<float> interleaved(frames * channels.size());
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::size_t c = 0; c < channels.size(); ++c) {
      interleaved[i * channels.size() + c] = channels[c][i];
    }
  }
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
}

// Mono, seconds long: espeak-ng's voice reading a text, at kRate, peaks at -6 dB of full scale.
Signal Speech(double seconds, const std::string& voice) {
  const std::string spoken = ScratchFolder() + "/spoken-" + voice + ".wav";
  const std::string resampled = ScratchFolder() + "/speech-" + voice + ".wav";
  const std::string text =
      "Hum removal a user can trust finds what is there, removes only that, and spares the "
      "rest. The mains frequency wanders a little through the day, and its harmonics wander "
      "with it, each by as many times as its number. A notch takes the voice with the hum; "
      "subtracting the hum leaves the voice. Between the words the hum stands bare, and there "
      "it is measured best. The quick brown fox jumps over the lazy dog, twice, and then once "
      "more for good measure, while the recording goes on.";
  if (!Run("espeak-ng", {"-v", voice, "-s", "150", "-w", spoken, text}) ||
      !Run("sox", {spoken, "-r", std::to_string(kRate), "-e", "float", "-b", "32", resampled,
                   "norm", "-6"})) {
    return {};
  }
  Signal speech = ReadChannels(resampled)[0];
  speech.resize(static_cast<std::size_t>(seconds * kRate), 0.0f);
  return speech;
}

// Plucked strings from sox: a bass line about 50 and 60 Hz (A1, B1, G1, C2, D2), a note a
// second, with two chord notes above each, seconds long, peaks at -6 dB of full scale. sox's
// synth plays one note per channel, so each note is made alone and mixed in here.
Signal Music(double seconds) {
  const char* bass[] = {"A1", "B1", "G1", "C2", "D2", "A1", "G1", "B1"};
  const char* chords[] = {"A3", "C4", "E4", "G3", "B3", "D4", "C4", "E4", "G4"};
  Signal music(static_cast<std::size_t>(seconds * kRate), 0.0f);
  const std::string notePath = ScratchFolder() + "/note.wav";
  for (int bar = 0; bar < static_cast<int>(seconds); ++bar) {
    for (int voice = 0; voice < 3; ++voice) {
      const std::string note = voice == 0 ? bass[bar % 8] : chords[(bar * 2 + voice) % 9];
      if (!Run("sox", {"-n", "-r", std::to_string(kRate), "-e", "float", "-b", "32", "-c", "1",
                       notePath, "synth", "1.2", "pluck", note})) {
        return {};
      }
      const Signal sound = ReadChannels(notePath)[0];
      const double level = voice == 0 ? 0.5 : 0.15;
      const auto start = static_cast<std::size_t>(bar) * kRate;
      for (std::size_t i = 0; i < sound.size() && start + i < music.size(); ++i) {
        music[start + i] += static_cast<float>(level * sound[i]);
      }
    }
  }
  float peak = 0.0f;
  for (const float s : music) peak = std::max(peak, std::fabs(s));
  for (float& s : music) s *= 0.5f / peak;
  return music;
}

// Mains hum: a fundamental wandering drift Hz about mains over 20 s, harmonics 1 to count, the
// odd ones louder (or, buzz, all alike, falling slowly), swelling and fading by 10 % over 7 s;
// the fundamental at level.
Signal Hum(double seconds, double mains, double drift, int count, double level, bool buzz) {
  Signal hum(static_cast<std::size_t>(seconds * kRate));
  std::vector<double> phase(static_cast<std::size_t>(count), 0.0);
  for (std::size_t i = 0; i < hum.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = mains + drift * std::sin(2.0 * kPi * t / 20.0);
    const double wobble = 1.0 + 0.1 * std::sin(2.0 * kPi * t / 7.0);
    double sum = 0.0;
    for (int k = 1; k <= count; ++k) {
      double& p = phase[static_cast<std::size_t>(k - 1)];
      const double share = buzz ? 1.0 / std::sqrt(k) : (k % 2 ? 1.0 : 0.4) / std::pow(k, 0.8);
      sum += share * std::sin(p + 0.7 * k);
      p += 2.0 * kPi * k * f / kRate;
    }
    hum[i] = static_cast<float>(level * wobble * sum);
  }
  return hum;
}

struct Figures {
  double down = 0.0, level = 0.0, sdr = 0.0, intact = 0.0, outside = 0.0;
};

// The power spectrum of signal from kFromSeconds on, and the bin width.
std::vector<double> Power(const Signal& signal, double& binHz) {
  const auto from = static_cast<std::size_t>(kFromSeconds * kRate);
  int length = 1;
  while (length < static_cast<int>(signal.size() - from)) length *= 2;
  std::vector<float> padded(static_cast<std::size_t>(length), 0.0f);
  std::copy(signal.begin() + static_cast<std::ptrdiff_t>(from), signal.end(), padded.begin());
  std::vector<kiss_fft_cpx> bins(static_cast<std::size_t>(length / 2 + 1));
  kiss_fftr_cfg fft = kiss_fftr_alloc(length, 0, nullptr, nullptr);
  kiss_fftr(fft, padded.data(), bins.data());
  kiss_fftr_free(fft);
  std::vector<double> power(bins.size());
  for (std::size_t b = 0; b < bins.size(); ++b) {
    power[b] = double{bins[b].r} * bins[b].r + double{bins[b].i} * bins[b].i;
  }
  binHz = static_cast<double>(kRate) / length;
  return power;
}

Figures Measure(const Signal& out, const Signal& clean, const Signal& interference, double mains,
                int count, double drift, double spanFrom = -1.0, double spanTo = -1.0) {
  Signal error(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) error[i] = out[i] - clean[i];
  double binHz = 0.0;
  const std::vector<double> errorPower = Power(error, binHz);
  const std::vector<double> humPower = Power(interference, binHz);
  const std::vector<double> cleanPower = Power(clean, binHz);
  double errorIn = 0.0, humIn = 0.0, errorOut = 0.0, cleanOut = 0.0;
  for (std::size_t b = 1; b < errorPower.size(); ++b) {
    const double hz = static_cast<double>(b) * binHz;
    const double k = std::round(hz / mains);
    if (k >= 1 && k <= count && std::fabs(hz - k * mains) <= k * drift + 0.75) {
      errorIn += errorPower[b];
      humIn += humPower[b];
    } else {
      errorOut += errorPower[b];
      cleanOut += cleanPower[b];
    }
  }
  Figures figures;
  figures.down = 10.0 * std::log10(humIn / errorIn);
  const auto from = static_cast<std::size_t>(kFromSeconds * kRate);
  double outEnergy = 0.0, cleanEnergy = 0.0, errorEnergy = 0.0;
  for (std::size_t i = from; i < out.size(); ++i) {
    outEnergy += double{out[i]} * out[i];
    cleanEnergy += double{clean[i]} * clean[i];
    errorEnergy += double{error[i]} * error[i];
  }
  figures.level = 10.0 * std::log10(outEnergy / cleanEnergy);
  figures.sdr = 10.0 * std::log10(cleanEnergy / errorEnergy);
  figures.intact = 10.0 * std::log10(cleanOut / errorOut);
  if (spanFrom >= 0.0) {
    constexpr std::size_t block = kRate / 20;
    double loudest = 0.0;
    for (std::size_t start = 0; start + block <= out.size(); start += block) {
      double sum = 0.0;
      for (std::size_t i = start; i < start + block; ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (t < spanFrom || t >= spanTo) sum += double{error[i]} * error[i];
      }
      loudest = std::max(loudest, sum / block);
    }
    figures.outside = 10.0 * std::log10(loudest + 1e-30);
  }
  return figures;
}

struct Case {
  const char* name;
  double mains;
  int count;
  double drift;
  double level;
  bool buzz;
  bool music;
  double spanFrom = -1.0, spanTo = -1.0;
};

void Report(benchmark::State& state, const char* prefix, const Figures& f, const Case& c) {
  state.counters[std::string(prefix) + "down_dB"] = f.down;
  state.counters[std::string(prefix) + "level_dB"] = f.level;
  state.counters[std::string(prefix) + "SDR_dB"] = f.sdr;
  if (c.music) state.counters[std::string(prefix) + "intact_dB"] = f.intact;
  if (c.spanFrom >= 0.0) state.counters[std::string(prefix) + "outside_dBFS"] = f.outside;
}

void BM_Cancel(benchmark::State& state, Case c) {
  if (!Run("espeak-ng", {"--version"}) || !Run("sox", {"--version"})) {
    state.SkipWithError("espeak-ng or sox is not installed");
    return;
  }
  constexpr double kSeconds = 20.0;
  const Signal clean = c.music ? Music(kSeconds) : Speech(kSeconds, "en");
  if (clean.empty()) {
    state.SkipWithError("the material could not be made");
    return;
  }
  Signal hum = Hum(kSeconds, c.mains, c.drift, c.count, c.level, c.buzz);
  if (c.spanFrom >= 0.0) {
    for (std::size_t i = 0; i < hum.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      if (t < c.spanFrom || t >= c.spanTo) hum[i] = 0.0f;
    }
  }
  Signal mix(clean.size());
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = clean[i] + hum[i];
  const std::string folder = ScratchFolder();
  const std::string name = std::string(folder) + "/" + c.name;
  WriteChannels(name + "-clean.wav", {clean});
  WriteChannels(name + "-interference.wav", {hum});
  WriteChannels(name + "-mix.wav", {mix});
  const std::string mains = c.mains == 50.0 ? "50" : "60";
  const std::string count = std::to_string(c.count);
  for (auto _ : state) {
    const double seconds =
        Timed(Bandreject(), {"process", "-q", "--float", "--hum", mains, "--cancel",
                             name + "-mix.wav", name + "-cancelled.wav"});
    state.SetIterationTime(seconds);
  }
  // The notch bank a user would otherwise run: every harmonic, 4 Hz wide (at most 40).
  if (!Run(Bandreject(), {"process", "-q", "--float", "--hum", mains, "--harmonics",
                          std::to_string(std::min(c.count, 40)), "--hum-width", "4",
                          name + "-mix.wav", name + "-notched.wav"})) {
    std::abort();
  }
  const Figures cancelled = Measure(ReadChannels(name + "-cancelled.wav")[0], clean, hum, c.mains,
                                    c.count, c.drift, c.spanFrom, c.spanTo);
  const Figures notched = Measure(ReadChannels(name + "-notched.wav")[0], clean, hum, c.mains,
                                  c.count, c.drift, c.spanFrom, c.spanTo);
  Report(state, "", cancelled, c);
  Report(state, "notches_", notched, c);
}

BENCHMARK_CAPTURE(BM_Cancel, voice_drifting_hum_15,
                  Case{"voice-hum", 50.0, 15, 0.05, 0.02, false, false})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Cancel, speech_buzz_81,
                  Case{"speech-buzz", 50.0, 81, 0.05, 0.006, true, false})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Cancel, music_bass_hum_60,
                  Case{"music-hum", 60.0, 11, 0.05, 0.01, false, true})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Cancel, hum_from_5_to_15_s,
                  Case{"voice-hum-span", 50.0, 15, 0.05, 0.02, false, false, 5.0, 15.0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 10 minutes of stereo: speech-like noise bursts with a 50 Hz hum; --cancel against a bank of
// ten notches (--hum 50 --harmonics 10), best of the runs (ratio_x: at most 3).
void BM_CancelSpeed(benchmark::State& state) {
  constexpr int kMinutes = 10;
  const std::string input = ScratchFolder() + "/long.wav";
  if (!std::filesystem::exists(input)) {
    const Signal hum = Hum(60.0, 50.0, 0.05, 15, 0.02, false);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(input.c_str(), SFM_WRITE, &info);
    std::vector<float> chunk(2 * kRate);
    uint32_t seed = 3;
    for (int second = 0; second < kMinutes * 60; ++second) {
      const float burst = second % 3 == 0 ? 0.0f : 0.2f;
      for (int i = 0; i < kRate; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = burst * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        const float h = hum[static_cast<std::size_t>((second % 60) * kRate + i)];
        chunk[static_cast<std::size_t>(2 * i)] = noise + h;
        chunk[static_cast<std::size_t>(2 * i + 1)] = 0.5f * noise - h;
      }
      sf_writef_float(file, chunk.data(), kRate);
    }
    sf_close(file);
  }
  const std::string output = ScratchFolder() + "/long-out.wav";
  double cancel = 1e300, bank = 1e300;
  for (auto _ : state) {
    const double seconds =
        Timed(Bandreject(), {"process", "-q", "--float", "--hum", "50", "--cancel", input, output});
    state.SetIterationTime(seconds);
    cancel = std::min(cancel, seconds);
    bank = std::min(bank, Timed(Bandreject(), {"process", "-q", "--float", "--hum", "50",
                                               "--harmonics", "10", input, output}));
  }
  state.counters["cancel_ms"] = cancel * 1000.0;
  state.counters["bank_ms"] = bank * 1000.0;
  state.counters["ratio_x"] = cancel / bank;
  std::filesystem::remove(output);
}
BENCHMARK(BM_CancelSpeed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
