// What bandreject does with bad input: one line on standard error, a non-zero exit status, and
// nothing left behind or lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>

#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

// Runs bandreject as a separate process and judges it from outside: its exit status, its two
// output streams and the files in a scratch folder. The ErrorPaths fixture fills that folder with
// good and bad inputs; tests turn "@name" into paths there, run the program and compare the
// folder's listing with one taken before. Later tests hold a run still with a pipe or a lock and
// send it a signal, in the order prepare, start, wait, signal, release. An end by signal is
// reported as 128 plus the signal's number. Each test has a folder of its own, so leftovers of one
// cannot disturb another.
struct ErrorCase {
  std::vector<std::string> args;  // "@name" stands for that file in the scratch folder
  int status;
  const char* message;  // part of the one line on standard error
};

// googletest builds a new fixture for each TEST_F, so a test may change or overwrite these files
// without affecting the next.
class ErrorPaths : public testing::Test {
 protected:
  void SetUp() override {
    // A good input of 3000 frames; ASuccessfulRunReplacesTheOutputWhole counts the same number in
    // its output.
    WriteSound(folder.Path("in.wav"),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 3000, 1)});
    // One channel more than the 10 the filter handles. The file itself is valid, so the refusal
    // must come from the channel count.
    WriteSound(folder.Path("wide.wav"),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(11, 100, 2)});
    // The text begins with the four letters of a WAV file, so neither the name nor those letters
    // are enough to accept it.
    WriteText(folder.Path("text.wav"), "RIFF? no, just some text\n");
    WriteText(folder.Path("plain.txt"), "hello\n");
    // Folders named like files: their extensions pass the choice of format, so the refusal has to
    // come from finding a directory. folder.wav serves as an --out-dir as well.
    mkdir(folder.Path("folder.wav").c_str(), 0777);
    mkdir(folder.Path("folder.png").c_str(), 0777);
    // A second name for the same file. Comparing paths would not show that writing to it hits
    // in.wav; the file's identity does.
    link(folder.Path("in.wav").c_str(), folder.Path("hardlink.wav").c_str());
  }

  std::vector<std::string> Expand(const std::vector<std::string>& args) const {
    std::vector<std::string> result;
    for (const auto& arg : args) {
      // rfind from position 0 looks at the start of the argument alone. "@./in.wav" keeps its "./"
      // and so spells the same path in another way; "@" by itself passes an empty name, for the
      // folder itself.
      result.push_back(arg.rfind('@', 0) == 0 ? folder.Path(arg.substr(1)) : arg);
    }
    return result;
  }

  CScratchFolder folder;
};

TEST_F(ErrorPaths, EachGetsOneLineAndAnExitStatusAndLeavesNothingBehind) {
  // Where a row holds several arguments, just one thing is wrong, so that the message can be
  // pinned to it. An option may follow the operands or be shortened and is still blamed by its
  // full name: --cent 1k is told as --center.
  const ErrorCase cases[] = {
      // Files.
      {{"process", "@missing.wav", "@out.wav"}, 1, "missing.wav: No such file or directory"},
      {{"process", "@folder.wav", "@out.wav"}, 1, "folder.wav: is a directory"},
      {{"process", "@text.wav", "@out.wav"}, 1, "text.wav: not an audio file"},
      {{"process", "@wide.wav", "@out.wav"}, 1, "11 channels; the filter handles at most 10"},
      {{"process", "@in.wav", "@out.xyz"}, 1, "unknown output format '.xyz'"},
      {{"process", "@in.wav", "@noextension"}, 1, "no extension tells the output's format"},
      {{"process", "@in.wav", "-"}, 2, "standard output (-) has no name to tell its format"},
      {{"process", "--out-dir", "@folder.wav", "-"}, 2, "standard input (-) cannot go with"},
      {{"process", "--quality", "0.5", "@in.wav", "@out.wav"}, 1, "--quality applies to flac"},
      {{"process", "--quality", "2", "@in.wav", "@out.flac"}, 2, "--quality: 2 is out of range"},
      {{"process", "--dither", "--float", "@in.wav", "@out.wav"}, 2, "--dither is for reducing"},
      {{"process", "--dither", "--bits", "24", "@in.wav", "@out.wav"}, 2, "not to 24-bit"},
      {{"process", "@in.wav", "@nowhere/out.wav"}, 1, "cannot write"},
      {{"process", "@in.wav", "@plain.txt/out.wav"}, 1, "cannot write"},
      {{"process", "@in.wav", "@folder.wav"}, 1, "folder.wav: is a directory"},
      {{"process", "--float", "@in.wav", "@out.flac"}, 1, "cannot hold 32-bit float samples"},
      {{"process", "--bits", "16", "@in.wav", "@out.ogg"}, 1, "--float and --bits do not apply"},
      {{"process", "--out-dir", "@plain.txt/sub", "@in.wav"}, 1, "cannot create"},
      {{"process", "--plugin", "@plain.txt", "@in.wav", "@out.wav"}, 1, "cannot load the plug-in"},
      {{"info", "--plugin", "@missing.so"}, 1, "cannot load the plug-in"},
      // The input is never overwritten.
      {{"process", "@in.wav", "@in.wav"}, 2, "the output would overwrite the input"},
      {{"process", "@in.wav", "@./in.wav"}, 2, "the output would overwrite the input"},
      {{"process", "@in.wav", "@hardlink.wav"}, 2, "the output would overwrite the input"},
      {{"process", "--out-dir", "@", "@in.wav"}, 2, "the output would overwrite the input"},
      {{"process", "--out-dir", "@folder.wav", "@in.wav", "@./in.wav"},
       2,
       "would both be written to"},
      // Options.
      {{"process", "--center", "1k", "@in.wav", "@out.wav"},
       2,
       "--center: '1k' is not a whole number"},
      {{"process", "--center", "29", "@in.wav", "@out.wav"},
       2,
       "--center: 29 is out of range (30 to 20000)"},
      {{"process", "--center", "20001", "@in.wav", "@out.wav"}, 2, "out of range"},
      {{"process", "--center", "99999999999999999999", "@in.wav", "@out.wav"}, 2, "out of range"},
      {{"process", "--bandwidth", "0", "@in.wav", "@out.wav"},
       2,
       "--bandwidth: 0 is out of range (1 to 5000)"},
      {{"process", "--bandwidth", "", "@in.wav", "@out.wav"}, 2, "is not a whole number"},
      {{"process", "--bandwidth", "12.5", "@in.wav", "@out.wav"}, 2, "is not a whole number"},
      {{"process", "--gain", "-0.1", "@in.wav", "@out.wav"}, 2, "--gain: -0.1 is out of range"},
      {{"process", "--gain", "nan", "@in.wav", "@out.wav"}, 2, "--gain: 'nan' is not a number"},
      {{"process", "--gain", "1x", "@in.wav", "@out.wav"}, 2, "is not a number"},
      {{"process", "--gain-db", "loud", "@in.wav", "@out.wav"},
       2,
       "--gain-db: 'loud' is not a number"},
      {{"process", "--gain-db", "200", "@in.wav", "@out.wav"}, 2, "out of range"},
      {{"process", "--gain", "1", "--gain-db", "0", "@in.wav", "@out.wav"},
       2,
       "cannot be used together"},
      {{"process", "--bits", "12", "@in.wav", "@out.wav"},
       2,
       "--bits: 12 is not one of 8, 16, 24 or 32"},
      {{"process", "--float", "--bits", "16", "@in.wav", "@out.wav"}, 2, "cannot be used together"},
      {{"process", "--jobs", "0", "--out-dir", "@folder.wav", "@in.wav"},
       2,
       "--jobs: 0 is out of range"},
      {{"process", "--loud", "@in.wav", "@out.wav"}, 2, "unknown option --loud"},
      {{"process", "-x", "@in.wav", "@out.wav"}, 2, "unknown option -x"},
      {{"process", "--out-dir", "@folder.wav", "@in.wav", "-qx"}, 2, "unknown option -x"},
      {{"process", "--out-dir", "@folder.wav", "@in.wav", "--cent", "1k"}, 2, "--center: '1k'"},
      {{"process", "--b", "16", "@in.wav", "@out.wav"}, 2, "option --b is ambiguous"},
      {{"process", "@in.wav", "@out.wav", "--center"}, 2, "option --center needs a value (HZ)"},
      {{"process", "--quiet=yes", "@in.wav", "@out.wav"}, 2, "option --quiet takes no value"},
      {{"process", "@in.wav"}, 2, "missing OUTPUT"},
      {{"process", "@in.wav", "@a.wav", "@b.wav"}, 2, "use --out-dir DIR for several"},
      {{"process", "--out-dir", "@folder.wav"}, 2, "no INPUT given"},
      {{"info", "extra"}, 2, "unexpected argument extra"},
      // Presets.
      {{"process", "--preset", "@missing.ini", "--section", "A", "@in.wav", "@out.wav"},
       1,
       "missing.ini: No such file or directory"},
      {{"process", "--preset", "@folder.wav", "--section", "A", "@in.wav", "@out.wav"},
       1,
       "folder.wav: is a directory"},
      {{"process", "--preset", "@plain.txt", "--section", "A", "@in.wav", "@out.wav"},
       1,
       "plain.txt has no section [A]"},
      {{"preset", "show", "--preset", "@plain.txt", "--section", "A"}, 1, "has no section [A]"},
      {{"process", "--preset", "@plain.txt", "@in.wav", "@out.wav"}, 2, "needs --section NAME"},
      {{"process", "--section", "A", "@in.wav", "@out.wav"}, 2, "need --preset FILE"},
      {{"process", "--preset", "@plain.txt", "--section", "A", "--element", "B", "@in.wav",
        "@out.wav"},
       2,
       "--element is for XML files"},
      {{"process", "--registry-key", "HKEY_NOWHERE\\A", "@in.wav", "@out.wav"},
       2,
       "'HKEY_NOWHERE' is not a root key"},
      {{"process", "--registry-key", "HKCU", "@in.wav", "@out.wav"},
       2,
       "name a key below the root"},
      {{"process", "--registry-key", "HKCU\\A", "--section", "B", "@in.wav", "@out.wav"},
       2,
       "go with --preset, not --registry-key"},
      {{"process", "--registry-key", "HKCU\\A", "--preset", "@plain.txt", "@in.wav", "@out.wav"},
       2,
       "cannot be used together"},
      {{"process", "--preset", "@p.xml", "--section", "A", "@in.wav", "@out.wav"},
       2,
       "--section is for INI files"},
      {{"process", "--preset", "@missing.xml", "@in.wav", "@out.wav"},
       1,
       "missing.xml: No such file or directory"},
      {{"preset"}, 2, "missing 'show' or 'save'"},
      {{"preset", "load"}, 2, "expected 'show' or 'save', not 'load'"},
      {{"preset", "save", "--center", "100"}, 2, "name the place"},
      {{"preset", "show", "--center", "100"}, 2, "settings go with 'preset save'"},
      {{"preset", "save", "--center", "1", "--registry-key", "HKCU\\A"}, 2, "out of range"},
      {{"response"}, 2, "say what to make: --png FILE or --csv"},
      {{"response", "--png", ""}, 2, "--png needs a file name"},
      {{"response", "--csv", "extra"}, 2, "unexpected argument extra"},
      {{"response", "--csv", "--size", "10x10"}, 2, "--size goes with --png"},
      {{"response", "--png", "@c.png", "--size", "640"}, 2, "--size: '640' is not WIDTHxHEIGHT"},
      {{"response", "--png", "@c.png", "--size", "0x10"}, 2, "--size width: 0 is out of range"},
      {{"response", "--png", "@c.png", "--size", "10x40000"}, 2, "--size height: 40000 is out"},
      {{"response", "--png", "@c.png", "--size", "wxh"}, 2, "is not a whole number"},
      {{"response", "--csv", "--center", "10"}, 2, "--center: 10 is out of range"},
      {{"response", "--png", "@nowhere/c.png"}, 1, "cannot write"},
      {{"response", "--png", "@folder.png"}, 1, "folder.png: is a directory"},
      {{"response", "--png", "@chart.jpg"}, 2, "--png writes PNG files only"},
      {{"response", "--png", "@png"}, 2, "--png writes PNG files only"},
      {{"example"}, 2, "missing OUTPUT"},
      {{"example", "-"}, 2, "OUTPUT is a file, named with its format's extension"},
      {{"frobnicate"}, 2, "bandreject: unknown command 'frobnicate' (see 'bandreject --help')"},
      // A mistake in a command's options points to that command's help.
      {{"process", "--bogus"},
       2,
       "process: unknown option --bogus (see 'bandreject process --help')"},
      {{"edit", "--bogus"}, 2, "edit: unknown option --bogus (see 'bandreject edit --help')"},
      {{"analyze", "--threshold"}, 2, "needs a value (DB) (see 'bandreject analyze --help')"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> args = Expand(c.args);
    std::string shown;
    // The trace shows the arguments as the table has them, so a failing row can be found by its
    // text.
    for (const auto& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    // Taken anew for each case, so that a leftover is charged to the run that made it.
    const std::vector<std::string> before = folder.List();
    const RunResult run = RunBandreject(args, folder);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // One newline means one line: a second message, or a library's own chatter on standard error,
    // fails the case.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("bandreject", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.List(), before);  // no output, no temporary file
    struct stat status {};
    // A directory in an output's place must be neither replaced by a file nor given one.
    // folder.wav/in.wav is where the --out-dir cases would have written.
    if (stat(folder.Path("folder.wav").c_str(), &status) == 0) {
      EXPECT_TRUE(S_ISDIR(status.st_mode));
      EXPECT_NE(stat(folder.Path("folder.wav/in.wav").c_str(), &status), 0);
    }
  }
}

TEST_F(ErrorPaths, AnOutputThatFillsTheDiskIsReportedAndRemoved) {
  // Float stereo takes 8 bytes a frame, so the whole output needs 1.6 MB and the limit of 500000
  // bytes is met in the middle of writing, not at the start.
  WriteSound(folder.Path("long.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(2, 200000, 3)});
  WriteText(folder.Path("out.wav"), "an earlier result");
  const std::vector<std::string> before = folder.List();
  // Room for the header and some 60000 frames, not for all 200000.
  const RunResult run = FinishBandreject(
      StartBandreject({"process", folder.Path("long.wav"), folder.Path("out.wav")}, folder, 500000),
      folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bandreject: cannot write " + folder.Path("out.wav") + ": "),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The old text survives because the new sound goes to a temporary file first; writing straight
  // to out.wav would have destroyed it by now.
  EXPECT_EQ(ReadText(folder.Path("out.wav")), "an earlier result");
  EXPECT_EQ(folder.List(), before);
}

TEST_F(ErrorPaths, AnInputThatBreaksOffIsReportedAndWritesNothing) {
  WriteSound(folder.Path("long.flac"),
             {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 200000, 4)});
  const std::string whole = ReadText(folder.Path("long.flac"));
  // Half of the file keeps the header whole, so the input opens well and fails while its frames
  // are being read.
  WriteText(folder.Path("cut.flac"), whole.substr(0, whole.size() / 2));
  WriteText(folder.Path("out.wav"), "an earlier result");
  mkdir(folder.Path("out").c_str(), 0777);
  const std::vector<std::string> before = folder.List();
  // Alone, one file at a time and files in parallel, each way of reading and writing.
  const std::vector<std::string> runs[] = {
      {"process", "@cut.flac", "@out.wav"},
      {"process", "--out-dir", "@out", "-j", "1", "@cut.flac", "@long.flac"},
      {"process", "--out-dir", "@out", "-j", "2", "@cut.flac", "@long.flac"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[2]);
    const RunResult run = RunBandreject(Expand(args), folder);
    EXPECT_EQ(run.status, 1);
    // The message must name cut.flac even when long.flac is processed in the same run, or beside
    // it with -j 2.
    EXPECT_EQ(run.err.rfind("bandreject: cannot read " + folder.Path("cut.flac") + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(ReadText(folder.Path("out.wav")), "an earlier result");
    EXPECT_EQ(folder.List(), before);
    struct stat status {};
    // Looked for by name inside out, where the batch runs would have put it.
    EXPECT_NE(stat(folder.Path("out/cut.flac").c_str(), &status), 0);
  }
  // A broken file costs its batch the exit status, not the other outputs: long.flac is written to
  // its last frame.
  EXPECT_EQ(ReadSound(folder.Path("out/long.flac")).Frames(), 200000);
}

TEST_F(ErrorPaths, AFailedRunKeepsTheOutputThatWasThere) {
  // Here the input is refused at once, so an output opened before the input was checked would
  // already have been emptied.
  WriteText(folder.Path("out.wav"), "an earlier result");
  const RunResult run =
      RunBandreject({"process", folder.Path("text.wav"), folder.Path("out.wav")}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadText(folder.Path("out.wav")), "an earlier result");
}

TEST_F(ErrorPaths, ASuccessfulRunReplacesTheOutputWhole) {
  // The result is 3000 frames of 4 bytes, about 12 kB. Written over the old 1 MiB in place, it
  // would leave a long tail of x behind it.
  WriteText(folder.Path("out.wav"), std::string(1 << 20, 'x'));  // longer than the result
  const RunResult run =
      RunBandreject({"process", folder.Path("in.wav"), folder.Path("out.wav")}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadSound(folder.Path("out.wav")).Frames(), 3000);
}

// The sanitizers reserve more address space than any of these limits.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceLimitable = false;
#else
constexpr bool kAddressSpaceLimitable = true;
#endif

TEST_F(ErrorPaths, TooLittleMemoryIsToldForTheFileAndTheStep) {
  // Tested at run time, so that the body is compiled in both kinds of build.
  if (!kAddressSpaceLimitable) GTEST_SKIP() << "a sanitizer's address space";
  WriteSound(folder.Path("long.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 441000, 5)});
  // A shell splits args at the spaces. The file names are relative, which is why the message is
  // expected to say long.wav without a folder.
  const struct {
    const char* args;
    const char* step;
  } commands[] = {
      {"analyze long.wav", "the analysis"},
      {"analyze --per-channel long.wav", "the analysis"},
      {"process --hum 50 long.wav out.wav", "the filter"},
  };
  // Which limits are too low depends on the machine and its libraries, so refusals are counted
  // rather than expected at a given size.
  int refused = 0;
  for (const auto& command : commands) {
    // From tight to roomy, so that memory can run out at different points of the work.
    for (const int megabytes : {20, 40, 60, 100, 300}) {
      SCOPED_TRACE(std::string(command.args) + " in " + std::to_string(megabytes) + " MB");
      // The shift turns the megabytes into bytes: 20 becomes 20971520. prlimit sets the limit and
      // then runs the program under it. A shell reports an end by signal as 128 plus its number,
      // so an abort would show as 134 and fail the check below.
      const RunResult run = RunShell("prlimit --as=" + std::to_string(megabytes << 20) +
                                         " \"$BANDREJECT\" " + command.args + " >/dev/null",
                                     folder);
      // Done, or refused with one line; never ended by a signal.
      ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << " " << run.err;
      if (run.status == 1) {
        ++refused;
        EXPECT_EQ(
            run.err.rfind(
                "bandreject: long.wav: not enough memory for " + std::string(command.step), 0),
            0u)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      }
    }
  }
  EXPECT_GT(refused, 0);  // the limits are low enough to matter
  // Names beginning with .out.wav. are the temporary outputs of the process command; neither a
  // refused run nor a finished one may leave any.
  for (const std::string& name : folder.List()) {
    EXPECT_NE(name.rfind(".out.wav.", 0), 0u) << "left behind: " << name;
  }
}

TEST(Help, EveryCommandHasItsOwnHelpOnStandardOutput) {
  CScratchFolder folder;
  // In the row with "--center bad" help is asked for first and wins: the bad value must not turn
  // the answer into an error.
  const struct {
    std::vector<std::string> args;
    const char* usage;
  } cases[] = {
      {{"--help"}, "Usage: bandreject COMMAND"},
      {{"-h"}, "Usage: bandreject COMMAND"},
      {{"process", "--help"}, "Usage: bandreject process [OPTION]... INPUT OUTPUT"},
      {{"process", "-h", "--center", "bad"}, "Usage: bandreject process"},
      {{"info", "--help"}, "Usage: bandreject info"},
      {{"response", "--help"}, "Usage: bandreject response"},
      {{"preset", "--help"}, "Usage: bandreject preset"},
      {{"example", "--help"}, "Usage: bandreject example"},
      {{"analyze", "--help"}, "Usage: bandreject analyze"},
      {{"edit", "--help"}, "Usage: bandreject edit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usage);
    const RunResult run = RunBandreject(c.args, folder);
    EXPECT_EQ(run.status, 0);
    // Position 0 means that the text starts with the usage line, with nothing printed before it.
    EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
  // Without a command the usage goes to standard error with status 2, so a script does not take
  // the call for a success.
  const RunResult bare = RunBandreject({}, folder);
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err.rfind("Usage: bandreject COMMAND", 0), 0u);
}

TEST_F(ErrorPaths, WhatStandardOutputCannotTakeIsAFailure) {
  // Read by the "preset show --preset" command below, which has to succeed up to the point of
  // printing.
  WriteText(folder.Path("preset.ini"), "[Hum]\nCutOffFreq=60\n");
  // Each command would succeed if its output could be written. Short texts may sit in a buffer
  // until the program ends, so a failure of the last flush has to count too; the 20000 points meet
  // the error earlier.
  const char* const commands[] = {
      "--help",
      "--version",
      "info",
      "process --help",
      "preset show",
      "preset show --preset preset.ini --section Hum",
      "response --csv",
      "response --exact --points 20000 --csv",
      "analyze in.wav",
      "analyze --csv in.wav",
      "process -q --type au in.wav -",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    // /dev/full opens like any file and fails each write with "no space left". The shell is needed
    // for the redirection.
    const RunResult run =
        RunShell(std::string("\"$BANDREJECT\" ") + command + " > /dev/full", folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bandreject: cannot write standard output"), std::string::npos)
        << run.err;
  }
  // Audio says the system's reason, whatever the format's encoder.
  for (const char* type : {"au", "flac"}) {
    SCOPED_TRACE(type);
    const RunResult run = RunShell(
        std::string("\"$BANDREJECT\" process -q --type ") + type + " in.wav - > /dev/full", folder);
    EXPECT_EQ(run.status, 1);
    // Compared whole, unlike the check above: audio must give this very reason, and nothing
    // besides.
    EXPECT_EQ(run.err, "bandreject: cannot write standard output: No space left on device\n");
  }
}

TEST(Info, PrintsWhatPlugInInfoReports) {
  CScratchFolder folder;
  const RunResult run = RunBandreject({"info"}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  // The spaces that line up the values are part of the match, so a change of the layout needs a
  // change here.
  EXPECT_NE(run.out.find("name:       Band Reject Filter\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("vendor:     Quenlow\n"), std::string::npos);
  EXPECT_NE(run.out.find("interface:  5.0 (0x00050000)\n"), std::string::npos);
  EXPECT_NE(run.out.find("kind:       2\n"), std::string::npos);
  // The folder of the library depends on the build, so just the end of its path is matched.
  EXPECT_NE(run.out.find("libbandreject.so\n"), std::string::npos);
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// The header of a WAV file of 32-bit float stereo at 44100 Hz that claims dataBytes of data.
std::string FloatWavHeader(uint32_t dataBytes) {
  std::string header;
  // WAV stores numbers with the low byte first: 44100, which is 0xAC44, goes out as 44 AC 00 00.
  // Shifting gives that order on any host.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    header.push_back(static_cast<char>(v));
    header.push_back(static_cast<char>(v >> 8));
  };
  header += "RIFF";
  // This size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk and 8 of the data
  // chunk's head make 36, and then the data. Above 4294967259 data bytes the sum would wrap.
  put32(36 + dataBytes);
  header += "WAVEfmt ";
  // The fmt chunk's fields below take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
  put32(16);
  put16(3);  // IEEE float
  put16(2);
  put32(44100);
  // Bytes per second, then bytes per frame: two channels of 4 bytes make 8, and 44100 such frames
  // 352800.
  put32(44100 * 8);
  put16(8);
  put16(32);
  header += "data";
  put32(dataBytes);
  return header;
}

// A run held mid-file: its input a pipe that has given 100000 frames of a longer file.
class CHeldRun {
 public:
  // Keeps a reference to folder, which must outlive this object. A constructor cannot return a
  // failure, so ask Started first; then call Stop once, which closes the pipe and collects the
  // process.
  explicit CHeldRun(const CScratchFolder& folder) : folder_(folder) {
    // The pipe must exist before the program starts, which opens it by name like a file. Through
    // it the test decides how much input there is and when it ends.
    EXPECT_EQ(mkfifo(folder.Path("in.wav").c_str(), 0600), 0);
    pid_ = StartBandreject({"process", folder.Path("in.wav"), folder.Path("out.wav")}, folder);
    // Opening the writing end waits for the program to open the reading end; a program that
    // ended early never does, so keep asking without blocking.
    for (int tries = 0; pipe_ < 0 && tries < 1000; ++tries) {
      // With no reader yet, this open fails at once instead of waiting. 1000 tries 10 ms apart
      // give the program about ten seconds.
      pipe_ = open(folder.Path("in.wav").c_str(), O_WRONLY | O_NONBLOCK);
      if (pipe_ < 0) usleep(10000);
    }
    if (pipe_ < 0) {
      // Killed first, so that collecting it below cannot wait for a program that hangs. Setting
      // pid_ to -1 then makes Started false.
      kill(pid_, SIGKILL);
      ADD_FAILURE() << "the program never opened its input: " << FinishBandreject(pid_, folder).err;
      pid_ = -1;
      return;
    }
    // Back to blocking writes: the chunk is 800000 bytes, more than a pipe holds by default, and a
    // non-blocking write would take just a part of it.
    fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) & ~O_NONBLOCK);
    // Promises 100000000 bytes, or 12500000 frames, so that after 100000 of them the program waits
    // for more instead of finishing.
    const std::string header = FloatWavHeader(100000000);
    EXPECT_EQ(write(pipe_, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // Returns once the program has read so much that the rest fits into the pipe, so by then the
    // work is under way.
    EXPECT_EQ(write(pipe_, chunk_.data(), chunk_.size()), static_cast<ssize_t>(chunk_.size()));
    usleep(200000);  // the program has taken what there is and waits for more
  }

  bool Started() const { return pid_ > 0; }

  // Sends signal, lets the program see it and waits for its end.
  RunResult Stop(int signal) {
    // The parameter hides the library's function of the same name, hence the leading :: further
    // down.
    kill(pid_, signal);
    usleep(100000);
    // More input lets a read that went on waiting return, so the program sees the stop; one
    // that has stopped already has closed the pipe.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    (void)!write(pipe_, chunk_.data(), chunk_.size());
    ::signal(SIGPIPE, previous);
    // With the writing end closed, a program that still reads finds the end of its input, so the
    // wait that follows does not hang on the pipe.
    close(pipe_);
    return FinishBandreject(pid_, folder_);
  }

 private:
  const CScratchFolder& folder_;
  // Initialized before the constructor's body runs, which already sends it; Stop sends the same
  // bytes again.
  const std::string chunk_ = std::string(8 * 100000, '\0');  // 100000 frames of silence
  int pid_ = -1;
  int pipe_ = -1;
};

TEST(Interrupt, StopsCleanlyAndLeavesNoPartialOutput) {
  CScratchFolder folder;
  WriteText(folder.Path("out.wav"), "an earlier result");
  CHeldRun run(folder);
  ASSERT_TRUE(run.Started());
  // The temporary output is there while the run goes on.
  const std::vector<std::string> during = folder.List();
  // Exactly one such file now shows that its absence after the stop comes from cleaning up, not
  // from its never having been made.
  EXPECT_EQ(std::count_if(during.begin(), during.end(),
                          [](const std::string& name) { return name.rfind(".out.wav.", 0) == 0; }),
            1);
  const RunResult result = run.Stop(SIGINT);
  // SIGINT is 2, so this is 130, the value a shell would give.
  EXPECT_EQ(result.status, 128 + SIGINT);
  EXPECT_EQ(result.err, "bandreject: interrupted\n");
  EXPECT_EQ(ReadText(folder.Path("out.wav")), "an earlier result");
  // in.wav is the pipe that CHeldRun made; beside it just the earlier output may remain.
  EXPECT_EQ(folder.List(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST(Interrupt, EverySignalThatEndsTheProgramRemovesItsTemporaryFile) {
  // Core dumps of SIGQUIT and SIGXCPU would only litter.
  struct rlimit noCore {};
  // Both limits are zero, and the programs started from here inherit them. An ordinary process
  // cannot raise its hard limit again, so this holds for the rest of the test program.
  setrlimit(RLIMIT_CORE, &noCore);
  for (int signal : {SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGXCPU, SIGTERM, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(strsignal(signal));
    // A new folder for each signal: CHeldRun makes in.wav itself, and mkfifo fails on a name that
    // exists.
    CScratchFolder folder;
    WriteText(folder.Path("out.wav"), "an earlier result");
    CHeldRun run(folder);
    ASSERT_TRUE(run.Started());
    const RunResult result = run.Stop(signal);
    EXPECT_EQ(result.status, 128 + signal);  // the signal's own end
    EXPECT_EQ(ReadText(folder.Path("out.wav")), "an earlier result");
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"in.wav", "out.wav"}));
  }
}

// ThreadSanitizer runs a signal's handler only once the thread is back in code it watches,
// which a thread waiting in flock, a call it does not intercept, never is.
#if defined(__SANITIZE_THREAD__)
constexpr bool kHandlersRunInEveryWait = false;
#else
constexpr bool kHandlersRunInEveryWait = true;
#endif

// Waits that are not the processing loop's: one signal ends each of them, as it ends a run.
TEST(Interrupt, OneSignalEndsEveryWait) {
  struct CWait {
    const char* name;
    std::function<void(const CScratchFolder&)> prepare;  // makes the wait, held until the end
    // "@name" stands for a file in the scratch folder, as in ErrorCase; the loop below expands it.
    std::vector<std::string> args;
    // Marks the waits that are skipped where kHandlersRunInEveryWait is false.
    bool inFlock = false;
  };
  // The prepare functions capture it by reference and set it. The loop closes it after each run
  // and puts it back to -1, so that a failed open stops the test at the ASSERT_GE.
  int held = -1;  // the pipe or file this test keeps open meanwhile
  const CWait waits[] = {
      {"process writing to a pipe nobody reads",
       [&](const CScratchFolder& folder) {
         // 441000 frames of 8 bytes are 3.5 MB, far more than a pipe holds by default, so the
         // program has to block while writing.
         WriteSound(folder.Path("long.wav"),
                    {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(2, 441000, 6)});
         EXPECT_EQ(mkfifo(folder.Path("stream.au").c_str(), 0600), 0);
         // Non-blocking, since an open for reading would otherwise wait for a writer. Nothing is
         // ever read, but an open reader keeps the program's writes waiting instead of failing
         // with SIGPIPE.
         held = open(folder.Path("stream.au").c_str(), O_RDONLY | O_NONBLOCK);
       },
       {"process", "-q", "@long.wav", "@stream.au"}},
      {"preset save waiting for another's lock",
       [&](const CScratchFolder& folder) {
         WriteText(folder.Path("held.ini"), "[Hum]\nCutOffFreq=60\n");
         held = open(folder.Path("held.ini").c_str(), O_RDWR);
         // The lock belongs to this opening of the file. The program opens held.ini for itself, so
         // its own request conflicts and waits until held is closed.
         EXPECT_EQ(flock(held, LOCK_EX), 0);
       },
       {"preset", "save", "--center", "70", "--preset", "@held.ini", "--section", "Hum"},
       true},
      {"an XML preset save waiting for another's lock",
       [&](const CScratchFolder& folder) {
         WriteText(folder.Path("held.xml"), "<Notch/>\n");
         held = open(folder.Path("held.xml").c_str(), O_RDWR);
         EXPECT_EQ(flock(held, LOCK_EX), 0);
       },
       {"preset", "save", "--center", "70", "--preset", "@held.xml"},
       true},
      {"analyze reading a named pipe nobody writes",
       [&](const CScratchFolder& folder) {
         EXPECT_EQ(mkfifo(folder.Path("silent.wav").c_str(), 0600), 0);
         // Open for both directions, which on Linux does not wait for another end. The test thus
         // counts as a writer that sends nothing: the program's read finds neither data nor the
         // end of the input.
         held = open(folder.Path("silent.wav").c_str(), O_RDWR | O_NONBLOCK);
       },
       {"analyze", "@silent.wav"}},
  };
  for (const CWait& wait : waits) {
    if (wait.inFlock && !kHandlersRunInEveryWait) continue;
    // Each wait is prepared afresh for each signal, as the first signal has ended the program and
    // held has been closed.
    for (const int signal : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(wait.name) + ", " + strsignal(signal));
      CScratchFolder folder;
      wait.prepare(folder);
      ASSERT_GE(held, 0);
      std::vector<std::string> args;
      for (const std::string& arg : wait.args) {
        args.push_back(arg[0] == '@' ? folder.Path(arg.substr(1)) : arg);
      }
      // Taken after prepare, so that the pipes and locked files made there are not counted as
      // leftovers.
      const std::vector<std::string> before = folder.List();
      const int pid = StartBandreject(args, folder);
      usleep(300000);  // in its wait by now
      kill(pid, signal);
      // One signal is enough: a program still there after a few seconds is ended and fails.
      int status = 0;
      pid_t ended = 0;
      // With WNOHANG, waitpid answers 0 while the program runs and its pid once it has ended. 500
      // tries of 10 ms make about five seconds, after which ended is still 0.
      for (int tries = 0; tries < 500 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++tries) {
        usleep(10000);
      }
      if (ended != pid) {
        // SIGKILL cannot be caught or ignored, so the blocking waitpid that follows is sure to
        // return.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      const RunResult result = FinishBandreject(pid, folder);  // its output; it has been waited for
      EXPECT_EQ(ended, pid) << "still waiting after one signal";
      // The raw status tells an end by the signal itself from an ordinary exit with 128 plus its
      // number, such as 143 for SIGTERM.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      // SIGTERM is reported in the same words as SIGINT.
      EXPECT_EQ(result.err, "bandreject: interrupted\n");
      std::vector<std::string> after = folder.List();
      EXPECT_EQ(after, before);  // no temporary file left
      // Closed after the program has ended: earlier, it would release the lock or break the pipe,
      // and the wait would end for that reason instead of the signal.
      close(held);
      held = -1;
    }
  }
}

}  // namespace
}  // namespace clitest
