// bandreject process with several notches: one pass through a bank of instances gives bit for
// bit what single runs of the library give one after the other, the gain applied once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

constexpr double kDefaultGain = 32767.5 / 32767.0;

struct Notch {
  int32_t center, width;
};

std::vector<Notch> Hum(int32_t hz, int count, int32_t width) {
  std::vector<Notch> notches;
  for (int k = 1; k <= count; ++k) notches.push_back({k * hz, width});
  return notches;
}

std::vector<Notch> Joined(std::vector<Notch> first, const std::vector<Notch>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Single runs chained: each notch at a gain of 1, the gain with the last one.
Channels FilterOneAfterAnother(Channels samples, int sampleRate, const std::vector<Notch>& notches,
                               double gain) {
  for (std::size_t i = 0; i < notches.size(); ++i) {
    samples = FilterDirectly(std::move(samples), sampleRate, i + 1 == notches.size() ? gain : 1.0,
                             notches[i].center, notches[i].width);
  }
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
      // --q widens --center's notch and a --notch without a width: 700 / 7, 2000 / 7 rounded.
      {{"--center", "700", "--q", "7", "--notch", "2000", "--hum", "60", "--hum-width", "2",
        "--harmonics", "2"},
       48000,
       Joined({{700, 100}, {2000, 286}}, Hum(60, 2, 2)),
       kDefaultGain},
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
      SCOPED_TRACE(testing::Message() << c.options[0] << " " << c.options[1] << " at "
                                      << c.sampleRate << ", " << frames << " frames");
      const SoundData input{SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.sampleRate,
                            MakeSignal(2, frames, 3)};
      WriteSound(folder.Path("in.wav"), input);
      std::vector<std::string> args = {"process"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), {folder.Path("in.wav"), folder.Path("out.wav")});
      const RunResult run = RunBandreject(args, folder);
      ASSERT_EQ(run.status, 0) << run.err;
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
      {{"--notch", "1000:wide"}, "--notch width: 'wide' is not a whole number"},
      {{"--notch", "50.5"}, "--notch: '50.5' is not a whole number"},
      {{"--hum", "55"}, "--hum: '55' is not 50 or 60"},
      {{"--hum", "50", "--harmonics", "0"}, "--harmonics: 0 is out of range (1 to 400)"},
      {{"--hum", "60", "--hum-width", "0"}, "--hum-width: 0 is out of range (1 to 5000)"},
      {{"--harmonics", "3"}, "--harmonics goes with --hum"},
      {{"--hum-width", "3"}, "--hum-width goes with --hum"},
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
