// bandreject response: the frequency response of settings, as the settings window's chart in a
// PNG file or as points in CSV: measured as the window measures it, or computed exactly from the
// coefficients of every notch of a bank.
#include <cstdio>
#include <functional>
#include <optional>

#include "host/CommandError.h"
#include "host/audio/NotchBank.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/FilterOptions.h"
#include "host/files/OutputFile.h"
#include "host/files/SoundFiles.h"
#include "host/library/LibraryResponse.h"
#include "host/library/PresetStore.h"
#include "host/pictures/Pictures.h"
#include "response/ExactResponse.h"

namespace cli {

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr int kDefaultRate = 48000;
constexpr int kDefaultPoints = 1000;
constexpr long long kLowestRate = 1000;
constexpr long long kHighestRate = 768000;
constexpr long long kMostPoints = 100000;

// The tone figures fit together: 100 steps of 0.03 decade make 3 decades, which is 20 Hz to 20 kHz
// with 101 tones. 4000 samples at 44100 Hz last about 0.09 s, too short for a filter only a few
// hertz wide to settle.
const char kAbout[] =
    "Usage: bandreject response [SETTING]... [NOTCHES] [PRESET] --png FILE [--size WxH]\n"
    "  or:  bandreject response [SETTING]... [NOTCHES] [PRESET] --csv\n"
    "Show the frequency response of the settings, as a chart in a PNG file or as points.\n"
    "\n"
    "By default it is measured as the settings window does: 101 sine tones from 20 Hz to\n"
    "20 kHz, 0.03 decade apart, 4000 samples each, through the filter and the gain at\n"
    "44100 Hz, on a stream of the plug-in library (the one --plugin names). That suits\n"
    "wide notches; a narrow one has no time to settle in a tone, and may fall between the\n"
    "tones. --exact computes the response from the filters' coefficients instead, for\n"
    "every notch and the gain together, in this program (the library only reads the\n"
    "preset then); it is the default when --notch or --hum is given.\n";

const char kClosing[] =
    "\n"
    "Examples:\n"
    "  bandreject response --center 1000 --bandwidth 200 --png notch.png\n"
    "  bandreject response --center 50 --bandwidth 10 --csv > hum.csv\n"
    "  bandreject response --hum 50 --harmonics 7 --notch 1000:4 --for take.wav --png bank.png\n";

// ExactGroup lists this option and ExactRate hands it to WholeNumberOf, so its name, help and
// range are stated once for both.
Option RateOption() {
  return {{"rate", 0, "HZ"},
          "the sample rate it is computed for (default: 48000)",
          Range{kLowestRate, kHighestRate}};
}

// The least is 2, the fewest points that can mark both ends of the span.
Option PointsOption() {
  return {{"points", 0, "N"},
          "frequencies, logarithmically spaced from 20 Hz to 20 kHz (or half\n"
          "the rate), besides the notches' centres (default: 1000)",
          Range{2, kMostPoints}};
}

// Counts from 1 for the user; RunResponse takes 1 off before it asks a channel set.
Option ChannelOption() {
  return {{"channel", 0, "N"},
          "the notches for channel N only, numbered from 1 (default:\n"
          "every notch, whatever channels it is for)",
          Range{1, CEffectBWBandReject::kMaxChannels}};
}

// The closing note repeats in words the condition that sets exact in RunResponse; a change to one
// needs the other changed too.
OptionGroup ExactGroup() {
  return {"Exact response:\n",
          {{{"exact", 0, nullptr}, "compute the response from the coefficients"},
           RateOption(),
           {{"for", 0, "FILE"}, "the sample rate of FILE, and its notches (--hum's harmonics)"},
           PointsOption(),
           ChannelOption()},
          "  --rate, --for, --points and --channel make the response exact.\n"};
}

OptionGroup OutputGroup() {
  return {"Output:\n",
          {{{"png", 0, "FILE"}, "draw the chart into FILE, written whole or not at all"},
           {{"size", 0, "WxH"}, "the chart's size in pixels, each 1 to 32767 (default: 640x480)"},
           {{"csv", 0, nullptr},
            "print the points as CSV on standard output: frequency in Hz,\n"
            "level in dB (the gain included)"}}};
}

// render is given the temporary path, not the final one, and reports failure by returning false
// with the reason in its second argument. Commit is reached only after a successful render, which
// keeps the help's promise of a file written whole or not at all.
void WriteChart(const std::string& path,
                const std::function<bool(const std::string&, std::string&)>& render) {
  try {
    COutputFile output(path);
    std::string error;
    if (!render(output.TemporaryPath(), error)) {
      throw CCommandError("cannot write " + path + ": " + error);
    }
    output.Commit();
  } catch (...) {
    // Takes whatever the block threw, the CCommandError above included, with the path and the
    // thing being made for the message.
    RethrowNamingMemory(path, "the picture");
  }
}

// The sample rate of the exact response: --rate, --for's file's, or the default.
int ExactRate(const CCommandLine& line) {
  const auto rate = line.Value("rate");
  const auto file = line.Value("for");
  // Each of the two fixes the rate, so neither could win without silently dropping the other.
  if (rate && file) throw CUsageError("--rate and --for cannot be used together");
  if (rate) return static_cast<int>(WholeNumberOf(RateOption(), *rate));
  // The reader is a temporary: the file is opened for its rate alone and the reader is gone once
  // the statement ends.
  if (file) return CSoundReader(*file).SampleRate();
  return kDefaultRate;
}

// Reads and checks the options first, so that most usage errors come before the plug-in library is
// loaded, then fills levels by one of two routes. Failures leave as exceptions; 0 is the only
// value returned.
int RunResponse(const CCommandLine& line, const std::atomic<bool>&) {
  if (!line.Operands().empty()) throw CUsageError("unexpected argument " + line.Operands()[0]);
  // Both may be given: one run then draws the chart and prints the points.
  if (!line.Has("png") && !line.Has("csv")) {
    throw CUsageError("say what to make: --png FILE or --csv");
  }
  const PngOptions png = ReadPngOptions(line, kDefaultWidth, kDefaultHeight);
  const std::vector<PresetPlace> places = ReadPresetPlaces(line);
  SettingsOverrides overrides = ReadSettingsOverrides(line);
  const CNotchPlan plan(line);
  // Must come before LoadSettings, which is given the overrides: with --q, this is where the width
  // for --center is filled in. --center 1000 --q 5 sets a bandwidth of 200.
  plan.WidenByQ(overrides);
  const bool exact = line.Has("exact") || plan.AddsNotches() || line.Has("rate") ||
                     line.Has("for") || line.Has("points") || line.Has("channel");
  std::optional<int> channel;
  if (const auto text = line.Value("channel")) {
    // From the user's count to an index from 0: --channel 2 becomes 1, in line with ReadChannels,
    // which puts channel 2 in bit 1.
    channel = static_cast<int>(WholeNumberOf(ChannelOption(), *text)) - 1;
  }
  int points = kDefaultPoints;
  if (const auto text = line.Value("points")) {
    points = static_cast<int>(WholeNumberOf(PointsOption(), *text));
  }
  // The measured route does not read rate, hence the plain 0. --rate and --for each set exact, so
  // neither goes unread here.
  const int rate = exact ? ExactRate(line) : 0;
  const auto plugin = CPluginLibrary::Load(line.Value("plugin").value_or(""));
  // Only the first preset place supplies the settings, and with them the gain; the later places
  // add notches to the bank below.
  const CSettingsRecord settings = LoadSettings(*plugin, places[0], overrides);

  std::vector<ResponseLevel> levels;
  if (exact) {
    // The loaded library filters but tells no coefficients: the exact levels come from this
    // program's own copy of the filter's rules (effects/, linked in). Every notch of the bank
    // (of the channel's, with --channel), each at a gain of 1, then the settings' gain (a chain
    // with no band).
    const CNotchBankMaker bank(*plugin, *settings.get(),
                               plan.KeepsSettingsNotch(overrides, places[0]),
                               LaterPresetNotches(*plugin, places), plan);
    std::vector<FractionalChainSettings> chains;
    for (const Notch& notch : bank.NotchesFor(rate)) {
      if (!channel || notch.channels.Has(*channel)) {
        chains.push_back({1.0, notch.center, notch.width});
      }
    }
    // The gain has a chain of its own so that it counts once: a gain of 0.5 carried by each of
    // three notches would come out as 0.125. When --channel leaves no notch, this is the only
    // chain.
    chains.push_back({settings->dryOut, 0.0, 0.0});
    // The frequencies are derived from the same chains, because the notches' centres are added to
    // the evenly spaced points; the list can therefore be longer than points.
    for (const ExactLevel& level :
         ExactLevels(chains, rate, ResponseFrequencies(chains, rate, points))) {
      levels.push_back({level.frequency, level.levelDb});
    }
    if (png.file) {
      WriteChart(*png.file, [&](const std::string& path, std::string& error) {
        return Pictures().levelsChart(levels, png.width, png.height, path, error);
      });
    }
  } else {
    CGraphContainer measured;
    MeasureThroughLibrary(*plugin, *settings.get(), measured);
    if (png.file) {
      WriteChart(*png.file, [&](const std::string& path, std::string& error) {
        return Pictures().responseChart(measured, png.width, png.height, path, error);
      });
    }
    // Brings the measurement into the form the exact route fills, so one loop prints the CSV for
    // both.
    levels = ResponseLevels(measured);
  }
  // Comes after the chart: if the picture cannot be written, the exception leaves before anything
  // is printed.
  if (line.Has("csv")) {
    std::printf("frequency_hz,level_db\n");
    for (const ResponseLevel& point : levels) {
      std::printf("%.4f,%.6f\n", point.frequency, point.level);
    }
  }
  return 0;
}

}  // namespace

Command ResponseCommand() {
  return {"response",
          "draw the frequency response of settings to a PNG, or print it as CSV",
          kAbout,
          {FilterOptionGroup(),
           NotchOptionGroup(),
           PresetPlaceGroup(),
           ExactGroup(),
           OutputGroup(),
           {"", {PluginOption(), HelpOption()}}},
          kClosing,
          RunResponse};
}

}  // namespace cli
