// The options that choose the filter's settings, shared by every command that takes them:
// --center, --bandwidth, --gain and --gain-db, over a preset or the library's defaults.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bandreject/bandreject.h"
#include "host/cli/options/CommandLine.h"
#include "host/cli/options/Option.h"
#include "settings/Parameters.h"

namespace cli {

// The accepted ranges: the settings window's for the two frequencies; for the gain, what a
// stored preset can hold (the gain is stored as gain x 32767 in 32 bits), far beyond the
// window's 0 to 1, so that a file can be made louder.
constexpr long long kMinCenter = static_cast<long long>(parameters::kCenter.minimum);
constexpr long long kMaxCenter = static_cast<long long>(parameters::kCenter.maximum);
constexpr long long kMinBandwidth = static_cast<long long>(parameters::kWidth.minimum);
constexpr long long kMaxBandwidth = static_cast<long long>(parameters::kWidth.maximum);
constexpr double kMaxGain = 131072.0;

// --center, --bandwidth, --gain and --gain-db, as the commands' tables hold them.
OptionGroup FilterOptionGroup();

struct SettingsOverrides {
  std::optional<int32_t> center;
  std::optional<int32_t> bandwidth;
  std::optional<double> gain;
};

// Reads and checks the settings options. Throws CUsageError.
SettingsOverrides ReadSettingsOverrides(const CCommandLine& line);

// Writes the options given into record, over what it holds.
void ApplyOverrides(const SettingsOverrides& overrides, PluginSettings& record);

// A value of a record that its option would not accept, as a preset can hold it.
struct CValueOutOfRange {
  std::string storedName;  // the name the library stores the value under
  std::string problem;     // what is wrong, as "the bandwidth -5 Hz is outside 1 to 5000 Hz"
};

// The record's gain, centre and bandwidth that lie outside the options' ranges. A gain is in
// range when it is what a stored value in range loads as (a stored 131072 x 32767 loads a
// little above 131072).
std::vector<CValueOutOfRange> ValuesOutOfRange(const PluginSettings& record);

}  // namespace cli
