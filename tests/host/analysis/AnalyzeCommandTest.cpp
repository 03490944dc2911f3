// bandreject analyze on material made here: a hum with harmonics at known levels, a whistle, a
// drifting tone, plain noise, the voice-like example, notes that come and go. Every planted line
// is found where it was put, the mains comb is told from the recording's own lines, and the
// options it suggests remove the interference and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <sstream>

#include "host/analysis/Spectrum.h"
#include "host/analysis/ToneFinder.h"
#include "host/audio/ExampleSignal.h"
#include "tests/host/CliHarness.h"
#include "tests/ui/PngReading.h"

namespace clitest {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kRate = 44100;
constexpr double kSeconds = 30.0;

struct Planted {
  double hz;
  double levelDb;  // of the sine's amplitude
  double driftHz;  // peak to peak, one slow sine over the file
};

// A hum of 50 Hz with harmonics 2, 3 and 5, a 1 kHz whistle and a tone drifting 2 Hz around
// 3210.4 Hz, over noise about 70 dB below full scale in each bin.
const Planted kPlanted[] = {
    {50.0, -20.0, 0.0},  {100.0, -38.0, 0.0},  {150.0, -30.0, 0.0},
    {250.0, -45.0, 0.0}, {1000.0, -26.0, 0.0}, {3210.4, -30.0, 2.0},
};

std::vector<float> Noise(std::size_t count, uint32_t seed, double amplitude) {
  std::vector<float> noise(count);
  for (float& sample : noise) {
    seed = seed * 1664525u + 1013904223u;
    sample = static_cast<float>(amplitude * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
  }
  return noise;
}

std::vector<float> PlantedSignal() {
  const auto count = static_cast<std::size_t>(kSeconds * kRate);
  std::vector<float> signal = Noise(count, 9, 0.01);
  for (const Planted& tone : kPlanted) {
    const double amplitude = std::pow(10.0, tone.levelDb / 20.0);
    for (std::size_t n = 0; n < count; ++n) {
      const double t = static_cast<double>(n) / kRate;
      // The phase of a frequency hz + (drift / 2) sin(2 pi t / kSeconds).
      const double phase = tone.hz * t + tone.driftHz / 2.0 * kSeconds / (2.0 * kPi) *
                                             (1.0 - std::cos(2.0 * kPi * t / kSeconds));
      signal[n] += static_cast<float>(amplitude * std::sin(2.0 * kPi * phase));
    }
  }
  return signal;
}

std::string WriteMono(const CScratchFolder& folder, const std::string& name,
                      std::vector<float> samples) {
  const std::string path = folder.Path(name);
  WriteSound(path, {SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, {std::move(samples)}});
  return path;
}

cli::Findings Analyse(const std::string& path) {
  const std::vector<cli::Spectrum> spectra = cli::AnalyseFile(path);
  EXPECT_EQ(spectra.size(), 1u);
  EXPECT_LE(spectra[0].BinHz(), 0.5);
  return cli::FindTones(spectra[0], cli::ToneSearch{});
}

// The harmonics of the comb found, in order.
std::vector<int> CombHarmonics(const cli::Findings& found) {
  std::vector<int> harmonics;
  if (found.comb) {
    for (const cli::CombMember& member : found.comb->members) harmonics.push_back(member.harmonic);
  }
  return harmonics;
}

TEST(Analyze, FindsEveryPlantedToneAndTheHumFamily) {
  CScratchFolder folder;
  const cli::Findings found = Analyse(WriteMono(folder, "planted.wav", PlantedSignal()));
  ASSERT_EQ(found.tones.size(), std::size(kPlanted));
  for (std::size_t i = 0; i < found.tones.size(); ++i) {
    const cli::Tone& tone = found.tones[i];
    SCOPED_TRACE(kPlanted[i].hz);
    EXPECT_NEAR(tone.frequency, kPlanted[i].hz, 0.2);
    EXPECT_NEAR(tone.levelDb, kPlanted[i].levelDb, kPlanted[i].driftHz > 0 ? 6.0 : 1.0);
    EXPECT_NEAR(tone.driftHz, kPlanted[i].driftHz, 0.5);
    EXPECT_GE(tone.presence, 0.99);
  }
  ASSERT_TRUE(found.comb.has_value());
  EXPECT_EQ(found.comb->mainsHz, 50);
  EXPECT_NEAR(found.comb->fundamental, 50.0, 0.005);
  EXPECT_EQ(CombHarmonics(found), (std::vector<int>{1, 2, 3, 5}));
  const int harmonics[] = {1, 2, 3, 5, 0, 0};  // the whistle is no 20th harmonic
  for (std::size_t i = 0; i < found.tones.size(); ++i) {
    EXPECT_EQ(found.tones[i].harmonic, harmonics[i]) << kPlanted[i].hz;
    // Steady through the file, every one of them is interference.
    EXPECT_TRUE(found.tones[i].Interference()) << kPlanted[i].hz;
  }
  // The notches sit at the frequencies measured: the hum's at k times its fundamental, which
  // does not wander, so narrow ones serve. The drifting tone's notch covers its drift: 45 dB
  // down over a slow sine of 2 Hz peak to peak (0.71 Hz rms) is 2 x 0.71 x 178 = 252 Hz.
  const std::vector<cli::Notch> removal = cli::PlanRemoval({found}, kRate);
  ASSERT_EQ(removal.size(), std::size(kPlanted));
  for (std::size_t i = 0; i < removal.size(); ++i) {
    SCOPED_TRACE(kPlanted[i].hz);
    EXPECT_NEAR(removal[i].center, kPlanted[i].hz, kPlanted[i].driftHz > 0 ? 0.1 : 0.011);
    EXPECT_TRUE(removal[i].channels.IsEvery());
    if (kPlanted[i].driftHz == 0.0) {
      EXPECT_LE(removal[i].width, 4.0);
    }
  }
  EXPECT_NEAR(removal.back().width, 252.0, 60.0);
}

// A hum off its nominal that wanders: the notches follow its measured fundamental, k x 50.3 Hz
// rather than k x 50, each as wide as its harmonic's wander (k times the fundamental's) needs.
TEST(Analyze, AWanderingHumGetsWidthsThatGrowWithTheHarmonic) {
  CScratchFolder folder;
  const auto count = static_cast<std::size_t>(kSeconds * kRate);
  std::vector<float> signal = Noise(count, 7, 0.01);
  constexpr double kHum = 50.3, kWander = 0.1;  // Hz, peak to peak, one slow sine
  for (int k = 1; k <= 6; ++k) {
    const double amplitude = std::pow(10.0, (-24.0 - 3.0 * k) / 20.0);
    for (std::size_t n = 0; n < count; ++n) {
      const double t = static_cast<double>(n) / kRate;
      const double phase = k * (kHum * t + kWander / 2.0 * kSeconds / (2.0 * kPi) *
                                               (1.0 - std::cos(2.0 * kPi * t / kSeconds)));
      signal[n] += static_cast<float>(amplitude * std::sin(2.0 * kPi * phase));
    }
  }
  const cli::Findings found = Analyse(WriteMono(folder, "hum.wav", signal));
  ASSERT_TRUE(found.comb.has_value());
  EXPECT_NEAR(found.comb->fundamental, kHum, 0.01);
  // One slow sine of 0.1 Hz peak to peak: 0.035 Hz rms.
  EXPECT_NEAR(found.comb->wanderHz, 0.035, 0.012);
  EXPECT_EQ(CombHarmonics(found), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  const std::vector<cli::Notch> removal = cli::PlanRemoval({found}, kRate);
  ASSERT_EQ(removal.size(), 6u);
  for (std::size_t i = 0; i < removal.size(); ++i) {
    EXPECT_NEAR(removal[i].center, (i + 1) * kHum, 0.02 * (i + 1));
  }
}

TEST(Analyze, FindsNoFalseToneInNoiseOrInTheVoice) {
  CScratchFolder folder;
  const auto count = static_cast<std::size_t>(kSeconds * kRate);
  EXPECT_TRUE(Analyse(WriteMono(folder, "noise.wav", Noise(count, 4, 0.5))).tones.empty());
  // The example is the voice-like sound with a steady whistle: the whistle is its one tone.
  const cli::Findings example =
      Analyse(WriteMono(folder, "example.wav", cli::MakeExampleSignal(kSeconds)));
  ASSERT_EQ(example.tones.size(), 1u);
  EXPECT_NEAR(example.tones[0].frequency, cli::kExampleWhistleHz, 0.2);
  EXPECT_EQ(example.tones[0].kind, cli::ToneKind::Steady);
  EXPECT_FALSE(example.comb.has_value());

  // Pure sines over digital silence: the transform's own rounding, far below them, is no tone;
  // and 60 Hz with 600 Hz is no hum (nine harmonics missing between them).
  std::vector<float> sines(count);
  for (std::size_t n = 0; n < count; ++n) {
    sines[n] = static_cast<float>(0.1 * std::sin(2.0 * kPi * 60.0 * n / kRate) +
                                  0.1 * std::sin(2.0 * kPi * 600.0 * n / kRate));
  }
  const cli::Findings pure = Analyse(WriteMono(folder, "sines.wav", sines));
  ASSERT_EQ(pure.tones.size(), 2u);
  EXPECT_NEAR(pure.tones[0].frequency, 60.0, 0.2);
  EXPECT_NEAR(pure.tones[1].frequency, 600.0, 0.2);
  EXPECT_FALSE(pure.comb.has_value());
  EXPECT_EQ(pure.tones[0].harmonic, 0);

  // A 16-bit sine at -6 dB with no noise: the lines of its quantisation, some 120 dB down at
  // harmonics of 100 Hz, are no hum.
  for (std::size_t n = 0; n < count; ++n) {
    sines[n] = static_cast<float>(std::round(16384.0 * std::sin(2.0 * kPi * 1000.0 * n / kRate)) /
                                  32768.0);
  }
  const cli::Findings sine = Analyse(WriteMono(folder, "sine.wav", sines));
  ASSERT_EQ(sine.tones.size(), 1u);
  EXPECT_NEAR(sine.tones[0].frequency, 1000.0, 0.2);
  EXPECT_EQ(sine.tones[0].kind, cli::ToneKind::Steady);
  EXPECT_FALSE(sine.comb.has_value());
}

// A stretch averages fewer frames than the whole file, so a tone that just clears the threshold
// over the file scatters below it in some stretches: each stretch asks a little less of it.
TEST(Analyze, AToneJustOverTheThresholdIsFoundThroughTheWholeFile) {
  CScratchFolder folder;
  const auto count = static_cast<std::size_t>(10.0 * kRate);
  std::vector<float> signal = Noise(count, 11, 0.01);
  // The noise's bins lie about 88 dB below full scale: this 1 kHz tone stands 12.5 dB over them.
  for (std::size_t n = 0; n < count; ++n) {
    signal[n] += static_cast<float>(1.5e-4 * std::sin(2.0 * kPi * 1000.0 * n / kRate));
  }
  const cli::Findings found = Analyse(WriteMono(folder, "faint.wav", signal));
  ASSERT_EQ(found.tones.size(), 1u);
  EXPECT_NEAR(found.tones[0].frequency, 1000.0, 0.2);
  EXPECT_NEAR(found.tones[0].levelDb - found.tones[0].floorDb, 12.5, 0.5);
  EXPECT_EQ(found.tones[0].presence, 1.0);
}

// Which lines make a comb: harmonics of 50 or 60 Hz, no more than four in a row missing, the
// lowest one of the first three, and at least two of them, two fifths of those up to the highest.
TEST(Analyze, ACombTakesHarmonicsAcrossAGapOfFour) {
  const struct {
    std::vector<double> lines;
    std::vector<int> harmonics;  // of the comb found; none: no comb
  } cases[] = {
      {{50.0, 200.0}, {1, 4}},
      {{50.0, 300.0}, {}},
      {{50.0, 250.0, 400.0}, {}},
      {{50.0, 150.0, 250.0, 350.0, 450.0, 700.0}, {1, 3, 5, 7, 9, 14}},
      {{150.0, 200.0, 250.0}, {3, 4, 5}},
      {{200.0, 250.0, 300.0}, {}},
      {{60.0, 180.0, 300.0, 420.0}, {1, 3, 5, 7}},
      {{1000.0}, {}},
  };
  const auto count = static_cast<std::size_t>(10.0 * kRate);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines.front() << " Hz and on, " << c.lines.size());
    CScratchFolder folder;
    std::vector<float> signal = Noise(count, 3, 0.01);
    for (const double hz : c.lines) {
      for (std::size_t n = 0; n < count; ++n) {
        signal[n] += static_cast<float>(0.01 * std::sin(2.0 * kPi * hz * n / kRate));
      }
    }
    const cli::Findings found = Analyse(WriteMono(folder, "lines.wav", signal));
    EXPECT_EQ(CombHarmonics(found), c.harmonics);
  }
}

// A harmonic that wanders is the comb's as far from its place as its own drift reaches: a third
// harmonic sweeping from 150.1 to 151.1 Hz is one line of a 50 Hz hum, not a line of its own.
TEST(Analyze, AWanderingHarmonicBelongsToItsComb) {
  CScratchFolder folder;
  const auto count = static_cast<std::size_t>(10.0 * kRate);
  std::vector<float> signal = Noise(count, 5, 0.01);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / kRate;
    // The phase of 150.1 Hz rising by 1 Hz over the 10 s.
    const double sweep = 150.1 * t + 0.5 * t * t / 10.0;
    signal[n] += static_cast<float>(
        0.01 * (std::sin(2.0 * kPi * 50.0 * t) + std::sin(2.0 * kPi * 100.0 * t) +
                std::sin(2.0 * kPi * sweep) + std::sin(2.0 * kPi * 200.0 * t)));
  }
  const cli::Findings found = Analyse(WriteMono(folder, "wandering.wav", signal));
  EXPECT_EQ(CombHarmonics(found), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(found.tones.size(), 4u);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(found.tones[k - 1].harmonic, k);
}

TEST(Analyze, SuggestsOptionsThatRemoveWhatItFoundAndShowsItAfter) {
  CScratchFolder folder;
  const std::string input = WriteMono(folder, "take.wav", PlantedSignal());
  const RunResult analysis = RunBandreject({"analyze", input}, folder);
  ASSERT_EQ(analysis.status, 0) << analysis.err;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      analysis.out, match,
      std::regex("bandreject process --notch 50:[0-9.]+ --notch 100:[0-9.]+ --notch 150:[0-9.]+ "
                 "--notch 250:[0-9.]+ --notch (999\\.99|1000):[0-9.]+ --notch "
                 "32(09|10)\\.[0-9]+:[0-9.]+ " +
                 input + " " + folder.Path("take-clean.wav"))))
      << analysis.out;
  const std::string suggestion = match.str();
  EXPECT_NE(analysis.out.find("Hum: 50 Hz mains at 50.000 Hz, wandering 0.000 Hz (rms); "
                              "harmonics: 1 2 3 5"),
            std::string::npos)
      << analysis.out;

  std::istringstream words(suggestion.substr(std::string("bandreject ").size()));
  std::vector<std::string> process;
  for (std::string word; words >> word;) process.push_back(word);
  const RunResult run = RunBandreject(process, folder);
  ASSERT_EQ(run.status, 0) << run.err;

  const RunResult after =
      RunBandreject({"analyze", "--csv", "--after", folder.Path("take-clean.wav"), "--png",
                     folder.Path("after.png"), "--size", "640x360", input},
                    folder);
  ASSERT_EQ(after.status, 0) << after.err;
  std::istringstream lines(after.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "channel,frequency_hz,level_db,floor_db,quiet_db,drift_hz,presence,kind,hum_harmonic,"
            "after_db");
  int rows = 0;
  for (; std::getline(lines, line); ++rows) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 10u) << line;
    EXPECT_EQ(fields[0], "mix");
    // Each tone is at least 20 dB down, or down to near the noise floor. (What is left of the
    // steady ones is the notches' settling at the start of the file.)
    const double level = std::stod(fields[2]), floor = std::stod(fields[3]);
    EXPECT_LT(std::stod(fields[9]), std::max(level - 20.0, floor + 6.0)) << line;
  }
  EXPECT_EQ(rows, static_cast<int>(std::size(kPlanted)));

  PngPicture picture;
  std::string error;
  ASSERT_TRUE(ReadPng(folder.Path("after.png"), picture, error)) << error;
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 360);
  int marks = 0, afterCurve = 0;
  for (uint32_t pixel : picture.pixels) {
    marks += pixel == 0xC80000 ? 1 : 0;       // the tones' marks
    afterCurve += pixel == 0x1E5ADC ? 1 : 0;  // the processed file's curve
  }
  EXPECT_GT(marks, 6 * 10);
  EXPECT_GT(afterCurve, 500);
}

TEST(Analyze, ReadingInTwoHalvesGivesTheSameSpectrum) {
  CScratchFolder folder;
  const std::string path = WriteMono(folder, "planted.wav", PlantedSignal());
  const std::vector<cli::Spectrum> one = cli::AnalyseFile(path, 1);
  const std::vector<cli::Spectrum> two = cli::AnalyseFile(path, 2);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].frames, one[0].frames);
  ASSERT_EQ(two[0].Bins(), one[0].Bins());
  for (std::size_t k = 0; k < one[0].Bins(); ++k) {
    EXPECT_NEAR(two[0].average[k], one[0].average[k], 1e-5 * one[0].average[k]) << k;
  }
  int64_t stretched = 0;
  for (int64_t frames : two[0].stretchFrames) stretched += frames;
  EXPECT_EQ(stretched, one[0].frames);
  EXPECT_LE(two[0].stretches.size(), cli::kMaxStretches);
  const cli::Findings found = cli::FindTones(two[0], cli::ToneSearch{});
  ASSERT_EQ(found.tones.size(), std::size(kPlanted));
  for (std::size_t i = 0; i < found.tones.size(); ++i) {
    EXPECT_NEAR(found.tones[i].frequency, kPlanted[i].hz, 0.2);
  }
}

TEST(Analyze, FramesResolveHalfAHertzUpTo768Kilohertz) {
  const struct {
    int rate;
    int length;
  } cases[] = {
      {8000, 16384},     {44100, 131072},     {48000, 131072},       {96000, 262144},
      {768000, 2097152}, {10000000, 2097152}, {2147483647, 2097152},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::FrameLengthFor(c.rate), c.length) << c.rate;
}

TEST(Analyze, AFileShorterThanOneFrameReadsItsToneAtItsLevel) {
  // One frame is 131072 samples here, about 3 s. Below half a second a tone's peak is wider
  // than the 10 Hz its floor is found in.
  for (const double seconds : {0.5, 1.0, 2.0, 2.9}) {
    SCOPED_TRACE(seconds);
    CScratchFolder folder;
    const auto count = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> signal = Noise(count, 7, 0.001);
    for (std::size_t n = 0; n < count; ++n) {
      signal[n] += static_cast<float>(0.1 * std::sin(2.0 * kPi * 1234.0 * n / kRate));
    }
    const cli::Findings found = Analyse(WriteMono(folder, "short.wav", signal));
    ASSERT_EQ(found.tones.size(), 1u);
    EXPECT_NEAR(found.tones[0].frequency, 1234.0, 0.2);
    EXPECT_NEAR(found.tones[0].levelDb, -20.0, 1.0);
  }
}

// A short file's raised threshold is said in words: how few frames, and what it means.
TEST(Analyze, SaysWhyTheThresholdIsRaisedInAShortFile) {
  CScratchFolder folder;
  const std::string path =
      WriteMono(folder, "short.wav", Noise(static_cast<std::size_t>(2.0 * kRate), 3, 0.1));
  const RunResult run = RunBandreject({"analyze", "--threshold", "3", path}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_search(
      run.out,
      std::regex("The file is short: its spectrum averages only 1 frame of 3\\.0 s, and in "
                 "so few plain\nnoise stands out by up to 1[67]\\.[0-9] dB, so a line must "
                 "stand 1[67]\\.[0-9] dB above the floor here\n\\(rather than the 3 dB "
                 "asked for\\)\\.")))
      << run.out;
}

TEST(Analyze, FindsNoFalseToneInAFewSecondsOfNoise) {
  // Up to about 4.5 s the spectrum is one frame, or two: a bin of a single periodogram of noise
  // stands 12 dB over its floor once in 60000, so one frame needs a higher threshold.
  for (const double seconds : {1.0, 2.0, 3.5, 4.0, 5.0, 8.0}) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << seconds << " s, seed " << seed);
      CScratchFolder folder;
      const auto count = static_cast<std::size_t>(seconds * kRate);
      const cli::Findings found = Analyse(WriteMono(folder, "noise.wav", Noise(count, seed, 0.5)));
      for (const cli::Tone& tone : found.tones) ADD_FAILURE() << tone.frequency << " Hz";
    }
  }
}

TEST(Analyze, PerChannelFindsATonePresentInOneChannelOnly) {
  CScratchFolder folder;
  const auto count = static_cast<std::size_t>(10.0 * kRate);
  Channels channels = {Noise(count, 2, 0.1), Noise(count, 3, 0.1)};
  for (std::size_t n = 0; n < count; ++n) {
    channels[1][n] += static_cast<float>(0.05 * std::sin(2.0 * kPi * 700.3 * n / kRate));
  }
  WriteSound(folder.Path("stereo.wav"), {SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, channels});
  const RunResult run =
      RunBandreject({"analyze", "--per-channel", "--csv", folder.Path("stereo.wav")}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string header, row, extra;
  std::getline(lines, header);
  ASSERT_TRUE(std::getline(lines, row)) << run.out;
  EXPECT_EQ(row.substr(0, 8), "mix,700.") << row;
  ASSERT_TRUE(std::getline(lines, row)) << run.out;
  EXPECT_EQ(row.substr(0, 8), "2,700.30") << row;
  EXPECT_FALSE(std::getline(lines, extra)) << extra;
}

TEST(Analyze, ReadsStandardInputAsItReadsAFile) {
  CScratchFolder folder;
  const auto count = static_cast<std::size_t>(10.0 * kRate);
  std::vector<float> signal = Noise(count, 5, 0.01);
  for (std::size_t n = 0; n < count; ++n) {
    signal[n] += static_cast<float>(0.05 * std::sin(2.0 * kPi * 440.0 * n / kRate));
  }
  WriteMono(folder, "in.wav", signal);
  const RunResult file = RunBandreject({"analyze", "--csv", folder.Path("in.wav")}, folder);
  ASSERT_EQ(file.status, 0) << file.err;
  // A named pipe, too, is read once only.
  for (const char* script :
       {"cat in.wav | bandreject analyze --csv -", "bandreject analyze --csv - < in.wav",
        "mkfifo fifo.wav && (cat in.wav > fifo.wav 2>/dev/null &) && bandreject analyze --csv "
        "fifo.wav"}) {
    SCOPED_TRACE(script);
    const RunResult piped = RunShell(script, folder);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, file.out);
  }
  const RunResult table = RunShell("cat in.wav | bandreject analyze -", folder);
  EXPECT_TRUE(std::regex_search(
      table.out,
      std::regex("bandreject process --notch (439\\.99|440|440\\.01):[0-9.]+ - clean\\.wav")))
      << table.out;
}

// A NaN or an infinity counts as silence, rather than making the whole spectrum NaN and the
// notches suggested 0 Hz wide.
TEST(Analyze, ASampleThatIsNotFiniteCountsAsSilence) {
  CScratchFolder folder;
  const auto count = static_cast<std::size_t>(10.0 * kRate);
  std::vector<float> signal = Noise(count, 5, 0.01);
  for (std::size_t n = 0; n < count; ++n) {
    signal[n] += static_cast<float>(0.05 * std::sin(2.0 * kPi * 440.0 * n / kRate));
  }
  signal[count / 3] = std::numeric_limits<float>::quiet_NaN();
  signal[count / 2] = std::numeric_limits<float>::infinity();
  const RunResult run = RunBandreject({"analyze", WriteMono(folder, "in.wav", signal)}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("nan"), std::string::npos) << run.out;
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex("bandreject process --notch (439\\.99|440|440\\.01):[1-9][0-9.]* ")))
      << run.out;
}

TEST(Analyze, RefusesWhatItCannotAnalyse) {
  CScratchFolder folder;
  const std::string input = WriteMono(folder, "in.wav", Noise(1000, 1, 0.1));
  WriteMono(folder, "empty.wav", {});
  WriteSound(folder.Path("other-rate.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, {Noise(1000, 1, 0.1)}});
  // Each channel gets a spectrum of its own: a file of more channels than the filter takes (a
  // header of 1024 over a few frames) is refused before any is made.
  WriteSound(folder.Path("eleven.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(11, 1000, 2)});
  WriteSound(folder.Path("wide.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(1024, 10, 3)});
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"analyze", folder.Path("eleven.wav")},
       1,
       "eleven.wav: 11 channels; the analysis, as the filter, takes at most 10"},
      {{"analyze", "--per-channel", folder.Path("wide.wav")},
       1,
       "wide.wav: 1024 channels; the analysis, as the filter, takes at most 10"},
      {{"analyze", folder.Path("empty.wav")},
       1,
       "empty.wav: the file holds no samples: nothing to analyse"},
      {{"analyze"}, 2, "missing FILE"},
      {{"analyze", input, input}, 2, "one FILE at a time"},
      {{"analyze", "--threshold", "0", input}, 2, "--threshold: 0 is out of range"},
      {{"analyze", "--size", "10x10", input}, 2, "--size goes with --png"},
      {{"analyze", "--png", folder.Path("spectrum.jpg"), input}, 2, "writes PNG files only"},
      {{"analyze", folder.Path("missing.wav")}, 1, "missing.wav: No such file or directory"},
      {{"analyze", "--after", "-", "-"}, 2, "standard input (-) can be read once only"},
      {{"analyze", "--after", folder.Path("empty.wav"), input},
       1,
       "empty.wav: the file holds no samples: nothing to compare with"},
      {{"analyze", "--after", folder.Path("other-rate.wav"), input},
       1,
       "not the same sample rate and channels"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunBandreject(c.args, folder);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace clitest
