// Presets through bandreject: saved and shown by the library's own exports, and used by
// process and response, with explicit options over them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "host/xml/XmlText.h"
#include "platform/Utf.h"
#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

// The registry of the Linux build lives in the file BANDREJECT_REGISTRY names: one per test.
class Presets : public testing::Test {
 protected:
  // The last argument 1 overwrites a value already in the environment, so a test uses the registry
  // file in its own scratch folder even when the variable was set outside.
  void SetUp() override { setenv("BANDREJECT_REGISTRY", folder.Path("registry").c_str(), 1); }
  void TearDown() override { unsetenv("BANDREJECT_REGISTRY"); }

  RunResult Run(const std::vector<std::string>& args) { return RunBandreject(args, folder); }

  // googletest builds a new fixture object for each test, so files, keys and presets do not pass
  // from one test to the next. The member exists before SetUp and outlives TearDown, so the path
  // in the environment stays valid while commands run.
  CScratchFolder folder;
};

// What `preset show` prints for the four stored values.
std::string Shown(uint32_t dryOut, uint32_t volume2, uint32_t center, uint32_t bandwidth) {
  // The names are padded to twelve columns ("BandWidth" and three blanks, "CutOffFreq" and two),
  // and the tests compare the text exactly, so a change of spacing in the command must be made
  // here too.
  return "DryOut      " + std::to_string(dryOut) + "\nVolume2     " + std::to_string(volume2) +
         "\nCutOffFreq  " + std::to_string(center) + "\nBandWidth   " + std::to_string(bandwidth) +
         "\n";
}

// Runs the same four steps for each place: save three values, show them, save one value alone,
// show again. The second and third places spell one registry key in two ways, so the third starts
// with the centre of 70 the second left. Its first save gives the centre again, which is why 60 is
// expected there too.
TEST_F(Presets, SaveThenShowInEveryPlace) {
  const std::vector<std::vector<std::string>> places = {
      {"--preset", folder.Path("notches.ini"), "--section", "Hum"},
      {"--registry-key", "HKEY_CURRENT_USER\\Software\\Notches\\Hum"},
      {"--registry-key", "hkcu\\Software\\Notches\\Hum"},  // the same key
      {"--preset", folder.Path("notches.xml"), "--element", "Presets/Hum"},
      {"--preset", folder.Path("root.xml")},  // the root element holds the values
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.back());
    // Volume2 has no option here. The gain is stored in DryOut, and Volume2 is expected at its
    // default of 32767.
    std::vector<std::string> save = {"preset",      "save", "--center", "60",
                                     "--bandwidth", "8",    "--gain",   "0.5"};
    save.insert(save.end(), place.begin(), place.end());
    RunResult run = Run(save);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");

    std::vector<std::string> show = {"preset", "show"};
    show.insert(show.end(), place.begin(), place.end());
    run = Run(show);
    ASSERT_EQ(run.status, 0) << run.err;
    // A gain of 0.5 is stored truncated: 0.5 x 32767 = 16383.5 -> 16383.
    EXPECT_EQ(run.out.substr(0, run.out.find('#')), Shown(16383, 32767, 60, 8));

    // Saving again keeps what is stored and changes what is given.
    save = {"preset", "save", "--center", "70"};
    save.insert(save.end(), place.begin(), place.end());
    ASSERT_EQ(Run(save).status, 0);
    run = Run(show);
    // The comparison stops at the first '#', where the line with the computed gain and frequencies
    // begins. Without a '#', find gives npos and substr keeps the whole output, so the check still
    // holds for a plain table.
    EXPECT_EQ(run.out.substr(0, run.out.find('#')), Shown(16383, 32767, 70, 8));
  }
  // The loop proves that show reads back what save wrote. These checks look at the files
  // themselves, so that a wrong layout which both commands agree on would still fail.
  EXPECT_NE(ReadText(folder.Path("notches.ini")).find("[Hum]"), std::string::npos);
  const std::string xml = ReadText(folder.Path("notches.xml"));
  // The file did not exist before the save, and the path Presets/Hum does not name the root, so
  // the command has to supply a root element of its own.
  EXPECT_NE(xml.find("<BandReject>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<CutOffFreq Value=\"70\"/>"), std::string::npos) << xml;
}

// The element path starts below the root: effects/NOTCH is looked up inside Session, and Session
// itself is not part of the path.
TEST_F(Presets, XmlSaveKeepsTheRestOfTheDocument) {
  WriteText(
      folder.Path("session.xml"),
      "<?xml version=\"1.0\"?>\n<Session rate=\"48000\">\n  <Tracks><Track n=\"1\"/></Tracks>\n"
      "  <Effects><Notch><CutOffFreq Value=\"60\"/></Notch></Effects>\n</Session>\n");
  // Element names match in any case, as the library's do.
  RunResult run =
      Run({"preset", "show", "--preset", folder.Path("session.xml"), "--element", "effects/NOTCH"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The element stores the centre alone. The other three values come from the defaults, 32767 for
  // both gains and 400 for the bandwidth.
  EXPECT_EQ(run.out.substr(0, run.out.find('#')), Shown(32767, 32767, 60, 400));

  run = Run({"preset", "save", "--bandwidth", "8", "--preset", folder.Path("session.xml"),
             "--element", "Effects/Notch"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string xml = ReadText(folder.Path("session.xml"));
  EXPECT_NE(xml.find("<Session rate=\"48000\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Track n=\"1\"/>"), std::string::npos) << xml;
  run =
      Run({"preset", "show", "--preset", folder.Path("session.xml"), "--element", "Effects/Notch"});
  // The save gave the bandwidth alone, so the 60 shown here was read from the document and kept.
  EXPECT_EQ(run.out.substr(0, run.out.find('#')), Shown(32767, 32767, 60, 8));
  // A save must leave nothing beside the document, neither a temporary file nor a lock.
  EXPECT_EQ(folder.List(), (std::vector<std::string>{"session.xml"}));
}

// Notch is still open when Session closes, so the text is not well formed. Both actions must fail:
// a save that went on would replace a document it could not read.
TEST_F(Presets, AnXmlFileThatDoesNotParseIsReportedAndKept) {
  const std::string broken = "<Session><Notch></Session>";
  WriteText(folder.Path("broken.xml"), broken);
  for (const char* action : {"show", "save"}) {
    const RunResult run = Run({"preset", action, "--preset", folder.Path("broken.xml")});
    EXPECT_EQ(run.status, 1);
    // rfind with position 0 can match at the very start alone, so a result of 0 means that the
    // message begins with this text. The other tests check their error messages in the same way.
    EXPECT_EQ(run.err.rfind("bandreject: " + folder.Path("broken.xml") + ": ", 0), 0u) << run.err;
    // One line feed means one line of message, so the parser's reason must not spread over several
    // lines.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(ReadText(folder.Path("broken.xml")), broken);
  }
  // The second half uses a well-formed document that lacks the element. For show that is an error
  // too, and the defaults are not shown in its place.
  WriteText(folder.Path("good.xml"), "<Session/>");
  const RunResult run =
      Run({"preset", "show", "--preset", folder.Path("good.xml"), "--element", "Notch"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("good.xml has no element Notch"), std::string::npos) << run.err;
}

TEST_F(Presets, ShowOfTheDefaultsNeedsNoPlace) {
  const RunResult run = Run({"preset", "show"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('#')), Shown(32767, 32767, 1000, 400));
  // A stored 32767 loads half a step higher, as 32767.5 / 32767 = 1.0000153, which makes up for
  // the truncation on saving. In decibels this is about 0.0001, hence +0.00.
  EXPECT_NE(run.out.find("# gain 1.0000153 (+0.00 dB), centre 1000 Hz, bandwidth 400 Hz"),
            std::string::npos)
      << run.out;
}

TEST_F(Presets, ProcessAndResponseUseThePresetWithOptionsOverIt) {
  // The section Other comes first and holds another centre, so reading the wrong section would
  // filter at 5000 Hz and fail. Volume2 is left out and falls back to its default.
  WriteText(folder.Path("notches.ini"),
            "[Other]\nCutOffFreq=5000\n\n[Hum]\nDryOut=16383\nCutOffFreq=60\nBandWidth=8\n");
  // Float samples reach the file without being rounded to integers, which lets the output be
  // compared exactly further down.
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(2, 30000, 4)});
  const Channels input = ReadSound(folder.Path("in.wav")).channels;
  // Loading adds half a step to the stored number. Saving 0.5 truncates 16383.5 to 16383, and
  // (16383 + 0.5) / 32767 gives 0.5 again.
  const double presetGain = 16383.5 / 32767.0;  // exactly 0.5
  // The options of a case replace the values they name, and the rest still comes from the preset:
  // with --center 100 the gain stays 0.5 and the bandwidth 8.
  const struct {
    std::vector<std::string> options;
    double gain;
    int32_t center, bandwidth;
  } cases[] = {
      {{}, presetGain, 60, 8},
      {{"--center", "100"}, presetGain, 100, 8},
      {{"--gain", "2", "--bandwidth", "30"}, 2.0, 60, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.center);
    std::vector<std::string> args = {"process", "--preset", folder.Path("notches.ini"), "--section",
                                     "hum"};  // sections match in any case
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(folder.Path("in.wav"));
    args.push_back(folder.Path("out.wav"));
    const RunResult run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The samples must be equal without a tolerance, so the gain, centre and bandwidth that reach
    // the filter have to be exactly those of the case.
    EXPECT_TRUE(ReadSound(folder.Path("out.wav")).channels ==
                FilterDirectly(input, 44100, c.gain, c.center, c.bandwidth));
  }
  // The same settings are given once by the preset and once by options. The two texts can agree
  // because the stored gain loads as exactly 0.5.
  const RunResult preset =
      Run({"response", "--csv", "--preset", folder.Path("notches.ini"), "--section", "Hum"});
  const RunResult options =
      Run({"response", "--csv", "--gain", "0.5", "--center", "60", "--bandwidth", "8"});
  ASSERT_EQ(preset.status, 0) << preset.err;
  EXPECT_EQ(preset.out, options.out);
}

// For each stored value the test tries three commands without and then with an option that
// replaces the value, and at the end looks at what show makes of it.
TEST_F(Presets, ValuesOutsideTheOptionsRangesAreRefusedUnlessAnOptionReplacesThem) {
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(1, 100, 1)});
  // The stored numbers 5001 and 29 lie one step outside their ranges. DryOut is read as an
  // unsigned number when the gain is computed: -1 becomes 4294967295, and 4294967295.5 / 32767 is
  // about 131076, the gain in the message. Text that is no number, such as abc, loads as 0.
  const struct {
    std::string stored;  // the section's lines
    std::string shown;   // the line preset show marks
    std::string problem;
    std::vector<std::string> replacement;  // options that make the preset usable
  } cases[] = {
      {"BandWidth=-5",
       "BandWidth   -5  # out of range",
       "the bandwidth -5 Hz is outside 1 to 5000 Hz (BandWidth)",
       {"--bandwidth", "10"}},
      {"BandWidth=5001",
       "BandWidth   5001  # out of range",
       "the bandwidth 5001 Hz is outside 1 to 5000 Hz",
       {"--bandwidth", "10"}},
      {"DryOut=-1",
       "DryOut      -1  # out of range",
       "the gain 131076 is outside 0 to 131072 (DryOut)",
       {"--gain", "1"}},
      {"CutOffFreq=abc",
       "CutOffFreq  0  # out of range",
       "the centre frequency 0 Hz is outside 30 to 20000 Hz (CutOffFreq)",
       {"--center", "100"}},
      {"CutOffFreq=29",
       "CutOffFreq  29  # out of range",
       "the centre frequency 29 Hz",
       {"--center", "30"}},
  };
  const std::string ini = folder.Path("bad.ini");
  // The message names the file and the section in brackets, so a user can find the entry to
  // correct.
  const std::string place = ini + " [Bad]: ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteText(ini, "[Bad]\n" + c.stored + "\n");
    const std::vector<std::string> at = {"--preset", ini, "--section", "Bad"};
    const std::vector<std::vector<std::string>> uses = {
        {"process", folder.Path("in.wav"), folder.Path("out.wav")},
        {"response", "--csv"},
        {"preset", "save"},  // a save would keep the stored value: refused as well
    };
    // The arguments are copied, not referenced, because the loop adds the place and later the
    // replacement to them.
    for (std::vector<std::string> args : uses) {
      args.insert(args.end(), at.begin(), at.end());
      RunResult run = Run(args);
      EXPECT_EQ(run.status, 1) << args[0];
      EXPECT_EQ(run.err.rfind("bandreject: " + place, 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
      // The CSV header must not appear either: response has to check the settings before it prints
      // its first line.
      EXPECT_EQ(run.out.find("frequency_hz"), std::string::npos);
      // This matters for the save, which must leave the file as it was when it refuses.
      EXPECT_EQ(ReadText(ini), "[Bad]\n" + c.stored + "\n");
      // The option given takes the stored value's place.
      args.insert(args.end() - 4, c.replacement.begin(), c.replacement.end());
      run = Run(args);
      EXPECT_EQ(run.status, 0) << run.err;
    }
    // The last of the three uses was a save that succeeded with the replacement and changed the
    // file, so the bad value is written again before it is shown.
    WriteText(ini, "[Bad]\n" + c.stored + "\n");
    std::vector<std::string> show = {"preset", "show"};
    show.insert(show.end(), at.begin(), at.end());
    const RunResult run = Run(show);
    // Unlike the other commands, show prints its table although the status is 1. The marked line
    // tells which value is wrong, and the error output says why.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("# gain"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
  }
  // The largest gain the options accept is stored as 131072 x 32767 and loads back in range.
  ASSERT_EQ(Run({"preset", "save", "--gain", "131072", "--preset", ini, "--section", "Top"}).status,
            0);
  // The section Bad of the last case is still in the file with its centre of 29. It must not
  // disturb the section Top.
  const RunResult top = Run({"preset", "show", "--preset", ini, "--section", "Top"});
  EXPECT_EQ(top.status, 0) << top.err;
  // 131072 x 32767 is 4294836224, which is 2^32 - 131072. Shown as a signed 32-bit number it is
  // -131072, so a minus sign alone does not make DryOut out of range.
  EXPECT_NE(top.out.find("DryOut      -131072\n"), std::string::npos) << top.out;
}

// Each text must be found as the section Hum, both by show and by the save that follows. Finding
// the section by a plain search for "[Hum]" at the start of a line would miss some of these files.
TEST_F(Presets, TheSectionCheckReadsTheFileAsTheLibraryDoes) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF[Hum]\nBandWidth=8\n"},
      {"byte-order mark, CR LF", "\xEF\xBB\xBF[Hum]\r\nBandWidth=8\r\n"},
      {"carriage returns alone", "[Hum]\rBandWidth=8\r"},
      {"blanks in the brackets", "[ hum ]\nBandWidth=8\n"},
  };
  const std::string ini = folder.Path("odd.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(ini, c.text);
    RunResult run = Run({"preset", "show", "--preset", ini, "--section", "Hum"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The centre is not in the file yet, so this save has to add a line, which is what the check
    // of the line ends below needs.
    ASSERT_EQ(Run({"preset", "save", "--center", "60", "--preset", ini, "--section", "Hum"}).status,
              0);
    run = Run({"preset", "show", "--preset", ini, "--section", "Hum"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("CutOffFreq  60\n"), std::string::npos) << run.out;
    // The lines added end as the file's own do: no line feed alone beside carriage returns.
    const std::string saved = ReadText(ini);
    // One carriage return anywhere decides what is expected of the whole file: with it, a line
    // feed must follow a carriage return, and without it, none may.
    const bool returns = saved.find('\r') != std::string::npos;
    for (std::size_t feed = saved.find('\n'); feed != std::string::npos;
         feed = saved.find('\n', feed + 1)) {
      // The test of feed > 0 keeps the index from running below zero when the file begins with a
      // line feed. In the file with carriage returns alone, one added line feed without a carriage
      // return before it fails here.
      EXPECT_EQ(feed > 0 && saved[feed - 1] == '\r', returns) << testing::PrintToString(saved);
    }
  }
}

// Covers reading first, where a missing key or file is an error, and then saving, where it is not.
TEST_F(Presets, AMissingRegistryKeyOrADamagedRegistryFileIsAnError) {
  WriteSound(folder.Path("in.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, MakeSignal(1, 100, 1)});
  const std::string key = "HKCU\\Software\\Notches\\Hum";
  ASSERT_EQ(Run({"preset", "save", "--registry-key", key}).status, 0);
  // The file written by a real save serves as the sound registry for the mistyped key, so that
  // case fails because of the key and not because of the file's format.
  const std::string hive = ReadText(folder.Path("registry"));
  // The damaged text has a quote that is not closed. The last case is well formed and has the key,
  // but with a value the preset does not use. The errors spell out HKEY_CURRENT_USER although the
  // option said HKCU.
  const struct {
    const char* name;
    std::string registry;  // the hive file's contents, empty for no file
    std::string key;
    std::string error;
  } cases[] = {
      {"mistyped key", hive, "HKCU\\Software\\Notches\\Hmu",
       "the registry has no key HKEY_CURRENT_USER\\Software\\Notches\\Hmu"},
      {"no registry yet", "", key,
       "the registry has no key HKEY_CURRENT_USER\\Software\\Notches\\Hum"},
      {"damaged file", "bandreject-registry 1\nkey HKEY_CURRENT_USER \"Software\n", key,
       folder.Path("registry") + ": the registry file is damaged"},
      {"a key without the values",
       "bandreject-registry 1\nkey HKEY_CURRENT_USER \"Software\" \"Notches\" \"Hum\"\n"
       "value \"Other\" 4 01000000\n",
       key,
       "the registry key HKEY_CURRENT_USER\\Software\\Notches\\Hum has none of the values "
       "DryOut, Volume2, CutOffFreq and BandWidth"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the case before is removed first. Without this, the case with an empty text
    // would find the old registry and not a missing one.
    unlink(folder.Path("registry").c_str());
    if (!c.registry.empty()) WriteText(folder.Path("registry"), c.registry);
    // show and process both read the preset, and both must fail with the same message. Neither may
    // fall back to the defaults as show does when no place is given.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"preset", "show", "--registry-key", c.key},
          {"process", "--registry-key", c.key, folder.Path("in.wav"), folder.Path("out.wav")}}) {
      const RunResult run = Run(args);
      EXPECT_EQ(run.status, 1) << args[0];
      EXPECT_EQ(run.err.rfind("bandreject: " + c.error, 0), 0u) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
  // A key not there yet is made by saving; a damaged file is named and left as it was.
  unlink(folder.Path("registry").c_str());
  // Here both the file and the key are missing, and the save has to make the two of them.
  EXPECT_EQ(Run({"preset", "save", "--registry-key", key}).status, 0);
  EXPECT_EQ(Run({"preset", "show", "--registry-key", key}).status, 0);
  WriteText(folder.Path("registry"), "damaged");
  const RunResult run = Run({"preset", "save", "--registry-key", key});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err.rfind("bandreject: " + folder.Path("registry") + ": the registry file is damaged", 0),
      0u)
      << run.err;
  EXPECT_EQ(ReadText(folder.Path("registry")), "damaged");
}

// Compares the whole file before and after a save, byte for byte, so a parser that writes the
// document anew from its tree would fail on the comment, the character reference or the CDATA
// section.
TEST_F(Presets, AnXmlSaveChangesOnlyTheValuesInTheFilesOwnEncoding) {
  // The stored centre keeps its position, and the three missing values follow it in the order
  // DryOut, Volume2, BandWidth. They go on the same line where the element is written on one line,
  // and otherwise on lines of their own with the file's indentation and CR LF. The byte E9 is a
  // letter in ISO-8859-1 but not valid UTF-8 before a quote, so it shows whether the text was
  // converted.
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"UTF-8",
       "<?xml version=\"1.0\"?>\n<!-- session notes -->\n<Session>\n"
       "  <Title>Caf&#233; &amp; bar</Title>\n  <Script><![CDATA[ if (a < b) ]]></Script>\n"
       "  <Effects>\n    <Notch><CutOffFreq Value=\"60\"/></Notch>\n  </Effects>\n</Session>\n",
       "<?xml version=\"1.0\"?>\n<!-- session notes -->\n<Session>\n"
       "  <Title>Caf&#233; &amp; bar</Title>\n  <Script><![CDATA[ if (a < b) ]]></Script>\n"
       "  <Effects>\n    <Notch><CutOffFreq Value=\"60\"/><DryOut Value=\"32767\"/>"
       "<Volume2 Value=\"32767\"/><BandWidth Value=\"8\"/></Notch>\n  </Effects>\n</Session>\n"},
      {"ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Session title=\"Caf\xE9\">\r\n"
       "  <Effects>\r\n    <Notch>\r\n      <CutOffFreq Value=\"60\"/>\r\n    </Notch>\r\n"
       "  </Effects>\r\n</Session>\r\n",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Session title=\"Caf\xE9\">\r\n"
       "  <Effects>\r\n    <Notch>\r\n      <CutOffFreq Value=\"60\"/>\r\n"
       "      <DryOut Value=\"32767\"/>\r\n      <Volume2 Value=\"32767\"/>\r\n"
       "      <BandWidth Value=\"8\"/>\r\n    </Notch>\r\n  </Effects>\r\n</Session>\r\n"},
  };
  const std::string xml = folder.Path("session.xml");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(xml, c.before);
    RunResult run = Run({"preset", "show", "--preset", xml, "--element", "Effects/Notch"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Before the save the bandwidth is the default of 400. The 8 expected after it must therefore
    // come from the file.
    EXPECT_EQ(run.out.substr(0, run.out.find('#')), Shown(32767, 32767, 60, 400));
    run =
        Run({"preset", "save", "--bandwidth", "8", "--preset", xml, "--element", "Effects/Notch"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(xml), c.after);
    run = Run({"preset", "show", "--preset", xml, "--element", "Effects/Notch"});
    EXPECT_EQ(run.out.substr(0, run.out.find('#')), Shown(32767, 32767, 60, 8));
  }
  EXPECT_EQ(folder.List(), (std::vector<std::string>{"session.xml"}));
}

TEST_F(Presets, APresetFileTooLargeIsRefusedBeforeItIsRead) {
  // Far larger than any preset file: refused by its size, whatever it holds, at once.
  const std::string xml = folder.Path("huge.xml");
  const std::string ini = folder.Path("huge.ini");
  const std::string registry = folder.Path("registry");
  // The third path is the one SetUp put in the environment, so the command takes this file for its
  // registry.
  for (const std::string& path : {xml, ini, registry}) {
    WriteText(path, "<Session/>\n");
    // truncate also makes a file longer. It becomes 1 GiB, 64 times the limit, filled with zeros
    // that need no disk space where the file system supports holes.
    ASSERT_EQ(truncate(path.c_str(), 1ll << 30), 0);
  }
  // The registry message is cut after "cannot be" because a prefix is compared and one text has to
  // serve both show and save.
  const struct {
    std::vector<std::string> place;
    std::string error;
  } cases[] = {
      {{"--preset", xml}, xml + ": larger than 16 MiB, too large for a preset file"},
      {{"--preset", ini, "--section", "Hum"},
       ini + ": larger than 16 MiB, too large for a preset file"},
      {{"--registry-key", "HKCU\\Software\\Notch"},
       registry + ": the registry file is larger than 16 MiB, so "
                  "HKEY_CURRENT_USER\\Software\\Notch cannot be"},
  };
  for (const auto& c : cases) {
    for (const char* action : {"show", "save"}) {
      SCOPED_TRACE(c.place[1] + " " + action);
      std::vector<std::string> args = {"preset", action};
      args.insert(args.end(), c.place.begin(), c.place.end());
      const RunResult run = Run(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err.rfind("bandreject: " + c.error, 0), 0u) << run.err;
    }
  }
  // The saves were refused too, so neither a lock nor a temporary file may have appeared beside
  // the three files.
  EXPECT_EQ(folder.List(), (std::vector<std::string>{"huge.ini", "huge.xml", "registry"}));
}

// Eight processes save into one XML file at once, 200 saves each, every save to an element of
// its own, while about one save in four is killed at a random moment. Every save that finished
// must be in the file, and nothing else in it may change.
TEST_F(Presets, XmlSavesAtOnceKilledAtRandomLoseNoFinishedSave) {
  constexpr int kProcesses = 8;
  constexpr int kSaves = 200;
  const std::string xml = folder.Path("shared.xml");
  WriteText(xml, "<Session>\n  <!-- kept as it is -->\n  <Takes/>\n</Session>\n");
  const std::string program = BandrejectProgram();
  // Gives names such as T3-17 for process 3, save 17. The letter comes first because an XML name
  // cannot begin with a digit.
  const auto take = [](int process, int save) {
    return "T" + std::to_string(process) + "-" + std::to_string(save);
  };

  std::vector<std::pair<pid_t, int>> workers;  // each with the pipe it reports on
  for (int p = 0; p < kProcesses; ++p) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t worker = fork();
    ASSERT_GE(worker, 0);
    // The child must leave through _exit. Returning from here would run the rest of the test a
    // second time and destroy the fixture's folder under the other processes.
    if (worker == 0) {
      close(ends[0]);
      // A fixed seed for each process repeats the same choices and delays in every run, while
      // different seeds keep the processes from killing in step. The moment a kill takes effect
      // still varies with the machine.
      std::mt19937 random(static_cast<unsigned>(p + 1));
      char finished[kSaves] = {};
      for (int s = 0; s < kSaves; ++s) {
        // The centre tells which process stored it, the bandwidth which save.
        const pid_t save = StartQuietly(
            {program, "preset", "save", "--center", std::to_string(100 + p), "--bandwidth",
             std::to_string(s + 1), "--preset", xml, "--element", "Takes/" + take(p, s)});
        // One save in four gets a kill after 0 to 7999 microseconds, which may come before its
        // work, in the middle of it or after its end. A save that has already ended stays a zombie
        // until waitpid, so its process number cannot belong to another process yet.
        if (random() % 4 == 0) {
          usleep(static_cast<useconds_t>(random() % 8000));
          kill(save, SIGKILL);
        }
        int status = 0;
        waitpid(save, &status, 0);
        // A save counts as finished when it exited by itself with status 0. A killed one may still
        // have stored its values, but nothing is demanded of it.
        finished[s] = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      // The 200 bytes go out in one write. That is below the size up to which a pipe keeps a write
      // in one piece, so the parent gets them with one read.
      _exit(write(ends[1], finished, sizeof finished) == sizeof finished ? 0 : 1);
    }
    // The parent gives up its writing end before the next fork, so no later worker inherits it. If
    // a worker dies early, the read below then returns 0 instead of waiting forever.
    close(ends[1]);
    workers.emplace_back(worker, ends[0]);
  }
  std::vector<std::vector<char>> finished(kProcesses, std::vector<char>(kSaves, 0));
  for (int p = 0; p < kProcesses; ++p) {
    // Blocks until this worker has done its saves. The others go on meanwhile, and their reports
    // wait in their pipes.
    EXPECT_EQ(read(workers[p].second, finished[p].data(), kSaves), kSaves);
    close(workers[p].second);
    waitpid(workers[p].first, nullptr, 0);
  }

  const std::string after = ReadText(xml);
  // The empty element Takes had to be opened to hold the new ones, while the comment and the
  // indentation before it must be untouched.
  EXPECT_EQ(after.rfind("<Session>\n  <!-- kept as it is -->\n  <Takes>\n", 0), 0u) << after;
  std::string error;
  const std::unique_ptr<enXml> session = hostxml::ReadXmlText(after, error);
  ASSERT_NE(session, nullptr) << error;
  const enXml* takes = session->FindChild(BANDREJECT_TEXT("Takes"));
  ASSERT_NE(takes, nullptr);
  int saves = 0;
  int lost = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int s = 0; s < kSaves; ++s) {
      if (!finished[p][s]) continue;
      ++saves;
      const std::string name = take(p, s);
      const enXml* element = takes->FindChild(platform::FromUtf8(name).c_str());
      int32_t center = 0;
      int32_t bandwidth = 0;
      // An element that exists but holds another save's numbers counts as lost too. Save 17 of
      // process 3 must hold the centre 103 and the bandwidth 18.
      if (element == nullptr || !element->GetValueInt(BANDREJECT_TEXT("CutOffFreq"), center) ||
          !element->GetValueInt(BANDREJECT_TEXT("BandWidth"), bandwidth) || center != 100 + p ||
          bandwidth != s + 1) {
        ++lost;
      }
    }
  }
  std::printf("%d processes x %d saves, about a quarter killed: %d finished, %d of them lost\n",
              kProcesses, kSaves, saves, lost);
  // About 1200 of the 1600 saves should finish. Requiring more than 800 keeps the test from
  // passing merely because hardly a save succeeded.
  EXPECT_GT(saves, kProcesses * kSaves / 2);
  EXPECT_EQ(lost, 0);
  // One more save clears what the killed ones left.
  ASSERT_EQ(Run({"preset", "save", "--preset", xml, "--element", "Takes/Last"}).status, 0);
  EXPECT_EQ(folder.List(), (std::vector<std::string>{"shared.xml"}));
}

// Each case makes a save fail in another way and expects one line that gives the reason, with the
// files and the folder's listing as they were.
TEST_F(Presets, ASaveThatStoresNothingSaysWhy) {
  // Room for the files as they are and for a message, not for the values saved.
  const std::string padding = "; " + std::string(120, 'x') + "\n";
  const std::string before = padding + "[Hum]\nCutOffFreq=60\n";
  const std::string xmlBefore = "<Session>\n  <!-- " + padding + " -->\n  <Notch/>\n</Session>\n";
  // The registry file has to exist before the cases run, as its text is compared before and after
  // each of them.
  ASSERT_EQ(Run({"preset", "save", "--registry-key", "HKCU\\Software\\Other"}).status, 0);
  // The INI text is 143 bytes long, so the limit is 163. The values the section lacks,
  // DryOut=32767, Volume2=32767 and BandWidth=400, take 41 bytes with their line feeds and do not
  // fit.
  const long full = static_cast<long>(before.size()) + 20;
  mkdir(folder.Path("folder").c_str(), 0777);
  // An @ in a place or an error stands for the scratch folder's path, which expand puts in. The
  // limit is 0 in the cases that must fail for a reason other than size.
  const struct {
    const char* name;
    std::vector<std::string> place;
    long fileSizeLimit;  // as a full disk: no file may grow beyond it
    std::string error;
  } cases[] = {
      {"a section name holding ]",
       {"--preset", "@hum.ini", "--section", "a]b"},
       0,
       "cannot save the preset to @hum.ini: an INI section name cannot hold \"]\" or a line break"},
      {"a section name holding a line break",
       {"--preset", "@hum.ini", "--section", "a\nb"},
       0,
       "cannot save the preset to @hum.ini: an INI section name cannot hold"},
      {"a folder as the INI file",
       {"--preset", "@folder", "--section", "Hum"},
       0,
       "@folder: is a directory"},
      {"a folder as the XML file", {"--preset", "@folder/.xml"}, 0, "@folder/.xml: is a directory"},
      {"a full disk, INI",
       {"--preset", "@hum.ini", "--section", "Hum"},
       full,
       "cannot save the preset to @hum.ini [Hum]: File too large"},
      {"a full disk, XML",
       {"--preset", "@notch.xml", "--element", "Notch"},
       full,
       "cannot write @notch.xml: File too large"},
      // The file its lock made goes again.
      {"a full disk, a new XML file",
       {"--preset", "@new.xml", "--element", "Notch"},
       full,
       "cannot write @new.xml: File too large"},
      {"a full disk, registry",
       {"--registry-key", "HKCU\\Software\\Notch"},
       full,
       "cannot save the preset to HKEY_CURRENT_USER\\Software\\Notch: File too large"},
  };
  // This is a directory although its name ends like an XML file. It has to be there before the
  // loop starts.
  mkdir(folder.Path("folder/.xml").c_str(), 0777);
  // The search begins at the front again after each replacement, so it ends only if the folder's
  // path holds no @ itself. That path must also end with a separator, because the file name
  // follows the @ directly.
  const auto expand = [&](std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
      text.replace(at, 1, folder.Path(""));
    }
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(folder.Path("hum.ini"), before);
    WriteText(folder.Path("notch.xml"), xmlBefore);
    std::vector<std::string> args = {"preset", "save", "--center", "70"};
    for (const std::string& option : c.place) args.push_back(expand(option));
    // Taken after the two files are written and before the save, so a new.xml or a lock left
    // behind shows up as a difference below.
    const std::vector<std::string> listed = folder.List();
    const std::string registry = ReadText(folder.Path("registry"));
    // Starting and finishing are called separately here because the size limit is an argument of
    // the start, which Run does not offer.
    const RunResult run = FinishBandreject(StartBandreject(args, folder, c.fileSizeLimit), folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("bandreject: " + expand(c.error), 0), 0u) << run.err;
    // Holds for the section name with a line break as well: the message must not repeat that name
    // as it is.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(ReadText(folder.Path("hum.ini")), before);
    EXPECT_EQ(ReadText(folder.Path("notch.xml")), xmlBefore);
    EXPECT_EQ(ReadText(folder.Path("registry")), registry);
    EXPECT_EQ(folder.List(), listed);
  }
}

}  // namespace
}  // namespace clitest
