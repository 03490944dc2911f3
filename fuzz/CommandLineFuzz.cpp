// The command-line host's option parsing on arbitrary arguments. Fields: one argument each.
//
// The arguments go through the options of "bandreject process", "response" and "preset" (the
// settings and preset place options and theirs), and the settings and the preset's place are
// read from them as the commands do, and the bank of notches the notch options make at two
// sample rates. Checked: only usage errors are thrown, settings and places that are accepted
// are in range and whole, and every notch of a bank is in range, finite, and for channels the
// filter has.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "host/CommandError.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/CommandLine.h"
#include "host/cli/options/FilterOptions.h"
#include "host/cli/options/NotchOptions.h"
#include "host/cli/options/PresetPlace.h"

using fuzz::Check;

namespace {

constexpr std::size_t kMostArguments = 16;

// The options of process and response together: every option a settings or place is read from.
std::vector<cli::OptionEntry> AllOptions() {
  std::vector<cli::OptionEntry> options = cli::EntriesOf(cli::FindCommand("process")->options);
  for (const cli::OptionEntry& option : cli::EntriesOf(cli::FindCommand("response")->options)) {
    const bool known = std::any_of(options.begin(), options.end(), [&](const cli::OptionEntry& o) {
      return std::string(o.name) == option.name;
    });
    if (!known) options.push_back(option);
  }
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::CFuzzInput input(data, size);
  std::vector<std::string> args;
  for (std::size_t i = 0; i < kMostArguments; ++i) {
    std::string arg = input.Field();
    if (arg.empty() && i > 0 && args.back().empty()) break;
    args.push_back(std::move(arg));
  }
  static const std::vector<cli::OptionEntry> options = AllOptions();
  try {
    const cli::CCommandLine line(args, options);
    for (const std::string& operand : line.Operands()) {
      Check(std::find(args.begin(), args.end(), operand) != args.end(),
            "an operand that was not an argument");
    }
    const cli::SettingsOverrides overrides = cli::ReadSettingsOverrides(line);
    if (overrides.center) {
      Check(*overrides.center >= cli::kMinCenter && *overrides.center <= cli::kMaxCenter,
            "a centre frequency out of range");
    }
    if (overrides.bandwidth) {
      Check(
          *overrides.bandwidth >= cli::kMinBandwidth && *overrides.bandwidth <= cli::kMaxBandwidth,
          "a bandwidth out of range");
    }
    if (overrides.gain) {
      Check(*overrides.gain >= 0.0 && *overrides.gain <= cli::kMaxGain, "a gain out of range");
    }
    if (const auto jobs = line.Value("jobs")) cli::ParseWholeNumber("--jobs", *jobs, 1, 1024);
    const cli::PresetPlace preset = cli::ReadPresetPlace(line);
    switch (preset.kind) {
      case cli::PresetPlace::Kind::Registry:
        Check(preset.root != nullptr && !preset.key.empty(), "a registry place without a key");
        break;
      case cli::PresetPlace::Kind::IniFile:
        Check(!preset.section.empty(), "an INI place without a section");
        break;
      case cli::PresetPlace::Kind::XmlFile:
        Check(preset.element.empty() ||
                  (preset.element.front() != '/' && preset.element.back() != '/'),
              "an element path with a leading or trailing '/'");
        break;
      case cli::PresetPlace::Kind::Defaults:
        break;
    }
    preset.Describe();
    cli::CNotchPlan plan(line);
    cli::SettingsOverrides widened = overrides;
    plan.WidenByQ(widened);
    for (const int rate : {8000, 48000}) {
      for (const cli::Notch& notch : plan.Notches(rate, 400)) {
        Check(notch.center >= cli::kMinCenter && notch.center <= cli::kMaxCenter,
              "a notch's centre out of range");
        Check(notch.width >= cli::kMinBandwidth && notch.width <= cli::kMaxBandwidth,
              "a notch's width out of range");
        Check(notch.channels.Highest() < 10, "a notch for a channel the filter does not have");
      }
    }
  } catch (const cli::CUsageError&) {
    // What the commands report as a mistake on the command line.
  }
  return 0;
}
