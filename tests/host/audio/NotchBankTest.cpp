// bandreject process with several notches: one pass through a bank gives bit for bit what single
// runs give one after the other (the library's for whole hertz, the effect core's for
// fractions), each over its channels, the gain applied once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "effects/FractionalBandReject.h"
#include "tests/effects/Signals.h"
#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

constexpr double kDefaultGain = 32767.5 / 32767.0;

struct Notch {
  double center, width;
  std::vector<std::size_t> channels = {};  // numbered from 0; none: every channel
};

// The notches of a hum: harmonic k at k x hz, base + k x perHarmonic wide.
std::vector<Notch> Hum(double hz, int count, double base, double perHarmonic = 0.0,
                       std::vector<std::size_t> channels = {}) {
  std::vector<Notch> notches;
  for (int k = 1; k <= count; ++k) notches.push_back({k * hz, base + k * perHarmonic, channels});
  return notches;
}

std::vector<Notch> Joined(std::vector<Notch> first, const std::vector<Notch>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The effect core's filter alone over samples, tuned to fractions of a hertz.
Channels FilterByCore(Channels samples, int sampleRate, double center, double width) {
  CFractionalBandReject filter;
  filter.cutOffFreq = center;
  filter.bandWidth = width;
  const StreamFormat format =
      Format(static_cast<uint16_t>(samples.size()), static_cast<uint32_t>(sampleRate));
  filter.SetFormat(&format);
  BufferOver buffer(samples);
  filter.ProcessBlock(buffer.record);
  return samples;
}

// The gain effect's multiplication: each sample times gain in double, rounded to float.
Channels Scaled(Channels samples, double gain) {
  for (auto& channel : samples) {
    for (float& sample : channel) sample = static_cast<float>(static_cast<double>(sample) * gain);
  }
  return samples;
}

// Single runs chained, each over its channels: whole hertz through the library, fractions through
// the core, each at a gain of 1; then the gain, with the last notch when it is for every channel.
Channels FilterOneAfterAnother(Channels samples, int sampleRate, const std::vector<Notch>& notches,
                               double gain) {
  for (std::size_t i = 0; i < notches.size(); ++i) {
    const Notch& notch = notches[i];
    const bool withGain = i + 1 == notches.size() && notch.channels.empty();
    Channels own;
    for (std::size_t c : notch.channels) own.push_back(samples[c]);
    Channels& filtered = notch.channels.empty() ? samples : own;
    if (std::floor(notch.center) == notch.center && std::floor(notch.width) == notch.width) {
      filtered =
          FilterDirectly(std::move(filtered), sampleRate, withGain ? gain : 1.0,
                         static_cast<int32_t>(notch.center), static_cast<int32_t>(notch.width));
    } else {
      filtered = FilterByCore(std::move(filtered), sampleRate, notch.center, notch.width);
      if (withGain) samples = Scaled(std::move(samples), gain);
    }
    for (std::size_t j = 0; j < notch.channels.size(); ++j) samples[notch.channels[j]] = own[j];
  }
  if (!notches.back().channels.empty()) samples = Scaled(std::move(samples), gain);
  return samples;
}

TEST(NotchBank, OnePassEqualsSingleRunsOneAfterAnother) {
  CScratchFolder folder;
  ASSERT_EQ(RunBandreject({"preset", "save", "--center", "400", "--bandwidth", "30", "--gain",
                           "0.5", "--preset", folder.Path("p.ini"), "--section", "Hum"},
                          folder)
                .status,
            0);
  ASSERT_EQ(RunBandreject({"preset", "save", "--center", "1000", "--bandwidth", "8", "--gain", "2",
                           "--preset", folder.Path("p.ini"), "--section", "Whistle"},
                          folder)
                .status,
            0);
  const double presetGain = 16383.5 / 32767.0;
  const struct {
    std::vector<std::string> options;
    int sampleRate;
    std::vector<Notch> notches;
    double gain;
  } cases[] = {
      {{"--hum", "50", "--harmonics", "3", "--notch", "1000:20", "--gain", "0.5"},
       48000,
       Joined({{1000, 20}}, Hum(50, 3, 4)),
       0.5},
      // --q widens --center's notch and a --notch without a width: 700 / 7 (the record's whole
      // hertz), 2000 / 7 as it is.
      {{"--center", "700", "--q", "7", "--notch", "2000", "--hum", "60", "--hum-width", "2",
        "--harmonics", "2"},
       48000,
       Joined({{700, 100}, {2000, 2000.0 / 7.0}}, Hum(60, 2, 2)),
       kDefaultGain},
      // A width under 1 Hz is 1 Hz; one of 5000 Hz, the widest, is taken as it is.
      {{"--center", "100", "--q", "300", "--notch", "200"},
       44100,
       {{100, 1}, {200, 1}},
       kDefaultGain},
      {{"--center", "10000", "--q", "2", "--notch", "10000"},
       44100,
       {{10000, 5000}, {10000, 5000}},
       kDefaultGain},
      // Fractions of a hertz, before and after whole ones; a hum off its nominal with widths
      // growing with the harmonic.
      {{"--notch", "15734.26:2", "--notch", "1000:20", "--hum", "50.4", "--harmonics", "3",
        "--hum-width", "1+0.5k"},
       48000,
       Joined({{15734.26, 2}, {1000, 20}}, Hum(50.4, 3, 1, 0.5)),
       kDefaultGain},
      // Some channels only: the first notch for the second channel (the bank reads the input),
      // the next for the first; the hum after them (each --notch comes first), for both.
      {{"--notch", "1000:20@2", "--hum", "50", "--harmonics", "2", "--notch", "333.3:3@1", "--gain",
        "0.25"},
       44100,
       Joined({{1000, 20, {1}}, {333.3, 3, {0}}}, Hum(50, 2, 4)),
       0.25},
      // The last for one channel: the gain after it, for both; a gain of exactly 1 leaves the
      // second channel as it was.
      {{"--notch", "1000:20@2", "--notch", "333.3:3@1", "--gain", "1"},
       44100,
       {{1000, 20, {1}}, {333.3, 3, {0}}},
       1.0},
      {{"--hum", "60@1", "--harmonics", "3", "--hum-width", "2+1k", "--gain", "0.5"},
       48000,
       Hum(60, 3, 2, 1, {0}),
       0.5},
      // At the ends of the ranges: half a hertz off the mains, a first notch of exactly 1 Hz;
      // widths beyond 5000 Hz are 5000 Hz wide.
      {{"--hum", "59.5", "--harmonics", "2", "--hum-width", "0.5+0.5k"},
       44100,
       Hum(59.5, 2, 0.5, 0.5),
       kDefaultGain},
      {{"--hum", "50", "--harmonics", "2", "--hum-width", "4000+1000k"},
       44100,
       Hum(50, 2, 5000),
       kDefaultGain},
      // Both channels named: the same as every channel.
      {{"--notch", "300.5:2.25@1,2"}, 44100, {{300.5, 2.25}}, kDefaultGain},
      // Every harmonic below the rate / 2.2: 60 x 30 = 1800 < 4000 / 2.2.
      {{"--hum", "60", "--gain-db", "-6"}, 4000, Hum(60, 30, 4), std::pow(10.0, -6.0 / 20.0)},
      // At most 40 of them.
      {{"--hum", "50"}, 48000, Hum(50, 40, 4), kDefaultGain},
      // A --notch without a width takes --bandwidth's; the settings' own notch is not run.
      {{"--notch", "300", "--bandwidth", "50", "--notch", "90:3"},
       44100,
       {{300, 50}, {90, 3}},
       kDefaultGain},
      // A preset's notch runs first, with the preset's gain at the end.
      {{"--preset", folder.Path("p.ini"), "--section", "Hum", "--notch", "5000:100"},
       44100,
       {{400, 30}, {5000, 100}},
       presetGain},
      // Several places, in order: the first one's gain; a --section before its --preset.
      {{"--section", "Hum", "--preset", folder.Path("p.ini"), "--section", "Whistle", "--notch",
        "5000:100"},
       44100,
       {{400, 30}, {1000, 8}, {5000, 100}},
       presetGain},
  };
  for (const auto& c : cases) {
    // Shorter than one of the host's buffers, two whole ones, and more than two, which the
    // pipeline has in flight at once.
    for (const int64_t frames : {1000, 131072, 140000}) {
      std::string options;
      for (const std::string& option : c.options) options += option + " ";
      SCOPED_TRACE(testing::Message()
                   << options << "at " << c.sampleRate << ", " << frames << " frames");
      const SoundData input{SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.sampleRate,
                            MakeSignal(2, frames, 3)};
      WriteSound(folder.Path("in.wav"), input);
      std::vector<std::string> args = {"process"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), {folder.Path("in.wav"), folder.Path("out.wav")});
      const RunResult run = RunBandreject(args, folder);
      ASSERT_EQ(run.status, 0) << run.err;
      // Every notch here is one the filter reaches (no harmonic above the bypass is added).
      EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
      const SoundData output = ReadSound(folder.Path("out.wav"));
      ASSERT_EQ(output.Frames(), input.Frames());
      EXPECT_TRUE(output.channels ==
                  FilterOneAfterAnother(input.channels, c.sampleRate, c.notches, c.gain));
    }
  }
}

TEST(NotchBank, OutDirGivesEachFileTheBankOfItsOwnRate) {
  CScratchFolder folder;
  ASSERT_EQ(mkdir(folder.Path("out").c_str(), 0700), 0);
  const int rates[] = {4000, 2000};
  for (int rate : rates) {
    WriteSound(folder.Path(std::to_string(rate) + ".wav"),
               {SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, MakeSignal(1, 70000, 5)});
  }
  const RunResult run = RunBandreject({"process", "--hum", "60", "--out-dir", folder.Path("out"),
                                       "-j", "2", folder.Path("4000.wav"), folder.Path("2000.wav")},
                                      folder);
  ASSERT_EQ(run.status, 0) << run.err;
  for (int rate : rates) {
    const std::string name = std::to_string(rate) + ".wav";
    // 2000 / 2.2 = 909: 15 harmonics of 60 Hz lie below it.
    const int harmonics = rate == 4000 ? 30 : 15;
    EXPECT_TRUE(ReadSound(folder.Path("out/" + name)).channels ==
                FilterOneAfterAnother(ReadSound(folder.Path(name)).channels, rate,
                                      Hum(60, harmonics, 4), kDefaultGain))
        << name;
  }
}

// A line whistle lies between whole hertz: a notch at its fraction of a hertz takes it far
// down, one at the nearest whole hertz hardly at all, however narrow.
TEST(NotchBank, AFractionalNotchIsDeepAtItsExactCentre) {
  CScratchFolder folder;
  constexpr int kRate = 48000;
  constexpr double kWhistle = 15734.26;
  std::vector<float> whistle(2 * kRate);
  for (std::size_t i = 0; i < whistle.size(); ++i) {
    whistle[i] = static_cast<float>(
        0.5 * std::sin(2.0 * 3.141592653589793 * kWhistle * static_cast<double>(i) / kRate));
  }
  WriteSound(folder.Path("in.wav"), {SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, {whistle}});
  const struct {
    const char* notch;
    double leastDepthDb, mostDepthDb;
  } cases[] = {
      {"15734.26:2", 40.0, 400.0},
      {"15734:2", 0.0, 20.0},
      {"15734.26:20", 40.0, 400.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notch);
    const RunResult run = RunBandreject({"process", "--notch", c.notch, "--gain", "1",
                                         folder.Path("in.wav"), folder.Path("out.wav")},
                                        folder);
    ASSERT_EQ(run.status, 0) << run.err;
    // After the 2 Hz notch has settled (its time constant is 1 / (pi x 2) s).
    const double left = ToneAmplitude(ReadSound(folder.Path("out.wav")).channels[0], kRate,
                                      kWhistle, 3 * kRate / 2);
    const double depthDb = 20.0 * std::log10(0.5 / left);
    EXPECT_GE(depthDb, c.leastDepthDb);
    EXPECT_LE(depthDb, c.mostDepthDb);
  }
}

TEST(NotchBank, ANotchForAChannelTheFileLacksIsAnError) {
  CScratchFolder folder;
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(1, 100, 1)});
  const RunResult run = RunBandreject({"process", "--notch", "1000:2", "--hum", "50.2@1,2",
                                       folder.Path("in.wav"), folder.Path("out.wav")},
                                      folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find(folder.Path("in.wav") + ": 1 channel, but the 50.2 Hz notch is for channel 2"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(folder.List(), std::vector<std::string>{"in.wav"});
}

TEST(NotchBank, AWriteFailureWhileThePipelineRunsIsReportedAndLeavesNothing) {
  CScratchFolder folder;
  WriteSound(folder.Path("long.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(2, 400000, 3)});
  // Room for some 60000 frames, not for all 400000: the write fails with buffers in flight.
  const RunResult run = FinishBandreject(
      StartBandreject({"process", "--hum", "50", folder.Path("long.wav"), folder.Path("out.wav")},
                      folder, 500000),
      folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bandreject: cannot write " + folder.Path("out.wav") + ": "),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folder.List(), std::vector<std::string>{"long.wav"});
}

TEST(NotchBank, RefusesNotchesOutsideTheRanges) {
  CScratchFolder folder;
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(1, 100, 1)});
  const struct {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--notch", "29"}, "--notch: 29 is out of range (30 to 20000)"},
      {{"--notch", "1000:0"}, "--notch width: 0 is out of range (1 to 5000)"},
      {{"--notch", "1000:5001"}, "--notch width: 5001 is out of range (1 to 5000)"},
      {{"--notch", "1000:wide"}, "--notch width: 'wide' is not a number"},
      {{"--notch", "29.99"}, "--notch: 29.99 is out of range (30 to 20000)"},
      {{"--notch", "1000:0.5"}, "--notch width: 0.5 is out of range (1 to 5000)"},
      {{"--notch", "1000:2@0"}, "--notch channel: 0 is out of range (1 to 10)"},
      {{"--notch", "1000:2@11"}, "--notch channel: 11 is out of range (1 to 10)"},
      {{"--notch", "1000@1,,2"}, "--notch channel: '' is not a whole number"},
      {{"--notch", "1000:2@left"}, "--notch channel: 'left' is not a whole number"},
      {{"--hum", "55"}, "--hum: '55' is not within 0.5 Hz of 50 or 60"},
      {{"--hum", "59.4"}, "--hum: '59.4' is not within 0.5 Hz of 50 or 60"},
      {{"--hum", "50@3,x"}, "--hum channel: 'x' is not a whole number"},
      {{"--hum", "50", "--harmonics", "0"}, "--harmonics: 0 is out of range (1 to 400)"},
      {{"--hum", "50.4", "--harmonics", "397"}, "--harmonics: 397 is out of range (1 to 396)"},
      {{"--hum", "60", "--hum-width", "0"}, "--hum-width: 0 is out of range (1 to 5000)"},
      {{"--hum", "60", "--hum-width", "2+0.5"}, "--hum-width: '2+0.5' is not a number"},
      {{"--hum", "60", "--hum-width", "2+xk"}, "--hum-width per harmonic: 'x' is not a number"},
      {{"--hum", "60", "--hum-width", "0.2+0.3k"},
       "--hum-width: 0.2+0.3k makes the first harmonic's notch 0.5 Hz wide, less than 1"},
      {{"--harmonics", "3"}, "--harmonics goes with --hum"},
      {{"--hum-width", "3"}, "--hum-width goes with --hum"},
      {{"--cancel"}, "--cancel goes with --hum or --auto"},
      {{"--hum", "50", "--cancel", "--hum-width", "2"},
       "--hum-width is for the hum's notches; --cancel takes none"},
      {{"--hum", "50", "--cancel", "--gain", "0.5"}, "--cancel alone applies no gain"},
      {{"--q", "0"}, "--q: 0 is out of range"},
      {{"--q", "2", "--bandwidth", "10"}, "--q and --bandwidth cannot be used together"},
      {{"--q", "0.01", "--notch", "1000"}, "--q: a width of 100000 Hz at 1000 Hz is out of range"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"process"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {folder.Path("in.wav"), folder.Path("out.wav")});
    const RunResult run = RunBandreject(args, folder);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(folder.List(), std::vector<std::string>{"in.wav"});
  }
  // A bank of presets is for processing; showing and saving take one place.
  const RunResult show = RunBandreject(
      {"preset", "show", "--preset", folder.Path("p.ini"), "--section", "A", "--section", "B"},
      folder);
  EXPECT_EQ(show.status, 2);
  EXPECT_NE(show.err.find("one preset place at a time here"), std::string::npos) << show.err;
}

}  // namespace
}  // namespace clitest
