// What bandreject process writes: the samples of integer outputs, lossy inputs, streams,
// damaged inputs, metadata, folders of outputs and the types and qualities asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

// Above the sample rate / 2.2 the library passes the samples through unfiltered.
constexpr int kRate = 8000;
// At kRate the limit is 8000 / 2.2, about 3636 Hz, so 3700 lies above it. A kRate over 8140 would
// bring this centre back under the limit and the tests that rely on the bypass would then be
// filtering. It is text because it goes straight onto the command line.
constexpr const char* kBypassedCenter = "3700";

// Counts the samples that are not exactly equal. The bounds come from a, so b must be at least as
// long, and samples that b has beyond a are not counted.
int64_t Differences(const Channels& a, const Channels& b) {
  int64_t count = 0;
  for (std::size_t c = 0; c < a.size(); ++c) {
    for (std::size_t i = 0; i < a[c].size(); ++i) count += a[c][i] != b[c][i] ? 1 : 0;
  }
  return count;
}

// With the notch bypassed and a gain of 1, what is left is the trip from integer to float and
// back. A float carries 24 significant bits, so 8-, 16- and 24-bit samples have to survive it
// unchanged.
TEST(IntegerOutput, ABypassedFilterAtUnitGainGivesTheSamplesBackBitForBit) {
  const struct {
    const char* file;
    int format;
    // Null leaves --gain off the command line, which tests the default. That gain moves a 16-bit
    // sample of 16384 by a quarter of a step, and rounding brings it back.
    const char* gain;
  } cases[] = {
      {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "1"},
      {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, "1"},
      {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "1"},
      {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "1"},
      {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "1"},
      {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "1"},
      // The default gain, 32767.5 / 32767, moves no 16-bit sample by half a step.
      {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr},
      {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << std::hex << c.format << " gain "
                                    << (c.gain ? c.gain : "default"));
    CScratchFolder folder;
    WriteSound(folder.Path(c.file), {c.format, kRate, MakeSignal(2, 30000, 11)});
    // The output keeps the input's extension, and so its container: in.aiff becomes out.aiff. Each
    // file name in the table needs a dot, or strchr returns null.
    const std::string out = std::string("out") + std::strchr(c.file, '.');
    std::vector<std::string> args = {"process", "--center", kBypassedCenter};
    if (c.gain) args.insert(args.end(), {"--gain", c.gain});
    args.insert(args.end(), {folder.Path(c.file), folder.Path(out)});
    const RunResult run = RunBandreject(args, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    // The input is read back rather than taken from MakeSignal, whose floats were rounded to the
    // file's integers when they were written.
    const SoundData before = ReadSound(folder.Path(c.file));
    const SoundData after = ReadSound(folder.Path(out));
    EXPECT_EQ(after.format, c.format);
    EXPECT_EQ(Differences(before.channels, after.channels), 0);
  }
  // 32-bit integers travel as floats: within float rounding.
  CScratchFolder folder;
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_32, kRate, MakeSignal(1, 5000, 12)});
  ASSERT_EQ(RunBandreject({"process", "--center", kBypassedCenter, "--gain", "1",
                           folder.Path("in.wav"), folder.Path("out.wav")},
                          folder)
                .status,
            0);
  const SoundData before = ReadSound(folder.Path("in.wav"));
  const SoundData after = ReadSound(folder.Path("out.wav"));
  for (std::size_t i = 0; i < before.channels[0].size(); ++i) {
    // Just below 1.0 neighbouring floats are about 6e-8 apart, so this allows a difference of one
    // such step but not two.
    ASSERT_NEAR(after.channels[0][i], before.channels[0][i], 1e-7) << i;
  }
}

TEST(IntegerOutput, ClippedSamplesAreCountedOnStandardError) {
  CScratchFolder folder;
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(2, 20000, 3)});
  const SoundData input = ReadSound(folder.Path("in.wav"));
  // The command below names no centre or bandwidth, so the defaults of 1000 and 400 are spelled
  // out here for the library.
  const Channels louder = FilterDirectly(input.channels, 44100, 3.0, 1000, 400);
  int64_t expected = 0;
  for (const auto& channel : louder) {
    // The two ends differ because ties round to even. 32767.5 would become 32768, which does not
    // fit, so it counts as clipped; -32768.5 becomes -32768, which fits, so only values below it
    // count.
    for (float x : channel) expected += (x * 32768.0 >= 32767.5 || x * 32768.0 < -32768.5) ? 1 : 0;
  }
  // Without any clipped sample there would be no warning to compare, so the signal has to be loud
  // enough at three times its level.
  ASSERT_GT(expected, 0);
  const RunResult run = RunBandreject(
      {"process", "--gain", "3", "--bits", "16", folder.Path("in.wav"), folder.Path("out.wav")},
      folder);
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole of standard error is compared, so the warning must appear once, with the total over
  // both channels, and nothing may stand beside it.
  EXPECT_EQ(run.err, "bandreject: warning: " + folder.Path("in.wav") + ": " +
                         std::to_string(expected) + " samples clipped to full scale in " +
                         folder.Path("out.wav") +
                         "; lower the gain (--gain-db) or write --float\n");
  // A float output holds them all: nothing to say.
  const RunResult asFloat = RunBandreject(
      {"process", "--gain", "3", folder.Path("in.wav"), folder.Path("float.wav")}, folder);
  EXPECT_EQ(asFloat.err, "");
}

TEST(IntegerOutput, DitherRepeatsAndStaysWithinAStepOfPlainRounding) {
  CScratchFolder folder;
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(2, 20000, 5)});
  // Three runs on the same input: one with plain rounding as the reference and two with dither,
  // which are compared with each other.
  for (const char* out : {"plain.wav", "a.wav", "b.wav"}) {
    std::vector<std::string> args = {"process", "--bits", "16"};
    if (std::strcmp(out, "plain.wav") != 0) args.push_back("--dither");
    args.insert(args.end(), {folder.Path("in.wav"), folder.Path(out)});
    ASSERT_EQ(RunBandreject(args, folder).status, 0);
  }
  const SoundData plain = ReadSound(folder.Path("plain.wav"));
  const SoundData a = ReadSound(folder.Path("a.wav"));
  EXPECT_EQ(Differences(a.channels, ReadSound(folder.Path("b.wav")).channels), 0);
  // Shows that dither was really applied: more than a quarter of the 40000 samples must differ
  // from plain rounding.
  EXPECT_GT(Differences(a.channels, plain.channels), 10000);
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < a.channels[c].size(); ++i) {
      // Noise of less than one step either way can move the rounded value by one step at most.
      // Multiples of 1/32768 in this range are exact in float, so the limit needs no slack.
      ASSERT_LE(std::fabs(a.channels[c][i] - plain.channels[c][i]), 1.0f / 32768) << i;
    }
  }
}

TEST(FilterLimits, ABypassedOrNarrowedNotchIsToldOncePerFile) {
  // The values sit close to the two limits. At 8000 Hz a centre of 3636 is still filtered and 3700
  // is not; a bandwidth of 3333 fits and 3334 does not. The messages round the limits to whole
  // hertz, so 22050 / 2.2, about 10022.7, is printed as 10023.
  const struct {
    int rate;
    const char* center;
    const char* bandwidth;
    const char* warning;  // null: none
  } cases[] = {
      // A telephone file with a 3700 Hz notch came back unchanged without a word.
      {8000, "3700", "100",
       "(8000 Hz): the 3700 Hz notch is above 8000 / 2.2 = 3636 Hz and is not filtered"},
      {8000, "3636", "100", nullptr},
      {8000, "1000", "3334",
       "(8000 Hz): the 3334 Hz bandwidth of the 1000 Hz notch is wider than 8000 / 2.4 and is "
       "narrowed to 3333 Hz"},
      {8000, "1000", "3333", nullptr},
      {44100, "20000", "5000", nullptr},
      {22050, "10100", "400", "the 10100 Hz notch is above 22050 / 2.2 = 10023 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.center << " / " << c.bandwidth);
    CScratchFolder folder;
    // A hundred frames are enough, because only the exit status and the messages are looked at.
    WriteSound(folder.Path("in.wav"),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, MakeSignal(1, 100, 1)});
    const RunResult run =
        RunBandreject({"process", "--center", c.center, "--bandwidth", c.bandwidth,
                       folder.Path("in.wav"), folder.Path("out.wav")},
                      folder);
    // A notch that is bypassed or narrowed is worth a warning but is no failure.
    EXPECT_EQ(run.status, 0);
    if (c.warning == nullptr) {
      EXPECT_EQ(run.err, "");
    } else {
      // Searching backwards from position 0 can match only at the very start, so this asks whether
      // the message begins with the text. The same idiom is used in the tests below.
      EXPECT_EQ(run.err.rfind("bandreject: warning: " + folder.Path("in.wav") + " ", 0), 0u)
          << run.err;
      EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}

// MP3 and Opus have no integer width that the output could keep, so the program has to choose one,
// and it chooses 16 bits for both containers.
TEST(LossyInput, BecomesSixteenBitsInAWavOrFlac) {
  for (const char* input : {"in.mp3", "in.opus"}) {
    for (const char* output : {"out.wav", "out.flac"}) {
      SCOPED_TRACE(testing::Message() << input << " -> " << output);
      CScratchFolder folder;
      const int format = std::strcmp(input, "in.mp3") == 0
                             ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III
                             : SF_FORMAT_OGG | SF_FORMAT_OPUS;
      // Opus takes only a few sample rates. 48000 Hz is one of them, and MP3 supports it too.
      WriteSound(folder.Path(input), {format, 48000, MakeSignal(2, 48000, 8)});
      const RunResult run =
          RunBandreject({"process", folder.Path(input), folder.Path(output)}, folder);
      ASSERT_EQ(run.status, 0) << run.err;
      // The mask drops the container bits, so one check serves both WAV and FLAC.
      EXPECT_EQ(ReadSound(folder.Path(output)).format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    }
  }
}

TEST(Streams, StandardInputAndOutputCarryTheFormatsAPipeCan) {
  CScratchFolder folder;
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 70000, 9)});
  // The reference for the piped cases goes from file to file. The input has 16 bits, which FLAC
  // and AU both hold without loss, so the streamed results can be compared sample for sample.
  ASSERT_EQ(
      RunBandreject({"process", folder.Path("in.wav"), folder.Path("direct.flac")}, folder).status,
      0);
  const SoundData direct = ReadSound(folder.Path("direct.flac"));
  // The scripts cover a redirected file and a pipe on the input side, and a pipe and a named file
  // on the output side. A format of 0 marks the raw case.
  const struct {
    const char* script;
    const char* output;
    int format;
  } cases[] = {
      {"bandreject process --type flac - - < in.wav | cat > out.flac", "out.flac",
       SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"cat in.wav | bandreject process -q -t flac - - | cat > out.flac", "out.flac",
       SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"cat in.wav | bandreject process - out.flac", "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"bandreject process -t au in.wav - | cat > out.au", "out.au",
       SF_FORMAT_AU | SF_FORMAT_PCM_16},
      {"bandreject process -t raw in.wav - | cat > out.raw", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult run = RunShell(c.script, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Raw output has no header for ReadSound to go by, so its size is checked instead: 70000
    // frames of 2 channels at 2 bytes each, 280000 bytes in all.
    if (c.format == 0) {
      // Raw: the 16-bit samples alone, as the FLAC holds them.
      EXPECT_EQ(ReadText(folder.Path("out.raw")).size(), 70000u * 2 * 2);
      continue;
    }
    const SoundData piped = ReadSound(folder.Path(c.output));
    EXPECT_EQ(piped.format, c.format);
    EXPECT_EQ(Differences(piped.channels, direct.channels), 0);
    // Several cases write the same name, and a file left over from one could let the next pass
    // without writing anything.
    unlink(folder.Path(c.output).c_str());
  }
  // A shell pipeline normally exits with the status of its last command, which is cat here. The
  // program's own status is therefore saved to a file inside the braces.
  const RunResult wav =
      RunShell("{ bandreject process -t wav in.wav -; echo $? > status; } | cat > out.wav", folder);
  // Asking for a type that a pipe cannot carry exits with 2, while the unreadable inputs below
  // exit with 1.
  EXPECT_EQ(ReadText(folder.Path("status")), "2\n");
  EXPECT_NE(wav.err.find("cannot write .wav to a pipe"), std::string::npos) << wav.err;
  EXPECT_NE(wav.err.find("au, flac, ogg, opus, mp3, raw"), std::string::npos) << wav.err;
  // The shell creates out.wav in any case. That it is empty shows the refusal came before any byte
  // was written.
  EXPECT_EQ(ReadText(folder.Path("out.wav")), "");
  // libsndfile cannot read FLAC from a pipe: the error says what to do instead.
  const RunResult flac = RunShell("cat direct.flac | bandreject process - out.wav", folder);
  EXPECT_EQ(flac.status, 1);
  EXPECT_NE(flac.err.find("not FLAC: redirect a file instead (< FILE)"), std::string::npos)
      << flac.err;
  // The same bytes are accepted when redirected, because standard input is then a file that can be
  // sought in and not a pipe.
  EXPECT_EQ(RunShell("bandreject process - out.wav < direct.flac", folder).status, 0);
  // Nor CAF, which it opened and then read as empty: out.wav had no sample and exit status 0.
  ASSERT_EQ(RunShell("bandreject process in.wav in.caf", folder).status, 0);
  const RunResult caf = RunShell("cat in.caf | bandreject process - out.wav", folder);
  EXPECT_EQ(caf.status, 1);
  EXPECT_NE(caf.err.find("CAF cannot be read from a pipe: redirect a file instead (< FILE)"),
            std::string::npos)
      << caf.err;
  EXPECT_EQ(RunShell("bandreject process - out.wav < in.caf", folder).status, 0);
  // The frame count is needed besides the exit status, since a run that read nothing could also
  // end with 0.
  EXPECT_EQ(ReadSound(folder.Path("out.wav")).Frames(), 70000);
  // A file named that is not audio is no pipe.
  WriteText(folder.Path("text.wav"), "some text\n");
  const RunResult text = RunShell("bandreject process text.wav out.wav", folder);
  EXPECT_EQ(text.status, 1);
  // The advice about pipes belongs to standard input alone. A named file that cannot be read must
  // not be given it.
  EXPECT_EQ(text.err.find("from a pipe"), std::string::npos) << text.err;
}

TEST(DamagedInput, AnOggWithDamagedHeadersIsRefused) {
  CScratchFolder folder;
  WriteSound(folder.Path("whole.ogg"),
             {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, MakeSignal(2, 100000, 5)});
  // The second page holds the comment and setup headers: damaged within, past its own header.
  std::string damaged = ReadText(folder.Path("whole.ogg"));
  // Every Ogg page starts with the letters OggS. Searching from 4 steps over the first page's own
  // mark at the start of the file.
  const std::size_t second = damaged.find("OggS", 4);
  const std::size_t third = damaged.find("OggS", second + 4);
  // This covers the second page as well: had it not been found, second + 4 would wrap round to 3,
  // and the search from there would find nothing either.
  ASSERT_NE(third, std::string::npos);
  // Changes every seventh byte in place. The exclusive or with a nonzero value alters each byte it
  // touches and the length stays the same, so the third page remains where it was.
  for (std::size_t i = second + 40; i + 10 < third; i += 7) damaged[i] ^= 0x5A;
  WriteText(folder.Path("damaged.ogg"), damaged);
  // libsndfile leaves libvorbis's setup of such a file unfreed: the leak checker is told so.
  const RunResult run =
      RunBandreject({"process", folder.Path("damaged.ogg"), folder.Path("out.wav")}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("bandreject: " + folder.Path("damaged.ogg") +
                              ": not an audio file this program can read",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;  // nothing more
}

TEST(DamagedInput, ACutWavIsWrittenWithAWarning) {
  CScratchFolder folder;
  WriteSound(folder.Path("whole.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 50000, 4)});
  const std::string whole = ReadText(folder.Path("whole.wav"));
  // Keeps the 44-byte header and 30000 of the 50000 frames, at 4 bytes for two 16-bit channels.
  // The cut falls between frames, and the header still promises all 50000.
  WriteText(folder.Path("cut.wav"), whole.substr(0, 44 + 4 * 30000));
  const RunResult run =
      RunBandreject({"process", folder.Path("cut.wav"), folder.Path("out.wav")}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("bandreject: warning: " + folder.Path("cut.wav") +
                              ": the header does not match the file (",
                          0),
            0u)
      << run.err;
  EXPECT_NE(run.err.find("holds what could be read"), std::string::npos) << run.err;
  // Every whole frame in front of the cut has to reach the output.
  EXPECT_EQ(ReadSound(folder.Path("out.wav")).Frames(), 30000);
  // A whole file says nothing; nor does one streamed with its sizes left open (0xFFFFFFFF, as
  // ffmpeg writes a WAV to a pipe), from a file or a pipe.
  EXPECT_EQ(
      RunBandreject({"process", folder.Path("whole.wav"), folder.Path("out.wav")}, folder).err, "");
  // Nor one whose data chunk is of an odd length, without the pad byte after it (as sox writes
  // 8- and 24-bit mono): every sample is there.
  for (int subformat : {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_24}) {
    // An odd number of mono frames gives an odd number of bytes at either width: 50001 at 8 bits
    // and 150003 at 24.
    WriteSound(folder.Path("odd.wav"), {SF_FORMAT_WAV | subformat, 48000, MakeSignal(1, 50001, 4)});
    std::string odd = ReadText(folder.Path("odd.wav"));
    // The chunk is searched for by name, so the test does not depend on what the header holds
    // before it. The four bytes after the name are its size.
    const std::size_t data = odd.find("data");
    ASSERT_NE(data, std::string::npos);
    uint32_t size = 0;
    std::memcpy(&size, &odd[data + 4], 4);
    ASSERT_EQ(size % 2, 1u);
    // Drops everything after the samples, the pad byte included. The 8 covers the chunk's name and
    // its size field.
    odd.resize(data + 8 + size);
    // The RIFF size counts all that follows its own 8 bytes. It has to shrink with the file, or
    // the header would promise more than is there and a warning would be due.
    const auto riff = static_cast<uint32_t>(odd.size() - 8);
    std::memcpy(&odd[4], &riff, 4);
    WriteText(folder.Path("odd.wav"), odd);
    const RunResult oddRun =
        RunBandreject({"process", "-q", folder.Path("odd.wav"), folder.Path("out.wav")}, folder);
    EXPECT_EQ(oddRun.status, 0);
    EXPECT_EQ(oddRun.err, "");
    EXPECT_EQ(ReadSound(folder.Path("out.wav")).Frames(), 50001);
  }
  std::string streamed = whole;
  // Offset 4 holds the RIFF size and offset 40 the size of the data chunk in this 44-byte header.
  // Four bytes replace four, so the samples do not move.
  streamed.replace(4, 4, "\xff\xff\xff\xff");
  streamed.replace(40, 4, "\xff\xff\xff\xff");
  WriteText(folder.Path("streamed.wav"), streamed);
  for (const char* script : {"bandreject process -q streamed.wav out.wav",
                             "cat streamed.wav | bandreject process -q - out.wav"}) {
    SCOPED_TRACE(script);
    const RunResult streamedRun = RunShell(script, folder);
    EXPECT_EQ(streamedRun.status, 0);
    EXPECT_EQ(streamedRun.err, "");
    // With no usable size in the header, the samples have to be read up to the end of the data.
    EXPECT_EQ(ReadSound(folder.Path("out.wav")).Frames(), 50000);
  }
  // A lossy file's length is the decoder's estimate: one that falls short of it is no warning
  // of this program's (the decoder may say what it found itself).
  WriteSound(folder.Path("whole.mp3"),
             {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, MakeSignal(2, 50000, 4)});
  const std::string mp3 = ReadText(folder.Path("whole.mp3"));
  // Half the bytes, cut without regard to where the MP3 frames begin and end.
  WriteText(folder.Path("cut.mp3"), mp3.substr(0, mp3.size() / 2));
  const RunResult lossy =
      RunBandreject({"process", folder.Path("cut.mp3"), folder.Path("out.wav")}, folder);
  EXPECT_EQ(lossy.status, 0) << lossy.err;
  EXPECT_EQ(lossy.err.find("bandreject: warning"), std::string::npos) << lossy.err;
}

TEST(Metadata, StringsAndTheBroadcastExtensionGoAlong) {
  CScratchFolder folder;
  {
    SF_INFO info{};
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    info.channels = 1;
    info.samplerate = 44100;
    SNDFILE* file = sf_open(folder.Path("in.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    SF_BROADCAST_INFO bext{};
    std::strcpy(bext.description, "Take 3");
    std::strcpy(bext.originator, "Field recorder");
    // The time reference is a 64-bit count of samples in two halves. The 1 in the high half makes
    // it 4294967296 + 158760000, so copying the low half alone would be noticed.
    bext.time_reference_low = 158760000;  // 1 h at 44100 Hz
    bext.time_reference_high = 1;
    // The extension is set before any samples are written, because libsndfile places it in the
    // header ahead of the audio.
    ASSERT_EQ(sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
    sf_set_string(file, SF_STR_TITLE, "Caf\xC3\xA9 hum");
    sf_set_string(file, SF_STR_ARTIST, "The mains");
    sf_set_string(file, SF_STR_DATE, "2026-12-24");
    const std::vector<short> silence(1000);
    sf_writef_short(file, silence.data(), 1000);
    sf_close(file);
  }
  for (const char* output : {"out.wav", "out.flac"}) {
    SCOPED_TRACE(output);
    ASSERT_EQ(RunBandreject({"process", folder.Path("in.wav"), folder.Path(output)}, folder).status,
              0);
    SF_INFO info{};
    SNDFILE* file = sf_open(folder.Path(output).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // EXPECT_STREQ accepts a null pointer and reports it as a mismatch, so a string that was lost
    // fails the test without crashing it.
    EXPECT_STREQ(sf_get_string(file, SF_STR_TITLE), "Caf\xC3\xA9 hum");
    EXPECT_STREQ(sf_get_string(file, SF_STR_ARTIST), "The mains");
    EXPECT_STREQ(sf_get_string(file, SF_STR_DATE), "2026-12-24");
    SF_BROADCAST_INFO bext{};
    // Asked of both outputs but required only of the WAV. For FLAC the test makes no demand about
    // the extension.
    const bool hasBext = sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE;
    if (std::strcmp(output, "out.wav") == 0) {
      ASSERT_TRUE(hasBext);
      EXPECT_STREQ(bext.description, "Take 3");
      EXPECT_STREQ(bext.originator, "Field recorder");
      EXPECT_EQ(bext.time_reference_low, 158760000u);
      EXPECT_EQ(bext.time_reference_high, 1u);
    }
    sf_close(file);
  }
}

TEST(Metadata, TheSpeakersLayoutGoesAlong) {
  // A 5.1 WAV as ffmpeg writes it, with the extensible header's channel mask.
  CScratchFolder folder;
  // The order matters: entry i names the speaker that channel i feeds.
  const int layout[] = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT,     SF_CHANNEL_MAP_CENTER,
                        SF_CHANNEL_MAP_LFE,  SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
  {
    SF_INFO info{};
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_24;
    info.channels = 6;
    info.samplerate = 48000;
    SNDFILE* file = sf_open(folder.Path("in.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<int> map(std::begin(layout), std::end(layout));
    // The size is given in bytes, six ints here, and the map is set before the samples so that it
    // reaches the header.
    ASSERT_EQ(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(), sizeof layout), SF_TRUE);
    const std::vector<int> silence(6 * 1000);
    // This call counts frames and not single values, so the 6000 interleaved zeros are 1000
    // frames.
    sf_writef_int(file, silence.data(), 1000);
    sf_close(file);
  }
  for (const char* output : {"out.wav", "out.caf"}) {
    SCOPED_TRACE(output);
    ASSERT_EQ(RunBandreject({"process", folder.Path("in.wav"), folder.Path(output)}, folder).status,
              0);
    SF_INFO info{};
    SNDFILE* file = sf_open(folder.Path(output).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // Zero is none of the positions in layout, so entries that the command leaves unfilled cannot
    // pass the comparison below.
    int map[6] = {};
    EXPECT_EQ(sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map, sizeof map), SF_TRUE);
    EXPECT_TRUE(std::equal(std::begin(map), std::end(map), std::begin(layout)));
    sf_close(file);
  }
}

TEST(OutDir, IsMadeWhenMissingAndTypeConvertsTheBatch) {
  CScratchFolder folder;
  // Both files are written in WAV format, b.aiff included, so its name does not describe its
  // contents.
  for (const char* name : {"a.wav", "b.aiff"}) {
    WriteSound(folder.Path(name),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(1, 3000, 2)});
  }
  // Neither new nor deeper exists yet, so the program has to create two levels. The type replaces
  // each input's extension: b.aiff becomes b.flac.
  const RunResult run = RunBandreject({"process", "--out-dir", folder.Path("new/deeper"), "--type",
                                       "flac", folder.Path("a.wav"), folder.Path("b.aiff")},
                                      folder);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"new/deeper/a.flac", "new/deeper/b.flac"}) {
    // Only the container changes; the samples keep the 16 bits of the inputs.
    EXPECT_EQ(ReadSound(folder.Path(name)).format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << name;
  }
}

TEST(Quality, SetsTheEncodersEffort) {
  CScratchFolder folder;
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 88200, 6)});
  // Runs one encoding and returns the size of its file in bytes. The check inside is an EXPECT
  // because gtest's ASSERT macros return nothing, which a lambda with a result cannot do.
  const auto sizeOf = [&](const char* output, const char* quality) {
    std::vector<std::string> args = {"process", folder.Path("in.wav"), folder.Path(output)};
    // The option goes in just after the word process, ahead of the two paths.
    if (quality) args.insert(args.begin() + 1, {"--quality", quality});
    EXPECT_EQ(RunBandreject(args, folder).status, 0);
    // Starts out zeroed, so an output that was never written counts as 0 bytes.
    struct stat status {};
    stat(folder.Path(output).c_str(), &status);
    return status.st_size;
  };
  // The best quality is the largest lossy file and the least compressed FLAC.
  EXPECT_GT(sizeOf("best.ogg", "1"), sizeOf("worst.ogg", "0") * 2);
  EXPECT_GT(sizeOf("best.mp3", "1"), sizeOf("worst.mp3", "0"));
  // For FLAC a larger file means less effort spent on compression and no better sound, since both
  // settings keep the same samples.
  EXPECT_GT(sizeOf("fast.flac", "1"), sizeOf("small.flac", "0"));
}

}  // namespace
}  // namespace clitest
