// bandreject preset: shows or stores the four values of a preset.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/CommandError.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/FilterOptions.h"
#include "host/library/PresetStore.h"

namespace cli {

namespace {

const char kAbout[] =
    "Usage: bandreject preset show PLACE\n"
    "  or:  bandreject preset save [SETTING]... PLACE\n"
    "Show the four values stored at PLACE (what a missing value loads as: its default), or\n"
    "store them there: the values already at PLACE, or the defaults, with the settings given\n"
    "over them. The plug-in does the reading, the conversions and the writing.\n";

const char kClosing[] =
    "\n"
    "Examples:\n"
    "  bandreject preset save --center 50 --bandwidth 10 --preset notches.ini --section Hum\n"
    "  bandreject preset show --registry-key 'HKEY_CURRENT_USER\\Software\\Notch'\n";

// The values, those outside the options' ranges marked.
void PrintValues(const CPluginLibrary& plugin, const PluginSettings& settings,
                 const std::vector<CValueOutOfRange>& problems) {
  // Problems are matched to values by stored name; if two carry the same name, the later one's
  // text is shown.
  for (const auto& [name, value] : StoredValues(plugin, settings)) {
    std::string mark;
    for (const CValueOutOfRange& problem : problems) {
      if (name == problem.storedName) mark = "  # out of range: " + problem.problem;
    }
    std::printf("%-11s %s%s\n", name.c_str(), value.c_str(), mark.c_str());
  }
  // The gain is a linear factor: 0.5 prints as -6.02 dB, 1 as +0.00 dB, and 0 as -inf.
  std::printf("# gain %.8g (%+.2f dB), centre %d Hz, bandwidth %d Hz\n", settings.dryOut,
              20.0 * std::log10(settings.dryOut), settings.cutOffFreq, settings.bandWidth);
}

// Mistakes on the command line are all found before the plug-in is loaded, so they are reported
// even where the library cannot be.
int RunPreset(const CCommandLine& line, const std::atomic<bool>&) {
  const auto& operands = line.Operands();
  if (operands.size() != 1 || (operands[0] != "show" && operands[0] != "save")) {
    throw CUsageError(operands.empty()
                          ? "missing 'show' or 'save'"
                          : "expected 'show' or 'save', not '" + operands.back() + "'");
  }
  const bool save = operands[0] == "save";
  const PresetPlace where = ReadPresetPlace(line);
  // Only save needs a place; show without one goes on and prints the defaults.
  if (where.kind == PresetPlace::Kind::Defaults && save) {
    throw CUsageError("name the place: --preset FILE or --registry-key KEY");
  }
  const SettingsOverrides overrides = ReadSettingsOverrides(line);
  // Each override is optional and counts as given even when its value is zero, because presence is
  // tested and not the value.
  if (!save && (overrides.center || overrides.bandwidth || overrides.gain)) {
    throw CUsageError("settings go with 'preset save', not 'preset show'");
  }
  const auto plugin = CPluginLibrary::Load(line.Value("plugin").value_or(""));
  if (!save) {
    const CSettingsRecord record = LoadPresetRecord(*plugin, where);
    const std::vector<CValueOutOfRange> problems = ValuesOutOfRange(*record.get());
    PrintValues(*plugin, *record.get(), problems);
    // The values are flushed before the exception, so they come ahead of the error text when both
    // streams go to the same terminal or file.
    std::fflush(stdout);
    // Values out of range are still printed in full, marked, and then make the command fail, so a
    // script can tell by the exit status.
    if (!problems.empty()) throw CCommandError(DescribeProblems(where, problems));
    return 0;
  }
  // Only the settings given are set in overrides; the others are left for the save to fill from
  // PLACE or the defaults.
  SavePresetValues(*plugin, where, overrides);
  return 0;
}

}  // namespace

Command PresetCommand() {
  return {"preset", "show or save the four stored values of a preset",
          kAbout,   {PresetPlaceGroup(), FilterOptionGroup(), {"", {PluginOption(), HelpOption()}}},
          kClosing, RunPreset};
}

}  // namespace cli
