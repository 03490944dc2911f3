#include <gtest/gtest.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "effects/hum/HumCanceller.h"
#include "tests/effects/Signals.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kRate = 16000;
// Measures start here, past the first window's settling.
constexpr std::size_t kFrom = kRate / 2;

using Channel = std::vector<float>;

// Mains hum: a fundamental wandering drift Hz either side of mains over ten seconds, odd
// harmonics louder than even ones, all swelling and fading by 10 % three times in ten seconds.
Channel Hum(std::size_t count, double mains, int harmonics, double drift, double level) {
  Channel hum(count);
  std::vector<double> phase(static_cast<std::size_t>(harmonics), 0.0);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = mains + drift * std::sin(2.0 * kPi * t / 10.0);
    const double wobble = 1.0 + 0.1 * std::sin(2.0 * kPi * 0.3 * t);
    double sum = 0.0;
    for (int k = 1; k <= harmonics; ++k) {
      double& p = phase[static_cast<std::size_t>(k - 1)];
      sum += (k % 2 == 1 ? 1.0 : 0.5) / std::pow(k, 0.7) * std::sin(p + k);
      p += 2.0 * kPi * k * f / kRate;
    }
    hum[i] = static_cast<float>(level * wobble * sum);
  }
  return hum;
}

// A voice-like sound: syllables of a gliding pitch with many harmonics, over a faint noise.
Channel Voice(std::size_t count, uint32_t seed) {
  Channel voice = Noise(count, seed, 1e-4f);
  double phase = 0.0;
  const double shift = seed % 7;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double pitch =
        135.0 + 25.0 * std::sin(2.0 * kPi * 0.7 * t + shift) + 12.0 * std::sin(2.0 * kPi * 2.3 * t);
    const double syllable = std::max(0.0, std::sin(2.0 * kPi * 2.1 * t + shift));
    double sum = 0.0;
    for (int h = 1; h * pitch < 4000.0; ++h) {
      const double formant = 1.0 + 2.0 * std::exp(-std::pow((h * pitch - 700.0) / 300.0, 2.0));
      sum += formant / h * std::sin(h * phase);
    }
    voice[i] += static_cast<float>(0.15 * std::sqrt(syllable) * sum);
    phase += 2.0 * kPi * pitch / kRate;
  }
  return voice;
}

// Plucked bass notes a few hertz from 60 Hz and its harmonics (A1, C2, G1, D2), each with its
// octave, over a faint noise.
Channel Bass(std::size_t count) {
  Channel bass = Noise(count, 99, 1e-4f);
  const double notes[] = {55.0, 65.41, 49.0, 55.0, 73.42, 65.41, 55.0, 49.0};
  const std::size_t length = kRate * 3 / 4;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t note = i / length;
    const double t = static_cast<double>(i % length) / kRate;
    const double f = notes[note % 8];
    const double decay =
        std::exp(-2.0 * t) * std::min(1.0, t * 200.0) * std::min(1.0, (0.75 - t) * 20.0);
    bass[i] += static_cast<float>(
        0.1 * decay * (std::sin(2.0 * kPi * f * t) + 0.3 * std::sin(4.0 * kPi * f * t)));
  }
  return bass;
}

// Plucked strings: a bass line a hertz or two from 60 Hz (B1, A1, G1, C2), a note a second from
// late seconds on, each with six partials dying away, the higher ones faster, and over every
// other note an E4 whose second partial lies 0.74 Hz from 660 Hz, over a faint noise.
Channel Plucked(std::size_t count, double late = 0.0) {
  Channel strings = Noise(count, 98, 1e-4f);
  const double bass[] = {61.74, 55.0, 49.0, 65.41};
  const auto first = static_cast<std::size_t>(late * kRate);
  for (std::size_t i = first; i < count; ++i) {
    const std::size_t note = (i - first) / kRate;
    const double t = static_cast<double>((i - first) % kRate) / kRate;
    const auto pluck = [t](double f, double level) {
      double sum = 0.0;
      for (int n = 1; n <= 6; ++n) {
        sum += level / n * std::exp(-4.0 * std::sqrt(n) * t) * std::sin(2.0 * kPi * n * f * t);
      }
      return sum;
    };
    double v = pluck(bass[note % 4], 0.2);
    if (note % 2 == 1) v += pluck(329.63, 0.1);
    strings[i] += static_cast<float>(v * std::min(1.0, t * 1000.0));
  }
  return strings;
}

// signal swelling steadily, from half its level at the start to one and a half at the end.
Channel Swelling(Channel signal) {
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] *= static_cast<float>(0.5 + static_cast<double>(i) / signal.size());
  }
  return signal;
}

Channel Sum(const Channel& a, const Channel& b, float sign = 1.0f) {
  Channel sum(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) sum[i] = a[i] + sign * b[i];
  return sum;
}

double MaxDifference(const Channel& a, const Channel& b) {
  double most = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::fabs(double{a[i]} - b[i]));
  return most;
}

double Energy(const Channel& a, std::size_t from, std::size_t to) {
  double e = 0.0;
  for (std::size_t i = from; i < to; ++i) e += static_cast<double>(a[i]) * a[i];
  return e;
}

// How far below the hum the output's error against the clean signal lies, in dB: what is left
// of the hum and what was taken of the signal together.
double DownDb(const Channel& out, const Channel& clean, const Channel& hum) {
  double error = 0.0;
  for (std::size_t i = kFrom; i < out.size(); ++i) {
    const double d = static_cast<double>(out[i]) - clean[i];
    error += d * d;
  }
  return 10.0 * std::log10(Energy(hum, kFrom, hum.size()) / error);
}

double LevelChangeDb(const Channel& out, const Channel& clean) {
  return 10.0 * std::log10(Energy(out, kFrom, out.size()) / Energy(clean, kFrom, clean.size()));
}

// Energy per band of the spectrum from kFrom on: inside the bands of half-width halfWidth Hz
// about the mains' harmonics (first), and outside them (second).
std::pair<double, double> BandEnergies(const Channel& signal, double mains, int harmonics,
                                       double halfWidth) {
  int length = 1;
  while (length < static_cast<int>(signal.size() - kFrom)) length *= 2;
  std::vector<float> padded(static_cast<std::size_t>(length), 0.0f);
  std::copy(signal.begin() + kFrom, signal.end(), padded.begin());
  std::vector<kiss_fft_cpx> bins(static_cast<std::size_t>(length / 2 + 1));
  kiss_fftr_cfg fft = kiss_fftr_alloc(length, 0, nullptr, nullptr);
  kiss_fftr(fft, padded.data(), bins.data());
  kiss_fftr_free(fft);
  double inside = 0.0;
  double outside = 0.0;
  for (std::size_t b = 1; b < bins.size(); ++b) {
    const double hz = static_cast<double>(b) * kRate / length;
    const double k = std::round(hz / mains);
    const bool near = k >= 1 && k <= harmonics && std::fabs(hz - k * mains) <= halfWidth;
    (near ? inside : outside) += double{bins[b].r} * bins[b].r + double{bins[b].i} * bins[b].i;
  }
  return {inside, outside};
}

HumCancelResult Cancel(std::vector<Channel>& channels, double mains, int harmonics,
                       const TaskRunner& tasks = RunInTurn) {
  std::vector<float*> pointers;
  for (Channel& channel : channels) pointers.push_back(channel.data());
  CHumCanceller canceller(kRate, mains, harmonics, tasks);
  return canceller.Cancel(pointers, static_cast<int64_t>(channels[0].size()));
}

struct RemovalCase {
  std::string name;
  double mains;
  int harmonics;
  std::vector<Channel> clean;
  std::vector<Channel> hum;  // per channel; all zero where the channel has none
  double leastDownDb;        // for each channel with hum
  double mostLevelChangeDb;
  // How far below the clean signal the output's error lies outside the hum's bands (dB), where
  // the signal must be left alone; 0: not measured.
  double leastIntactDb = 0.0;
};

std::vector<RemovalCase> RemovalCases() {
  constexpr std::size_t n = 6 * kRate;
  const Channel hum50 = Hum(n, 50.0, 15, 0.05, 0.02);
  const Channel silence(n, 0.0f);
  Channel inverted = hum50;
  for (float& s : inverted) s = -s;
  return {
      {"voice, drifting 50 Hz hum of 15 harmonics", 50.0, 15, {Voice(n, 1)}, {hum50}, 31.0, 0.2},
      {"voice, 60 Hz buzz of 40 harmonics",
       60.0,
       40,
       {Voice(n, 2)},
       {Hum(n, 60.0, 40, 0.05, 0.01)},
       27.0,
       0.3},
      {"bass notes beside 60 Hz and its harmonics, 60 Hz hum",
       60.0,
       11,
       {Bass(n)},
       {Hum(n, 60.0, 11, 0.03, 0.03)},
       17.5,
       0.2,
       30.0},
      {"bass notes beside 60 Hz and its harmonics, 60 Hz hum swelling threefold",
       60.0,
       11,
       {Bass(n)},
       {Swelling(Hum(n, 60.0, 11, 0.03, 0.03))},
       18.0,
       0.2,
       28.0},
      {"plucked bass line a hertz or two from 60 Hz, 60 Hz hum 32 dB under it",
       60.0,
       11,
       {Plucked(n)},
       {Hum(n, 60.0, 11, 0.03, 0.005)},
       15.0,
       0.2,
       40.0},
      {"the same a quarter second late, where the short estimate of the fundamental follows B1",
       60.0,
       11,
       {Plucked(n, 0.25)},
       {Hum(n, 60.0, 11, 0.03, 0.005)},
       15.0,
       0.2,
       40.0},
      {"stereo, hum in antiphase",
       50.0,
       15,
       {Voice(n, 3), Voice(n, 4)},
       {hum50, inverted},
       23.5,
       0.2},
      {"stereo, hum in one channel",
       50.0,
       15,
       {Voice(n, 5), Voice(n, 6)},
       {silence, hum50},
       30.5,
       0.2},
  };
}

TEST(HumCanceller, SubtractsTheHumAndLeavesTheSignal) {
  for (RemovalCase& c : RemovalCases()) {
    SCOPED_TRACE(c.name);
    std::vector<Channel> mixed;
    for (std::size_t ch = 0; ch < c.clean.size(); ++ch)
      mixed.push_back(Sum(c.clean[ch], c.hum[ch]));
    const HumCancelResult result = Cancel(mixed, c.mains, c.harmonics);
    EXPECT_GE(result.lowestHz, c.mains - 0.1);
    EXPECT_LE(result.highestHz, c.mains + 0.1);
    for (std::size_t ch = 0; ch < c.clean.size(); ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch));
      if (Energy(c.hum[ch], 0, c.hum[ch].size()) == 0.0) {
        EXPECT_TRUE(SameBits(mixed[ch], c.clean[ch]));
        EXPECT_EQ(result.seconds[ch], 0.0);
        continue;
      }
      EXPECT_GE(DownDb(mixed[ch], c.clean[ch], c.hum[ch]), c.leastDownDb);
      EXPECT_LE(std::fabs(LevelChangeDb(mixed[ch], c.clean[ch])), c.mostLevelChangeDb);
      if (c.leastIntactDb > 0.0) {
        const Channel error = Sum(mixed[ch], c.clean[ch], -1.0f);
        const double errorOutside = BandEnergies(error, c.mains, c.harmonics, 0.8).second;
        const double cleanOutside = BandEnergies(c.clean[ch], c.mains, c.harmonics, 0.8).second;
        EXPECT_GE(10.0 * std::log10(cleanOutside / errorOutside), c.leastIntactDb);
      }
    }
  }
}

// Nothing is invented: recordings without hum, however musical near the mains' harmonics, come
// out as they went in.
TEST(HumCanceller, LeavesARecordingWithoutHumAsItIs) {
  constexpr std::size_t n = 5 * kRate;
  const std::vector<std::pair<std::string, Channel>> cases = {
      {"voice", Voice(n, 7)},
      {"bass notes", Bass(n)},
      {"plucked bass line", Plucked(n)},
      {"noise", Noise(n, 8, 0.1f)},
      {"silence", Channel(n, 0.0f)},
      {"a held note beside the mains' third harmonic",
       Sum(Voice(n, 9), Sine(n, 146.83, kRate, 0.01))},
  };
  for (const auto& [name, clean] : cases) {
    SCOPED_TRACE(name);
    std::vector<Channel> channels = {clean};
    const HumCancelResult result = Cancel(channels, 50.0, 40);
    EXPECT_LE(MaxDifference(channels[0], clean), 1e-6);
    EXPECT_TRUE(result.members.empty());
  }
}

// A hum that starts and stops (a fridge's compressor) is followed: nothing changes before or
// after it, and within it the hum goes.
TEST(HumCanceller, FollowsAHumThatStartsAndStops) {
  constexpr std::size_t n = 9 * kRate;
  constexpr std::size_t on = 2 * kRate + 1234;
  constexpr std::size_t off = 6 * kRate + 567;
  const Channel clean = Voice(n, 10);
  Channel hum = Hum(n, 50.0, 15, 0.05, 0.03);
  std::fill(hum.begin(), hum.begin() + on, 0.0f);
  std::fill(hum.begin() + off, hum.end(), 0.0f);
  std::vector<Channel> channels = {Sum(clean, hum)};
  const HumCancelResult result = Cancel(channels, 50.0, 15);
  // Away from the hum nothing changes at all; beside its ends (where a voice's chance likeness
  // to it may carry the gate some milliseconds too far) nothing is left in any 50 ms above -35 dB
  // of full scale, 5 dB under the hum.
  constexpr std::size_t beside = kRate / 20;
  double away = 0.0;
  double loudest = 0.0;
  for (std::size_t start = 0; start + beside <= n; start += beside) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + beside; ++i) {
      if (i >= on && i < off) continue;
      const double d = double{channels[0][i]} - clean[i];
      sum += d * d;
      if (i + beside < on || i >= off + beside) away = std::max(away, std::fabs(d));
    }
    loudest = std::max(loudest, sum / beside);
  }
  EXPECT_EQ(away, 0.0);
  EXPECT_LE(10.0 * std::log10(loudest + 1e-30), -35.0);
  EXPECT_NEAR(result.seconds[0], static_cast<double>(off - on) / kRate, 0.05);
  double error = 0.0;
  for (std::size_t i = on; i < off; ++i) {
    error += std::pow(double{channels[0][i]} - clean[i], 2.0);
  }
  EXPECT_GE(10.0 * std::log10(Energy(hum, on, off) / error), 20.5);
}

// The work of each channel and spectrum run at once, on threads of the caller's, gives the very
// samples that running it in turn does.
TEST(HumCanceller, GivesTheSameSamplesWithItsWorkOnThreads) {
  constexpr std::size_t n = 6 * kRate;
  const Channel hum = Hum(n, 50.0, 15, 0.05, 0.02);
  const std::vector<Channel> mixed = {Sum(Voice(n, 11), hum), Sum(Voice(n, 12), hum, -0.5f)};
  const TaskRunner threads = [](std::size_t count, const std::function<void(std::size_t)>& task) {
    std::vector<std::thread> running;
    for (std::size_t i = 0; i < count; ++i) running.emplace_back(task, i);
    for (std::thread& thread : running) thread.join();
  };
  std::vector<Channel> inTurn = mixed;
  std::vector<Channel> atOnce = mixed;
  const HumCancelResult one = Cancel(inTurn, 50.0, 15);
  const HumCancelResult other = Cancel(atOnce, 50.0, 15, threads);
  for (std::size_t ch = 0; ch < mixed.size(); ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    EXPECT_FALSE(SameBits(inTurn[ch], mixed[ch]));
    EXPECT_TRUE(SameBits(inTurn[ch], atOnce[ch]));
  }
  EXPECT_EQ(one.members, other.members);
  EXPECT_EQ(one.levelDb, other.levelDb);
}

}  // namespace
