// The interference of bench/hum-removal.sh, made here where sox cannot make it (a mains hum whose
// frequency wanders, with harmonics and a level's wobble; a buzz; a whistle at a fraction of a
// hertz), and the measurements of what a chain of notches did:
//
//   hum_bench hum OUT.wav SECONDS RATE MAINS HARMONICS DRIFT LEVEL_DB [odd|even|buzz]
//     a hum at MAINS Hz wandering +-DRIFT Hz, its first harmonic LEVEL_DB of full scale
//   hum_bench tone OUT.wav SECONDS RATE HZ LEVEL_DB
//   hum_bench measure MAINS HARMONICS DRIFT INTERFERENCE HUM_LEFT CLEAN CLEAN_OUT
//     prints "hum_down_db level_change_db sdr_db": the energy of HUM_LEFT (the chain run on the
//     interference alone) in bands of +-(k x DRIFT + 0.75) Hz around each line k x MAINS against
//     INTERFERENCE's; the level change and signal-to-distortion of CLEAN_OUT (the chain run on
//     the clean file) against CLEAN. The first seconds, where a notch is still settling, are
//     left out of the hum's energy.
//
// Every file is a float WAV; every channel of a file gets the same interference.
#include <kiss_fftr.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSettleSeconds = 2.0;
constexpr int kFrame = 1 << 17;

struct Sound {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

Sound Read(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "hum_bench: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  Sound sound;
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  sound.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
  sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  return sound;
}

void Write(const std::string& path, int rate, const std::vector<float>& mono) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "hum_bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  sf_writef_float(file, mono.data(), static_cast<sf_count_t>(mono.size()));
  sf_close(file);
}

// A wander between -1 and 1: slow sines at rates that never line up, and a faster one, so that
// the frequency moves within a few seconds as well as over the file.
double Wander(double t) {
  return 0.5 * std::sin(2 * kPi * 0.021 * t) + 0.3 * std::sin(2 * kPi * 0.13 * t + 1.0) +
         0.2 * std::sin(2 * kPi * 0.37 * t + 2.0);
}

double HarmonicAmplitude(int k, const std::string& shape) {
  if (shape == "buzz") return 1.0 / std::sqrt(static_cast<double>(k));
  if (shape == "even") return 1.0 / k;
  // Odd harmonics dominate, as a transformer's saturation makes them.
  return k % 2 == 1 ? std::pow(static_cast<double>(k), -0.8) : 0.2 / k;
}

int MakeHum(int argc, char** argv) {
  if (argc < 9) return 2;
  const double seconds = std::atof(argv[3]);
  const int rate = std::atoi(argv[4]);
  const double mains = std::atof(argv[5]);
  const int harmonics = std::atoi(argv[6]);
  const double drift = std::atof(argv[7]);
  const double level = std::pow(10.0, std::atof(argv[8]) / 20.0);
  const std::string shape = argc > 9 ? argv[9] : "odd";
  const auto count = static_cast<std::size_t>(seconds * rate);
  std::vector<double> phases(static_cast<std::size_t>(harmonics) + 1);
  std::vector<float> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / rate;
    const double f0 = mains + drift * Wander(t);
    // A level wobbling by about 1 dB, slowly.
    const double wobble = 1.0 + 0.12 * std::sin(2 * kPi * 0.23 * t);
    double sum = 0.0;
    for (int k = 1; k <= harmonics; ++k) {
      if (k * f0 >= rate / 2.0) break;
      double& phase = phases[static_cast<std::size_t>(k)];
      sum += HarmonicAmplitude(k, shape) * std::sin(phase + 0.7 * k);
      phase += 2 * kPi * k * f0 / rate;
      if (phase > 2 * kPi) phase -= 2 * kPi;
    }
    out[n] = static_cast<float>(level * wobble * sum);
  }
  Write(argv[2], rate, out);
  return 0;
}

int MakeTone(int argc, char** argv) {
  if (argc < 7) return 2;
  const double seconds = std::atof(argv[3]);
  const int rate = std::atoi(argv[4]);
  const double hz = std::atof(argv[5]);
  const double level = std::pow(10.0, std::atof(argv[6]) / 20.0);
  const auto count = static_cast<std::size_t>(seconds * rate);
  std::vector<float> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    out[n] = static_cast<float>(level * std::sin(2 * kPi * hz * static_cast<double>(n) / rate));
  }
  Write(argv[2], rate, out);
  return 0;
}

// The mean power spectrum of the sound's first channel from frame `from` on: Hann frames, half
// overlapping, each bin as a sine's A squared.
std::vector<double> PowerSpectrum(const Sound& sound, std::size_t from) {
  std::vector<double> power(kFrame / 2 + 1, 0.0);
  kiss_fftr_cfg fft = kiss_fftr_alloc(kFrame, 0, nullptr, nullptr);
  std::vector<float> frame(kFrame);
  std::vector<kiss_fft_cpx> bins(kFrame / 2 + 1);
  double windowSum = 0.0;
  for (int i = 0; i < kFrame; ++i) windowSum += 0.5 - 0.5 * std::cos(2 * kPi * i / kFrame);
  int frames = 0;
  const std::size_t channels = static_cast<std::size_t>(sound.channels);
  for (std::size_t start = from; start + kFrame <= sound.Frames(); start += kFrame / 2) {
    for (int i = 0; i < kFrame; ++i) {
      frame[static_cast<std::size_t>(i)] =
          static_cast<float>(sound.samples[(start + static_cast<std::size_t>(i)) * channels] *
                             (0.5 - 0.5 * std::cos(2 * kPi * i / kFrame)));
    }
    kiss_fftr(fft, frame.data(), bins.data());
    for (std::size_t k = 0; k < bins.size(); ++k) {
      power[k] += (bins[k].r * bins[k].r + bins[k].i * bins[k].i) * 4.0 / (windowSum * windowSum);
    }
    ++frames;
  }
  kiss_fftr_free(fft);
  for (double& p : power) p /= std::max(frames, 1);
  return power;
}

double BandEnergy(const std::vector<double>& power, int rate, double mains, int harmonics,
                  double drift) {
  const double binHz = static_cast<double>(rate) / kFrame;
  double energy = 0.0;
  for (int k = 1; k <= harmonics; ++k) {
    const double half = k * drift + 0.75;
    const auto from = static_cast<std::size_t>(std::max(0.0, (k * mains - half) / binHz));
    const auto to = static_cast<std::size_t>((k * mains + half) / binHz);
    for (std::size_t b = from; b <= to && b < power.size(); ++b) energy += power[b];
  }
  return energy;
}

double Energy(const Sound& sound) {
  double sum = 0.0;
  for (float s : sound.samples) sum += static_cast<double>(s) * s;
  return sum;
}

int Measure(int argc, char** argv) {
  if (argc < 9) return 2;
  const double mains = std::atof(argv[2]);
  const int harmonics = std::atoi(argv[3]);
  const double drift = std::atof(argv[4]);
  const Sound interference = Read(argv[5]), left = Read(argv[6]);
  const Sound clean = Read(argv[7]), cleanOut = Read(argv[8]);
  const auto settle = static_cast<std::size_t>(kSettleSeconds * interference.rate);
  const double before =
      BandEnergy(PowerSpectrum(interference, settle), interference.rate, mains, harmonics, drift);
  const double after = BandEnergy(PowerSpectrum(left, settle), left.rate, mains, harmonics, drift);
  double error = 0.0;
  for (std::size_t i = 0; i < clean.samples.size() && i < cleanOut.samples.size(); ++i) {
    const double d = static_cast<double>(cleanOut.samples[i]) - clean.samples[i];
    error += d * d;
  }
  const double cleanEnergy = Energy(clean);
  std::printf("%.1f %.2f %.1f\n", 10.0 * std::log10(before / std::max(after, 1e-30)),
              10.0 * std::log10(Energy(cleanOut) / cleanEnergy),
              error > 0.0 ? 10.0 * std::log10(cleanEnergy / error) : 999.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  int status = 2;
  if (command == "hum") status = MakeHum(argc, argv);
  if (command == "tone") status = MakeTone(argc, argv);
  if (command == "measure") status = Measure(argc, argv);
  if (status == 2) std::fprintf(stderr, "hum_bench: see the usage at the top of HumBench.cpp\n");
  return status;
}
