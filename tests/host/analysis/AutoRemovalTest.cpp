// bandreject process --auto on material made here, each case a clean recording, the interference
// alone and their mix: what the bank --auto builds for the mix must take the interference down
// and leave the recording as it was, a file with nothing to remove must come back sample for
// sample, and --auto must remove exactly what analyze suggests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <sstream>

#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kRate = 44100;
constexpr double kSeconds = 12.0;
// A notch still settling at the start is left out of what the interference keeps.
constexpr double kSettleSeconds = 2.0;

std::size_t Count() { return static_cast<std::size_t>(kSeconds * kRate); }

std::vector<float> Noise(uint32_t seed, double amplitude) {
  std::vector<float> noise(Count());
  for (float& sample : noise) {
    seed = seed * 1664525u + 1013904223u;
    sample = static_cast<float>(amplitude * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
  }
  return noise;
}

// Syllables of a voice: harmonics of a pitch gliding around 120 Hz under a vowel's formants,
// each syllable swelling and fading, with pauses between words.
std::vector<float> Voice() {
  std::vector<float> voice = Noise(5, 1e-4);
  double phase = 0.0;
  for (std::size_t n = 0; n < voice.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double syllable = t * 3.0, within = syllable - std::floor(syllable);
    const bool pause = static_cast<long>(syllable) % 4 == 3;
    const double loudness = pause ? 0.0 : std::pow(std::sin(kPi * within), 2.0);
    const double pitch = 120.0 + 20.0 * std::sin(2.0 * kPi * 0.3 * t) - 10.0 * within;
    phase += pitch / kRate;
    double sample = 0.0;
    for (int h = 1; h * pitch < 4000.0; ++h) {
      const double formant = (h * pitch - 600.0) / 300.0;
      sample += 0.3 / h / (1.0 + formant * formant) * std::sin(2.0 * kPi * h * phase);
    }
    voice[n] += static_cast<float>(loudness * sample);
  }
  return voice;
}

// Plucked notes of a chord progression, each decaying, four a second; with held, a note held
// from 3 s to 9 s that swells in and fades out.
std::vector<float> Notes(bool held) {
  std::vector<float> music = Noise(6, 1e-4);
  const double chords[][3] = {{130.81, 164.81, 196.0},
                              {110.0, 164.81, 220.0},
                              {87.31, 130.81, 174.61},
                              {98.0, 146.83, 196.0}};
  for (std::size_t n = 0; n < music.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double beat = t * 4.0;
    const double since = (beat - std::floor(beat)) / 4.0;
    const auto& chord = chords[static_cast<std::size_t>(beat / 8.0) % 4];
    const double note = chord[static_cast<std::size_t>(beat) % 3];
    double sample = 0.0;
    for (int h = 1; h <= 6; ++h) {
      sample += 0.2 / h * std::exp(-since * 6.0 * h) * std::sin(2.0 * kPi * h * note * t);
    }
    if (held && t > 3.0 && t < 9.0) {
      const double envelope = std::min({1.0, t - 3.0, 9.0 - t});
      for (int h = 1; h <= 4; ++h) {
        sample += 0.03 / h * envelope * std::sin(2.0 * kPi * h * 261.63 * t);
      }
    }
    music[n] += static_cast<float>(sample);
  }
  return music;
}

// A mains hum wandering wander Hz either side of mains, harmonics of it, odd ones the loudest,
// its level wobbling by about 1 dB.
std::vector<float> Hum(double mains, int harmonics, double wander, double levelDb) {
  std::vector<float> hum(Count());
  std::vector<double> phases(static_cast<std::size_t>(harmonics) + 1, 0.0);
  const double amplitude = std::pow(10.0, levelDb / 20.0);
  for (std::size_t n = 0; n < hum.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double f0 = mains + wander * (0.6 * std::sin(2.0 * kPi * 0.1 * t) +
                                        0.4 * std::sin(2.0 * kPi * 0.37 * t));
    double sample = 0.0;
    for (int k = 1; k <= harmonics; ++k) {
      double& phase = phases[static_cast<std::size_t>(k)];
      sample += (k % 2 == 1 ? std::pow(k, -0.8) : 0.2 / k) * std::sin(phase);
      phase += 2.0 * kPi * k * f0 / kRate;
    }
    hum[n] = static_cast<float>(amplitude * (1.0 + 0.1 * std::sin(2.0 * kPi * 0.23 * t)) * sample);
  }
  return hum;
}

std::vector<float> Sine(double hz, double levelDb) {
  std::vector<float> sine(Count());
  for (std::size_t n = 0; n < sine.size(); ++n) {
    sine[n] =
        static_cast<float>(std::pow(10.0, levelDb / 20.0) * std::sin(2.0 * kPi * hz * n / kRate));
  }
  return sine;
}

// The pitch a speech synthesiser rests on, 99.03 Hz, and its octave, swelling with each
// syllable: lines at harmonics 2 and 4 of 49.515 Hz that fade between syllables.
std::vector<float> Monotone() {
  std::vector<float> voice = Noise(5, 1e-4);
  for (std::size_t n = 0; n < voice.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double swell = 0.3 + 0.7 * std::pow(std::sin(3.0 * kPi * t), 2.0);
    voice[n] += static_cast<float>(
        0.01 * swell * (std::sin(2.0 * kPi * 99.03 * t) + 0.5 * std::sin(2.0 * kPi * 198.06 * t)));
  }
  return voice;
}

std::vector<float> Silence() { return std::vector<float>(Count(), 0.0f); }

std::vector<float> Scaled(std::vector<float> samples, float factor) {
  for (float& s : samples) s *= factor;
  return samples;
}

double Energy(const std::vector<float>& samples, std::size_t from) {
  double sum = 0.0;
  for (std::size_t i = from; i < samples.size(); ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return sum;
}

void Write(const std::string& path, const Channels& channels) {
  WriteSound(path, {SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, channels});
}

Channels Mixed(const Channels& a, const Channels& b) {
  Channels mix = a;
  for (std::size_t c = 0; c < mix.size(); ++c) {
    for (std::size_t i = 0; i < mix[c].size(); ++i) mix[c][i] += b[c][i];
  }
  return mix;
}

// The process options of analyze's suggestion for path; empty when it suggests nothing.
std::vector<std::string> Suggestion(const std::string& path, const CScratchFolder& folder) {
  const RunResult run = RunBandreject({"analyze", path}, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  std::smatch match;
  std::vector<std::string> options;
  if (!std::regex_search(run.out, match, std::regex("bandreject process (.*) " + path))) {
    return options;
  }
  std::istringstream words(match[1].str());
  for (std::string word; words >> word;) options.push_back(word);
  return options;
}

std::vector<std::string> Process(std::vector<std::string> options, const std::string& in,
                                 const std::string& out) {
  options.insert(options.begin(), "process");
  // --auto runs at a gain of exactly 1 where none is given.
  options.insert(options.end(), {"--gain", "1", "-q", "--float", in, out});
  return options;
}

struct Case {
  const char* name;
  std::function<Channels()> clean, interference;
  int mains;            // of the hum found; 0: none
  double leastDownDb;   // how far the interference goes down, each channel; 0: nothing found
  double mostChangeDb;  // how far the clean recording's level may move
  std::vector<double> spacing;  // where notches may sit: multiples of one of these, else anywhere
  const char* said = "";        // in analyze's table, where the channels differ
};

TEST(AutoRemoval, TakesTheInterferenceDownAndLeavesTheRecording) {
  const Case cases[] = {
      {"voice, 50 Hz hum of 15 harmonics wandering 0.05 Hz",
       [] { return Channels{Voice()}; },
       [] { return Channels{Hum(50.0, 15, 0.05, -30.0)}; },
       50,
       20.0,
       0.5,
       {50.0}},
      {"notes, 60 Hz hum of 9 harmonics",
       [] { return Channels{Notes(false)}; },
       [] { return Channels{Hum(60.0, 9, 0.03, -36.0)}; },
       60,
       20.0,
       0.3,
       {60.0}},
      {"voice, hum at 50.4 Hz",
       [] { return Channels{Voice()}; },
       [] { return Channels{Hum(50.4, 7, 0.02, -34.0)}; },
       50,
       20.0,
       0.3,
       {50.4}},
      {"voice, 15734.26 Hz whistle",
       [] { return Channels{Voice()}; },
       [] { return Channels{Sine(15734.26, -50.0)}; },
       0,
       40.0,
       0.1,
       {}},
      {"notes with a held note, voice: nothing",
       [] {
         std::vector<float> both = Notes(true);
         const std::vector<float> voice = Voice();
         for (std::size_t i = 0; i < both.size(); ++i) both[i] += 0.5f * voice[i];
         return Channels{both};
       },
       [] { return Channels{Silence()}; },
       0,
       0.0,
       0.0,
       {}},
      {"a synthesiser's monotone: nothing",
       [] { return Channels{Monotone()}; },
       [] { return Channels{Silence()}; },
       0,
       0.0,
       0.0,
       {}},
      // The transform's rounding over a spectrum clean but for 0 Hz is no line.
      {"a constant offset, no noise: nothing",
       [] { return Channels{std::vector<float>(Count(), 0.125f)}; },
       [] { return Channels{Silence()}; },
       0,
       0.0,
       0.0,
       {}},
      {"digital silence: nothing",
       [] { return Channels{Silence()}; },
       [] { return Channels{Silence()}; },
       0,
       0.0,
       0.0,
       {}},
      {"stereo, hum in channel 2 only",
       [] {
         return Channels{Voice(), Notes(false)};
       },
       [] {
         return Channels{Silence(), Hum(50.0, 9, 0.03, -36.0)};
       },
       50,
       20.0,
       0.5,
       {50.0},
       "The other channels have no hum: it is removed from these only."},
      {"stereo, hum in antiphase",
       [] {
         return Channels{Voice(), Voice()};
       },
       [] {
         const std::vector<float> hum = Hum(60.0, 9, 0.03, -36.0);
         return Channels{hum, Scaled(hum, -1.0f)};
       },
       60,
       20.0,
       0.5,
       {60.0},
       "Hum in every channel, in antiphase: their mix cancels it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScratchFolder folder;
    const Channels clean = c.clean(), interference = c.interference();
    Write(folder.Path("clean.wav"), clean);
    Write(folder.Path("hum.wav"), interference);
    Write(folder.Path("mix.wav"), Mixed(clean, interference));

    const RunResult automatic = RunBandreject(
        {"process", "--auto", "--float", folder.Path("mix.wav"), folder.Path("auto.wav")}, folder);
    ASSERT_EQ(automatic.status, 0) << automatic.err;
    const std::vector<std::string> suggested = Suggestion(folder.Path("mix.wav"), folder);
    if (*c.said != '\0') {
      const RunResult table = RunBandreject({"analyze", folder.Path("mix.wav")}, folder);
      EXPECT_NE(table.out.find(c.said), std::string::npos) << table.out;
    }
    if (c.leastDownDb == 0.0) {
      // Nothing found: nothing suggested, and the same samples back.
      EXPECT_TRUE(suggested.empty())
          << RunBandreject({"analyze", folder.Path("mix.wav")}, folder).out;
      EXPECT_NE(automatic.err.find("mix.wav: no interference found; written unchanged"),
                std::string::npos)
          << automatic.err;
      EXPECT_EQ(ReadSound(folder.Path("auto.wav")).channels,
                ReadSound(folder.Path("mix.wav")).channels);
      continue;
    }
    ASSERT_FALSE(suggested.empty());
    std::string shown;
    for (const std::string& word : suggested) shown += word + " ";
    SCOPED_TRACE(shown);
    EXPECT_NE(automatic.err.find("mix.wav: removed "), std::string::npos) << automatic.err;
    if (c.mains != 0) {
      EXPECT_NE(automatic.err.find("the " + std::to_string(c.mains) + " Hz mains hum"),
                std::string::npos)
          << automatic.err;
    }
    // --auto removes what analyze suggests: the suggestion run by hand gives the same samples.
    ASSERT_EQ(
        RunBandreject(Process(suggested, folder.Path("mix.wav"), folder.Path("hand.wav")), folder)
            .status,
        0);
    EXPECT_EQ(ReadSound(folder.Path("auto.wav")).channels,
              ReadSound(folder.Path("hand.wav")).channels);
    // Only the interference's frequencies: a hum's notches at its harmonics, no note's.
    for (std::size_t i = 0; i < suggested.size(); i += 2) {
      ASSERT_EQ(suggested[i], "--notch");
      const double center = std::stod(suggested[i + 1]);
      bool allowed = c.spacing.empty();
      for (const double spacing : c.spacing) {
        const double k = std::round(center / spacing);
        allowed = allowed || std::fabs(center - k * spacing) <= 0.05 + 0.01 * k;
      }
      EXPECT_TRUE(allowed) << suggested[i + 1];
    }

    // The same bank on the interference alone and on the clean recording.
    ASSERT_EQ(
        RunBandreject(Process(suggested, folder.Path("hum.wav"), folder.Path("left.wav")), folder)
            .status,
        0);
    ASSERT_EQ(
        RunBandreject(Process(suggested, folder.Path("clean.wav"), folder.Path("kept.wav")), folder)
            .status,
        0);
    const SoundData left = ReadSound(folder.Path("left.wav"));
    const SoundData kept = ReadSound(folder.Path("kept.wav"));
    const auto settle = static_cast<std::size_t>(kSettleSeconds * kRate);
    for (std::size_t ch = 0; ch < clean.size(); ++ch) {
      SCOPED_TRACE(testing::Message() << "channel " << ch + 1);
      const double before = Energy(interference[ch], settle);
      if (before > 0.0) {
        EXPECT_GE(10.0 * std::log10(before / Energy(left.channels[ch], settle)), c.leastDownDb);
      } else {
        // A channel without the interference keeps every sample.
        EXPECT_EQ(kept.channels[ch], clean[ch])
            << RunBandreject({"analyze", "--per-channel", folder.Path("mix.wav")}, folder).out;
      }
      EXPECT_LE(std::fabs(10.0 * std::log10(Energy(kept.channels[ch], 0) / Energy(clean[ch], 0))),
                c.mostChangeDb);
    }
  }
}

// The line on standard error names the channels a line was removed from.
TEST(AutoRemoval, SaysWhichChannelsALineIsRemovedFrom) {
  CScratchFolder folder;
  Write(folder.Path("in.wav"), Channels{Sine(1000.0, -30.0), Voice(), Sine(1000.0, -30.0)});
  const RunResult run = RunBandreject(
      {"process", "--auto", "-q", folder.Path("in.wav"), folder.Path("out.wav")}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("removed a steady line at 1000 Hz in channels 1,3; 1 notch"),
            std::string::npos)
      << run.err;
}

// A pipe can be read once only: --auto keeps it in a temporary file, gone afterwards, and
// removes from it what it removes from the file.
TEST(AutoRemoval, KeepsAPipeInATemporaryFile) {
  CScratchFolder folder;
  Write(folder.Path("in.wav"), Mixed(Channels{Voice()}, Channels{Hum(50.0, 5, 0.02, -30.0)}));
  ASSERT_EQ(
      RunBandreject({"process", "--auto", folder.Path("in.wav"), folder.Path("file.wav")}, folder)
          .status,
      0);
  const RunResult piped = RunShell(
      "mkdir spool && cat in.wav | TMPDIR=spool bandreject process --auto - piped.wav", folder);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(piped.err.find("standard input: removed the 50 Hz mains hum"), std::string::npos)
      << piped.err;
  EXPECT_EQ(ReadSound(folder.Path("piped.wav")).channels,
            ReadSound(folder.Path("file.wav")).channels);
  EXPECT_EQ(RunShell("ls -A spool", folder).out, "");
  // With --cancel the canceller's line, too, names standard input, not the file kept.
  const RunResult cancelled =
      RunShell("cat in.wav | bandreject process -q --auto --cancel - c.wav", folder);
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_EQ(cancelled.err.rfind("bandreject: standard input: hum at ", 0), 0u) << cancelled.err;
}

}  // namespace
}  // namespace clitest
