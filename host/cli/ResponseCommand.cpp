// bandreject response: the frequency response of settings, as the settings window's chart in a
// PNG file or as the measured points in CSV.
#include <cctype>
#include <cstdio>

#include "host/cli/CommandError.h"
#include "host/cli/Commands.h"
#include "host/cli/OutputFile.h"
#include "host/cli/PresetStore.h"
#include "host/cli/SettingsOptions.h"
#include "ui/ResponseChart.h"

namespace cli {

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// This is a printf format: its three %s take the settings, preset and plug-in help in the order
// RunResponse passes them, and a literal percent sign would have to be doubled.
const char kHelp[] =
    "Usage: bandreject response [SETTING]... [PRESET] --png FILE [--size WxH]\n"
    "  or:  bandreject response [SETTING]... [PRESET] --csv\n"
    "Measure the frequency response of the settings as the settings window does: 101 sine\n"
    "tones from 20 Hz to 20 kHz, 0.03 decade apart, through the filter and the gain at\n"
    "44100 Hz. Draw it as the window's chart into a PNG file, or print the points.\n"
    "\n"
    "%s"
    "\n"
    "%s"
    "\n"
    "Output:\n"
    "      --png FILE        draw the chart into FILE, written whole or not at all\n"
    "      --size WxH        the chart's size in pixels, each 1 to 32767 (default: 640x480)\n"
    "      --csv             print the points as CSV on standard output: frequency in Hz,\n"
    "                        level in dB (the gain included)\n"
    "\n"
    "%s"
    "  -h, --help            show this help and exit\n"
    "\n"
    "Examples:\n"
    "  bandreject response --center 1000 --bandwidth 200 --png notch.png\n"
    "  bandreject response --center 50 --bandwidth 10 --csv > hum.csv\n";

// Compares the last four characters without regard to case, so notch.PNG passes. The cast to
// unsigned char is needed because tolower is undefined for negative values.
bool EndsInPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png";
}

// The chart is drawn at the temporary path and committed only on success; a failed drawing throws
// before Commit.
void WriteChart(const PluginSettings& settings, const std::string& path, int width, int height) {
  COutputFile output(path);
  std::string error;
  if (!RenderResponseChart(settings, width, height, output.TemporaryPath(), error)) {
    throw CCommandError("cannot write " + path + ": " + error);
  }
  output.Commit();
}

}  // namespace

// Joins the shared setting and preset options with the command's own. An entry with a null value
// name is a plain switch, and the long names must match those RunResponse asks for.
std::vector<OptionSpec> ResponseOptions() {
  std::vector<OptionSpec> specs = SettingsOptionSpecs();
  const std::vector<OptionSpec> place = PresetPlaceOptionSpecs();
  specs.insert(specs.end(), place.begin(), place.end());
  specs.insert(specs.end(), {{"png", 0, "FILE"},
                             {"size", 0, "WxH"},
                             {"csv", 0, nullptr},
                             {"plugin", 0, "PATH"},
                             {"help", 'h', nullptr}});
  return specs;
}

int RunResponse(const Arguments& args) {
  const CCommandLine line(args, ResponseOptions());
  // Help is answered before the other checks, so it works without --png or --csv and without
  // loading the plug-in.
  if (line.Has("help")) {
    std::printf(kHelp, SettingsOptionsHelp(), PresetPlaceHelp(), PluginOptionHelp());
    return 0;
  }
  if (!line.Operands().empty()) throw CUsageError("unexpected argument " + line.Operands()[0]);
  const auto png = line.Value("png");
  // Both outputs may be asked for in one run; only the lack of both is an error.
  if (!png && !line.Has("csv")) throw CUsageError("say what to make: --png FILE or --csv");
  if (png && png->empty()) throw CUsageError("--png needs a file name");
  if (png && !EndsInPng(*png)) {
    throw CUsageError("--png writes PNG files only: name " + *png + " as FILE.png");
  }
  int width = kDefaultWidth, height = kDefaultHeight;
  // Without --size the defaults stand. A size given with --csv alone is refused rather than
  // ignored.
  if (const auto size = line.Value("size")) {
    if (!png) throw CUsageError("--size goes with --png");
    ParseSize("--size", *size, width, height);
  }
  // The options are read before the library is loaded, so a usage error found here costs no
  // loading.
  const PresetPlace where = ReadPresetPlace(line);
  const SettingsOverrides overrides = ReadSettingsOverrides(line);
  const auto plugin = CPluginLibrary::Load(line.Value("plugin").value_or(""));
  // The record is released through the library's Free, so it is declared after plugin and thus
  // destroyed before it.
  const CSettingsRecord settings = LoadSettings(*plugin, where, overrides);

  // The chart goes first: if it cannot be written, the exception leaves standard output without
  // any CSV lines.
  if (png) WriteChart(*settings.get(), *png, width, height);
  if (line.Has("csv")) {
    std::printf("frequency_hz,level_db\n");
    for (const ResponseLevel& point : MeasureResponseLevels(*settings.get())) {
      // A point at 1000 Hz and -0.5 dB prints as 1000.0000,-0.500000.
      std::printf("%.4f,%.6f\n", point.frequency, point.level);
    }
  }
  return 0;
}

}  // namespace cli
