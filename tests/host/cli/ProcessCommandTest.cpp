// bandreject process, end to end: real files in, real files out, compared with what the
// library makes of the same samples when driven directly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

// Runs the program on real files in a scratch folder and checks its exit status, standard error
// and output. The usual path is to write a signal, run the command, read the result back and
// compare it with what FilterDirectly makes of the same samples at the same settings. Float
// outputs must match exactly, while outputs that round their samples are allowed a tolerance.
// Where writing the input may already change the samples, the expected result starts from the file
// read back, so only the program's own work is judged. Later tests cover clipping, the default
// settings and batches written to a folder.
constexpr double kGain = 0.75;
constexpr int32_t kCenter = 1200;
constexpr int32_t kBandwidth = 300;

// The three values are spelled out here as text and must stay equal to kGain, kCenter and
// kBandwidth. The tests pass those constants to FilterDirectly, so changing one side alone makes
// the comparisons fail. The caller's options and paths follow the settings.
std::vector<std::string> WithSettings(std::vector<std::string> args) {
  std::vector<std::string> all = {"process", "--gain",      "0.75", "--center",
                                  "1200",    "--bandwidth", "300"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Largest difference between two sets of channels of the same shape.
float MaxDifference(const Channels& a, const Channels& b) {
  // Both loops take their bounds from a, so b must have at least as many channels and samples;
  // callers check the frame counts first. Empty channels give 0.
  float worst = 0.0f;
  for (std::size_t c = 0; c < a.size(); ++c) {
    for (std::size_t i = 0; i < a[c].size(); ++i) {
      worst = std::max(worst, std::fabs(a[c][i] - b[c][i]));
    }
  }
  return worst;
}

// Lengths around the library's 16384-sample blocks (the host's buffer is one) and several.
const int64_t kEdgeLengths[] = {0, 1, 16383, 16384, 16385, 65535, 65536, 65537, 140000};

TEST(ProcessCommand, FloatWavHoldsExactlyTheLibrarysSamples) {
  for (int channels : {1, 2, 8}) {
    for (int64_t frames : kEdgeLengths) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << frames << " frames");
      CScratchFolder folder;
      // Float in and float out leave no rounding between the two sides, which is why the
      // comparison below can ask for equality, and why the samples in memory can stand for those
      // in the file.
      SoundData input{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100,
                      MakeSignal(channels, frames, static_cast<uint32_t>(frames + channels))};
      WriteSound(folder.Path("in.wav"), input);
      const RunResult run =
          RunBandreject(WithSettings({folder.Path("in.wav"), folder.Path("out.wav")}), folder);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");  // no progress bar when standard error is not a terminal
      const SoundData output = ReadSound(folder.Path("out.wav"));
      EXPECT_EQ(output.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
      // These two stop the case on a wrong shape, since the loop below indexes the channels by
      // number. With 0 frames the file must still declare all its channels.
      ASSERT_EQ(output.channels.size(), static_cast<std::size_t>(channels));
      ASSERT_EQ(output.Frames(), frames);
      const Channels expected = FilterDirectly(input.channels, 44100, kGain, kCenter, kBandwidth);
      for (int c = 0; c < channels; ++c) {
        // Bit for bit: memcmp of the float arrays.
        EXPECT_TRUE(output.channels[static_cast<std::size_t>(c)] ==
                    expected[static_cast<std::size_t>(c)])
            << "channel " << c;
      }
    }
  }
}

TEST(ProcessCommand, WarnsOfSamplesThatAreNotFinite) {
  CScratchFolder folder;
  SoundData input{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(2, 40000, 7)};
  // With blocks of 16384 samples, index 100 falls in the first block and 30000 in the second, so
  // the count of 2 has to add up across blocks. Channel 0 stays finite and serves as the control.
  input.channels[1][100] = std::numeric_limits<float>::quiet_NaN();
  input.channels[1][30000] = -std::numeric_limits<float>::infinity();
  WriteSound(folder.Path("in.wav"), input);
  const RunResult run =
      RunBandreject(WithSettings({folder.Path("in.wav"), folder.Path("out.wav")}), folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: " + folder.Path("in.wav") + ": 2 samples are not finite"),
            std::string::npos)
      << run.err;
  // The output is still written: the clean channel is as the library makes it.
  const SoundData output = ReadSound(folder.Path("out.wav"));
  const Channels expected = FilterDirectly(input.channels, 44100, kGain, kCenter, kBandwidth);
  EXPECT_TRUE(output.channels[0] == expected[0]);
  // The last sample is 39899 samples after the NaN: the notch feeds its earlier output back in, so
  // one bad sample spoils the rest of its channel.
  EXPECT_TRUE(std::isnan(output.channels[1][39999]));
  // Without a notch, as with --cancel alone, nothing remembers them.
  const RunResult cancel = RunBandreject(
      {"process", "--hum", "50", "--cancel", folder.Path("in.wav"), folder.Path("out.wav")},
      folder);
  ASSERT_EQ(cancel.status, 0) << cancel.err;
  EXPECT_NE(cancel.err.find("2 samples are not finite (NaN or infinity); written as they are to"),
            std::string::npos)
      << cancel.err;
  // This run has overwritten out.wav. The same last sample is now a number, because the bad ones
  // stayed where they were.
  EXPECT_FALSE(std::isnan(ReadSound(folder.Path("out.wav")).channels[1][39999]));
}

// One conversion. The container comes from the output's name and the sample format from the input,
// as far as that container can hold it. The tolerance is one step of the output: 1/32768 for 16
// bits and 1/8388608 for 24. It is 0 for doubles, which hold every float exactly.
struct FormatCase {
  const char* input;
  int inputFormat;
  const char* output;
  int expectedFormat;
  int channels;
  int sampleRate;
  float tolerance;  // of the decoded output against the library's own result
};

TEST(ProcessCommand, KeepsTheInputsSampleFormatInTheOutputsContainer) {
  const FormatCase cases[] = {
      {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2,
       44100, 1.0f / 32768},
      {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 6,
       48000, 1.0f / 8388608},
      {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "out.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
       1, 22050, 1.0f / 32768},
      {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 3,
       96000, 1.0f / 32768},
      {"in.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_32, "out.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_32, 4,
       44100, 1e-6f},
      {"in.au", SF_FORMAT_AU | SF_FORMAT_DOUBLE, "out.au", SF_FORMAT_AU | SF_FORMAT_DOUBLE, 2,
       44100, 0.0f},
      // FLAC holds no float samples: the nearest, 24-bit, is taken.
      {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 8,
       44100, 1.0f / 8388608},
      // Lossy input: the host filters exactly the samples the decoder gives.
      {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2,
       44100, 1.0f / 32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.input << " -> " << c.output << ", " << c.channels << " channels");
    // A new folder for each case, because the file names repeat between cases.
    CScratchFolder folder;
    WriteSound(folder.Path(c.input),
               {c.inputFormat, c.sampleRate, MakeSignal(c.channels, 40000, 99)});
    // Writing to 16 bits or to Vorbis has already altered the signal, so the expected result is
    // computed from what the file really holds. What remains to tolerate is the rounding of the
    // output.
    const SoundData decoded = ReadSound(folder.Path(c.input));
    const RunResult run =
        RunBandreject(WithSettings({folder.Path(c.input), folder.Path(c.output)}), folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const SoundData output = ReadSound(folder.Path(c.output));
    EXPECT_EQ(output.format, c.expectedFormat);
    EXPECT_EQ(output.sampleRate, c.sampleRate);
    ASSERT_EQ(output.channels.size(), static_cast<std::size_t>(c.channels));
    // Compared with the decoded length and not with 40000, so the test relies on what the decoder
    // gives. It also has to hold before MaxDifference walks both sets.
    ASSERT_EQ(output.Frames(), decoded.Frames());
    const Channels expected =
        FilterDirectly(decoded.channels, c.sampleRate, kGain, kCenter, kBandwidth);
    EXPECT_LE(MaxDifference(output.channels, expected), c.tolerance);
  }
}

// The input is 16-bit WAV in every case, so a different result can come only from the option or
// from the container. Only the format and channel count are checked here, so the filter is left at
// its defaults.
TEST(ProcessCommand, WritesTheSampleFormatAskedFor) {
  const struct {
    std::vector<std::string> options;
    const char* output;
    int expectedFormat;
  } cases[] = {
      {{"--float"}, "out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {{"--bits", "24"}, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {{"--bits", "8"}, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},  // WAV's 8 bits are unsigned
      {{"--bits", "8"}, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
      {{"--bits=32"}, "out.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_32},
      {{}, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    CScratchFolder folder;
    WriteSound(folder.Path("in.wav"),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 5000, 3)});
    std::vector<std::string> args = {"process"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(folder.Path("in.wav"));
    args.push_back(folder.Path(c.output));
    const RunResult run = RunBandreject(args, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const SoundData output = ReadSound(folder.Path(c.output));
    EXPECT_EQ(output.format, c.expectedFormat);
    EXPECT_EQ(output.channels.size(), 2u);
  }
}

TEST(ProcessCommand, LoudSamplesClipInIntegerOutputsInsteadOfWrapping) {
  CScratchFolder folder;
  // A full-scale square wave far from the notch, doubled by the gain.
  Channels square(1, std::vector<float>(20000));
  // The sign changes every 50 samples, which makes a 441 Hz square wave. Neither that tone nor its
  // odd harmonics, 1323 Hz and up, fall within the default notch from 800 to 1200 Hz. A gain of 2
  // asks for 1.8, well past full scale.
  for (std::size_t i = 0; i < square[0].size(); ++i) square[0][i] = (i / 50) % 2 ? 0.9f : -0.9f;
  WriteSound(folder.Path("in.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, square});
  const RunResult run = RunBandreject(
      {"process", "--gain", "2", folder.Path("in.wav"), folder.Path("out.wav")}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const SoundData output = ReadSound(folder.Path("out.wav"));
  for (std::size_t i = 0; i < output.channels[0].size(); ++i) {
    // A wrapped sample would flip sign; a clipped one keeps the square's.
    if (std::fabs(square[0][i]) > 0.5f && i % 50 > 10) {
      // The product is positive when both signs agree. Wrapped to 16 bits, 1.8 would come out near
      // -0.2 and give about -0.18. The first 11 samples after each change of sign are skipped, as
      // the filter is still answering the edge there.
      ASSERT_GT(output.channels[0][i] * square[0][i], 0.0f) << "sample " << i;
    }
  }
}

TEST(ProcessCommand, DefaultsAreThePluginsAndRemoveTheExampleWhistle) {
  CScratchFolder folder;
  ASSERT_EQ(RunBandreject({"example", folder.Path("whistle.wav")}, folder).status, 0);
  // No settings are given, so the program's own defaults are what the comparison below tests.
  const RunResult run =
      RunBandreject({"process", folder.Path("whistle.wav"), folder.Path("clean.wav")}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const SoundData before = ReadSound(folder.Path("whistle.wav"));
  const SoundData after = ReadSound(folder.Path("clean.wav"));
  ASSERT_EQ(before.Frames(), after.Frames());
  // The defaults: a 1000 Hz notch 400 Hz wide, gain 32767.5 / 32767.
  const Channels expected =
      FilterDirectly(before.channels, before.sampleRate, 32767.5 / 32767.0, 1000, 400);
  EXPECT_LE(MaxDifference(after.channels, expected), 1.0f / 32768);
  const double whistleBefore = ToneAmplitude(before.channels[0], before.sampleRate, 1000.0, 4410);
  const double whistleAfter = ToneAmplitude(after.channels[0], after.sampleRate, 1000.0, 4410);
  // Makes sure there was a whistle to remove, so the ratio below means something. One of 0.25
  // would have to fall under 0.0025.
  EXPECT_GT(whistleBefore, 0.2);
  EXPECT_LT(whistleAfter, whistleBefore / 100.0);  // more than 40 dB down
}

TEST(ProcessCommand, GainInDecibelsIsTheSameAsTheLinearGain) {
  CScratchFolder folder;
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(1, 3000, 5)});
  // The value -6 starts with a dash and still has to be read as the argument of --gain-db. It
  // stands for a factor of about 0.501.
  ASSERT_EQ(
      RunBandreject({"process", "--gain-db", "-6", folder.Path("in.wav"), folder.Path("db.wav")},
                    folder)
          .status,
      0);
  const SoundData output = ReadSound(folder.Path("db.wav"));
  const Channels expected = FilterDirectly(ReadSound(folder.Path("in.wav")).channels, 44100,
                                           std::pow(10.0, -6.0 / 20.0), 1000, 400);
  // Exact equality: a gain that differed enough to change one sample would fail here.
  EXPECT_TRUE(output.channels == expected);
}

TEST(ProcessCommand, OutDirRunsEveryFileThroughItsOwnChain) {
  // The lengths fall differently on the 16384-sample blocks: b.wav is one sample over a block,
  // d.wav is a single frame and e.wav is exactly four blocks. There are more files than the three
  // jobs of the second round.
  const struct {
    const char* name;
    int channels;
    int64_t frames;
  } files[] = {{"a.wav", 1, 70000},
               {"b.wav", 2, 16385},
               {"c.wav", 8, 33000},
               {"d.wav", 3, 1},
               {"e.wav", 10, 65536}};
  // One file at a time, each read and written on threads of its own, and files in parallel.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(testing::Message() << "--jobs " << jobs);
    CScratchFolder folder;
    mkdir(folder.Path("out").c_str(), 0777);
    // With --out-dir no output path is named, so every path that follows is an input and its
    // output takes the same name inside the folder.
    std::vector<std::string> args = WithSettings({"--out-dir", folder.Path("out")});
    for (const auto& file : files) {
      WriteSound(folder.Path(file.name), {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000,
                                          MakeSignal(file.channels, file.frames, 7)});
      args.push_back(folder.Path(file.name));
    }
    args.push_back(std::string("-qj") + jobs);  // joined options, after the files
    const RunResult run = RunBandreject(args, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& file : files) {
      SCOPED_TRACE(file.name);
      const SoundData output = ReadSound(folder.Path(std::string("out/") + file.name));
      const Channels expected = FilterDirectly(ReadSound(folder.Path(file.name)).channels, 48000,
                                               kGain, kCenter, kBandwidth);
      // Compares the channel count, the lengths and the samples at once, so anything carried over
      // from another file's filter would show.
      EXPECT_TRUE(output.channels == expected);
    }
  }
}

TEST(ProcessCommand, OutDirReportsAFailingFileAndWritesTheOthers) {
  CScratchFolder folder;
  mkdir(folder.Path("out").c_str(), 0777);
  WriteSound(folder.Path("good.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(1, 1000, 1)});
  // This file comes first on the command line, so its failure must not stop the good one after it.
  WriteText(folder.Path("bad.wav"), "not audio at all");
  const RunResult run = RunBandreject({"process", "-q", "--out-dir", folder.Path("out"),
                                       folder.Path("bad.wav"), folder.Path("good.wav")},
                                      folder);
  // One failed file makes the whole run exit with 1, although the other was written.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.wav"), std::string::npos) << run.err;
  // One newline means one message: the good file adds nothing to standard error, and -q does not
  // hide the error.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  std::error_code ignored;
  EXPECT_EQ(ReadSound(folder.Path("out/good.wav")).Frames(), 1000);
  struct stat status {};
  // A stat that fails shows that no output was left behind under the bad file's name.
  EXPECT_NE(stat(folder.Path("out/bad.wav").c_str(), &status), 0);
}

}  // namespace
}  // namespace clitest
