// The pieces of the command line: options, numbers, text at the library's boundary and the
// choice of the output's format.
#include <gtest/gtest.h>

#include <cmath>

#include "host/CommandError.h"
#include "host/cli/options/CommandLine.h"
#include "host/files/SoundFiles.h"

namespace cli {
namespace {

// Checks how arguments and numbers are read, then how an output's format is chosen from its path,
// type and input. The table is the small vocabulary the parser tests share: a long name, an alias
// or 0, and a label for the value, null for a flag. A CCommandLine parses in its constructor, and
// a refusal comes out of there as CUsageError, so each case builds its own object. The format
// tests pass OutputType's answer to ChooseOutputFormat and compare libsndfile format codes. Order
// and shared beginnings of the names matter here: messages about ambiguity list the candidates in
// table order.
const std::vector<OptionEntry> kOptions = {
    {"center", 0, "HZ"},    {"quiet", 'q', nullptr}, {"jobs", 'j', "N"},  {"bits", 0, "N"},
    {"bandwidth", 0, "HZ"}, {"gain", 0, "LINEAR"},   {"gain-db", 0, "DB"}};

TEST(CommandLine, ReadsOptionsInEveryFormAndKeepsOperandsInOrder) {
  // The first "--" ends the options and is dropped: the --center and -q behind it become operands,
  // and the center read before it stays -5.
  const CCommandLine line({"a", "--center", "-5", "b", "-q", "--jobs=3", "--", "--center", "-q"},
                          kOptions);
  EXPECT_EQ(line.Value("center"), "-5");  // a value may start with a minus sign
  EXPECT_TRUE(line.Has("quiet"));
  EXPECT_EQ(line.Value("jobs"), "3");
  EXPECT_EQ(line.Operands(), (std::vector<std::string>{"a", "b", "--center", "-q"}));
  EXPECT_EQ(CCommandLine({"-j", "2", "--jobs", "4"}, kOptions).Value("jobs"), "4");  // last wins
  // A lone "-" is an operand; the commands use it for standard input and output.
  EXPECT_EQ(CCommandLine({"-"}, kOptions).Operands(), std::vector<std::string>{"-"});
  // An option not given has no value at all, unlike "--center=", whose value is the empty string.
  EXPECT_FALSE(CCommandLine({}, kOptions).Value("center").has_value());
}

TEST(CommandLine, TakesTheFormsOfGnuTools) {
  // In -qj4 the flag q takes nothing, so reading goes on to j, which takes the rest, 4. In -qj
  // nothing is left, so j takes the next argument.
  const struct {
    std::vector<std::string> args;
    const char* option;
    const char* value;  // null: a flag that must be set
  } cases[] = {
      {{"-j4", "x"}, "jobs", "4"},
      {{"-qj", "4"}, "jobs", "4"},
      {{"-qj4"}, "quiet", nullptr},
      {{"x", "-qj4", "y"}, "jobs", "4"},
      {{"--jobs=4"}, "jobs", "4"},
      {{"--jo", "4"}, "jobs", "4"},  // an unambiguous abbreviation
      {{"--cent=300"}, "center", "300"},
      {{"--ban", "9"}, "bandwidth", "9"},
      {{"--gain", "2"}, "gain", "2"},  // exact, though --gain-db begins with it too
      {{"--gain-", "-3"}, "gain-db", "-3"},
      {{"--center="}, "center", ""},
  };
  for (const auto& c : cases) {
    const CCommandLine line(c.args, kOptions);
    if (c.value == nullptr) {
      EXPECT_TRUE(line.Has(c.option)) << c.args[0];
    } else {
      // Value is optional: an option that was not read differs from any text, even the empty one,
      // so the "--center=" row cannot pass by default.
      EXPECT_EQ(line.Value(c.option), c.value) << c.args[0];
    }
  }
  // The 2 belongs to --jobs and must not turn up among the operands, though operands stand on both
  // sides of it.
  EXPECT_EQ(CCommandLine({"-qj4", "a", "--jobs", "2", "b"}, kOptions).Operands(),
            (std::vector<std::string>{"a", "b"}));
}

TEST(CommandLine, RefusesWhatItCannotReadWithTheReason) {
  // Messages name the option in full however it was typed: -j is told as --jobs, --qu as --quiet.
  // For an unknown letter in a cluster just that letter is blamed, so -qx gives -x.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"a", "--loud", "b"}, "unknown option --loud"},
      {{"--loud=3"}, "unknown option --loud"},
      {{"-x"}, "unknown option -x"},
      {{"-qx"}, "unknown option -x"},
      {{"--b", "4"}, "option --b is ambiguous (--bits, --bandwidth)"},
      {{"--ga", "4"}, "option --ga is ambiguous (--gain, --gain-db)"},
      {{"--center"}, "option --center needs a value (HZ)"},
      {{"-q", "-j"}, "option --jobs needs a value (N)"},
      {{"--quiet=1"}, "option --quiet takes no value"},
      {{"--qu=1"}, "option --quiet takes no value"},
  };
  for (const auto& c : cases) {
    try {
      CCommandLine(c.args, kOptions);
      ADD_FAILURE() << c.args[0] << " was accepted";
    } catch (const CUsageError& error) {
      // Compared whole, so rewording a message or reordering kOptions needs a change here.
      EXPECT_EQ(std::string(error.what()), c.message) << c.args[0];
    }
  }
  // A parse after a refused one starts afresh.
  EXPECT_EQ(CCommandLine({"-j5"}, kOptions).Value("jobs"), "5");
}

TEST(CommandLine, NumbersMustBeWholeAndInRange) {
  // Both ends of the range are allowed, as this line and the next show.
  EXPECT_EQ(ParseWholeNumber("--x", "20000", 30, 20000), 20000);
  EXPECT_EQ(ParseWholeNumber("--x", "30", 30, 20000), 30);
  EXPECT_EQ(ParseWholeNumber("--x", "+45", 30, 20000), 45);
  // 0x20 and 1e3 would be 32 and 1000, both in range, so it is their form that is refused.
  for (const char* bad : {"", " 45", "45 ", "4 5", "0x20", "45.0", "1e3"}) {
    EXPECT_THROW(ParseWholeNumber("--x", bad, 30, 20000), CUsageError) << bad;
  }
  EXPECT_DOUBLE_EQ(ParseReal("--g", "0.5", 0, 2), 0.5);
  EXPECT_DOUBLE_EQ(ParseReal("--g", "1e-1", 0, 2), 0.1);
  EXPECT_EQ(ParseReal("--g", "-inf", -INFINITY, 2), -INFINITY);
  // nan needs a check of its own, since it compares false with both bounds; 2.0001, -0.5 and inf
  // are proper numbers outside 0 to 2.
  for (const char* bad : {"", "nan", "0.5dB", "2.0001", "-0.5", "inf"}) {
    EXPECT_THROW(ParseReal("--g", bad, 0, 2), CUsageError) << bad;
  }
}

// The default of 1000 frames keeps a file far below 4 GiB, so just the tests of size pass a
// length.
int FormatFor(const std::string& path, int input, const SampleFormatRequest& request,
              int64_t frames = 1000) {
  return ChooseOutputFormat(path, OutputType(path, ""), {input, 2, 44100, frames}, request);
}

TEST(OutputFormat, FollowsTheExtensionAndTheInputsSamples) {
  // An empty request leaves the choice to the input's own encoding.
  const SampleFormatRequest fromInput{};
  const SampleFormatRequest asFloat{SampleFormatRequest::Kind::Float, 0};
  const SampleFormatRequest bits16{SampleFormatRequest::Kind::Bits, 16};
  // FLAC gets 24 bits at most, so float and 32-bit inputs both come out as 24-bit. In
  // dir.v2/x.aiff the folder's dot is not taken for the extension.
  const struct {
    const char* path;
    int input;
    SampleFormatRequest request;
    int expected;
  } cases[] = {
      {"x.wav", SF_FORMAT_PCM_16, fromInput, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"x.WAV", SF_FORMAT_FLOAT, fromInput, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"dir.v2/x.aiff", SF_FORMAT_PCM_24, fromInput, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
      {"x.flac", SF_FORMAT_FLOAT, fromInput, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"x.flac", SF_FORMAT_PCM_32, fromInput, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"x.flac", SF_FORMAT_VORBIS, fromInput, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"x.wav", SF_FORMAT_ULAW, fromInput, SF_FORMAT_WAV | SF_FORMAT_ULAW},
      {"x.ogg", SF_FORMAT_PCM_16, fromInput, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"x.opus", SF_FORMAT_PCM_16, fromInput, SF_FORMAT_OGG | SF_FORMAT_OPUS},
      {"x.mp3", SF_FORMAT_PCM_16, fromInput, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
      {"x.wav", SF_FORMAT_PCM_16, asFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"x.caf", SF_FORMAT_FLOAT, bits16, SF_FORMAT_CAF | SF_FORMAT_PCM_16},
      {"x.w64", SF_FORMAT_DOUBLE, fromInput, SF_FORMAT_W64 | SF_FORMAT_DOUBLE},
      // Lossy inputs count as 16-bit sources, whatever their own encoding passes for.
      {"x.wav", SF_FORMAT_MPEG_LAYER_III, fromInput, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"x.wav", SF_FORMAT_VORBIS, fromInput, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"x.flac", SF_FORMAT_OPUS, fromInput, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"x.aiff", SF_FORMAT_MPEG_LAYER_II, fromInput, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {"x.wav", SF_FORMAT_ALAC_24, fromInput, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFor(c.path, c.input, c.request), c.expected) << c.path << " " << c.input;
  }
  // Float asked for by name is refused for FLAC, while a float input without a request becomes
  // 24-bit.
  EXPECT_THROW(FormatFor("x.flac", SF_FORMAT_PCM_16, asFloat), CCommandError);
  // The type passed in decides, not the path's .dat.
  EXPECT_EQ(ChooseOutputFormat("x.dat", "flac", {SF_FORMAT_PCM_16, 2, 44100, 9}, fromInput),
            SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
}

TEST(OutputFormat, EachNameThatTellsNoFormatHasItsOwnMessage) {
  const struct {
    const char* path;
    const char* type;
    const char* message;
  } cases[] = {
      {"x", "", "x: no extension tells the output's format"},
      {"x.v2/file", "", "no extension tells the output's format"},
      {".", "", ".: is a directory"},
      {"/tmp", "", "/tmp: is a directory"},
      {"x.xyz", "", "unknown output format '.xyz'"},
      {"x.wav", "nope", "unknown output format '.nope'"},
      {"-", "", "standard output (-) has no name to tell its format: add --type EXT"},
  };
  for (const auto& c : cases) {
    try {
      // "." and "/tmp" are told as directories, not as names without an extension, so the file
      // system is consulted first.
      OutputType(c.path, c.type);
      ADD_FAILURE() << c.path << " was accepted";
    } catch (const CCommandError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // Both sources of the type, extension and explicit name, come back in lower case.
  EXPECT_EQ(OutputType("x.FLAC", ""), "flac");
  EXPECT_EQ(OutputType("x.wav", "AU"), "au");
}

TEST(OutputFormat, AWavThatMayPassFourGiBIsRf64AndAnAiffIsRefused) {
  const SampleFormatRequest fromInput{};
  // The shift needs a 64-bit operand: 1 << 32 would overflow an int.
  const int64_t fourGiB = int64_t{1} << 32;
  // 1 h of 10 channels at 48 kHz in float: 6.9 GB.
  EXPECT_TRUE(MayOutgrowFourGiB(int64_t{3600} * 48000, 10, SF_FORMAT_FLOAT));
  EXPECT_FALSE(MayOutgrowFourGiB(int64_t{3600} * 48000, 2, SF_FORMAT_PCM_16));  // 691 MB
  // A frame of 16-bit stereo is 4 bytes, so 2^30 frames make exactly 4 GiB, which already counts
  // as too much.
  EXPECT_TRUE(MayOutgrowFourGiB(fourGiB / 4, 2, SF_FORMAT_PCM_16));
  // 64 Mi frames fewer are 256 MiB less, 3.75 GiB, and that fits.
  EXPECT_FALSE(MayOutgrowFourGiB(fourGiB / 4 - (int64_t{64} << 20), 2, SF_FORMAT_PCM_16));
  EXPECT_TRUE(MayOutgrowFourGiB(-1, 2, SF_FORMAT_PCM_16));  // a length not known
  EXPECT_FALSE(MayOutgrowFourGiB(0, 2, SF_FORMAT_PCM_16));
  EXPECT_EQ(FormatFor("x.wav", SF_FORMAT_PCM_16, fromInput, fourGiB / 4),
            SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
  EXPECT_EQ(FormatFor("x.wav", SF_FORMAT_PCM_16, fromInput, -1), SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
  // W64 has 64-bit sizes of its own and stays as it is.
  EXPECT_EQ(FormatFor("x.w64", SF_FORMAT_PCM_16, fromInput, fourGiB / 4),
            SF_FORMAT_W64 | SF_FORMAT_PCM_16);
  EXPECT_THROW(FormatFor("x.aiff", SF_FORMAT_PCM_16, fromInput, fourGiB / 4), CCommandError);
  // An unknown length does not rule AIFF out, though it turns WAV into RF64; just a known excess
  // is refused.
  EXPECT_EQ(FormatFor("x.aiff", SF_FORMAT_PCM_16, fromInput, -1),
            SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
}

}  // namespace
}  // namespace cli
