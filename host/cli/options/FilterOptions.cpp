#include "host/cli/options/FilterOptions.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/CommandError.h"
#include "platform/Utf.h"

namespace cli {

std::vector<OptionEntry> FilterOptionEntries() {
  return {{"center", 0, "HZ"}, {"bandwidth", 0, "HZ"}, {"gain", 0, "LINEAR"}, {"gain-db", 0, "DB"}};
}

namespace {

// The largest gain in decibels, to the hundredth below kMaxGain.
double MaxGainDb() { return std::floor(20.0 * std::log10(kMaxGain) * 100.0) / 100.0; }

std::string StoredName(const parameters::Parameter& parameter) {
  return platform::ToUtf8(platform::View(parameter.storedName));
}

}  // namespace

const char* FilterOptionsHelp() {
  static const std::string help = [] {
    char text[640];
    std::snprintf(
        text, sizeof text,
        "Settings, over the preset's (default: the plug-in's own, a %g Hz notch %g Hz wide,\n"
        "gain %.8g):\n"
        "      --center HZ       centre frequency of the notch, a whole number, %lld to %lld\n"
        "      --bandwidth HZ    width of the notch, a whole number, %lld to %lld\n"
        "      --gain LINEAR     output gain as a factor, 0 to %g\n"
        "      --gain-db DB      output gain in decibels, -inf to %g\n",
        parameters::kCenter.defaultValue, parameters::kWidth.defaultValue,
        parameters::kGain.defaultValue, kMinCenter, kMaxCenter, kMinBandwidth, kMaxBandwidth,
        kMaxGain, MaxGainDb());
    return std::string(text);
  }();
  return help.c_str();
}

SettingsOverrides ReadSettingsOverrides(const CCommandLine& line) {
  SettingsOverrides overrides;
  if (auto text = line.Value("center")) {
    overrides.center =
        static_cast<int32_t>(ParseWholeNumber("--center", *text, kMinCenter, kMaxCenter));
  }
  if (auto text = line.Value("bandwidth")) {
    overrides.bandwidth =
        static_cast<int32_t>(ParseWholeNumber("--bandwidth", *text, kMinBandwidth, kMaxBandwidth));
  }
  const auto gain = line.Value("gain");
  const auto gainDb = line.Value("gain-db");
  if (gain && gainDb) throw CUsageError("--gain and --gain-db cannot be used together");
  if (gain) overrides.gain = ParseReal("--gain", *gain, 0.0, kMaxGain);
  if (gainDb) {
    const double db =
        ParseReal("--gain-db", *gainDb, -std::numeric_limits<double>::infinity(), MaxGainDb());
    overrides.gain = std::pow(10.0, db / 20.0);
  }
  return overrides;
}

void ApplyOverrides(const SettingsOverrides& overrides, PluginSettings& record) {
  if (overrides.center) record.cutOffFreq = *overrides.center;
  if (overrides.bandwidth) record.bandWidth = *overrides.bandwidth;
  if (overrides.gain) record.dryOut = *overrides.gain;
}

std::vector<CValueOutOfRange> ValuesOutOfRange(const PluginSettings& record) {
  std::vector<CValueOutOfRange> problems;
  const auto frequency = [&](const parameters::Parameter& parameter, const char* what,
                             int32_t value, long long least, long long most) {
    if (value >= least && value <= most) return;
    problems.push_back({StoredName(parameter), std::string("the ") + what + " " +
                                                   std::to_string(value) + " Hz is outside " +
                                                   std::to_string(least) + " to " +
                                                   std::to_string(most) + " Hz"});
  };
  // A stored gain g loads as (g + 0.5) / 32767.
  const double steps = record.dryOut * 32767.0;
  if (!(steps >= 0.0 && steps < kMaxGain * 32767.0 + 1.0)) {
    char gain[32];
    std::snprintf(gain, sizeof gain, "%.8g", record.dryOut);
    problems.push_back(
        {StoredName(parameters::kGain), std::string("the gain ") + gain + " is outside 0 to " +
                                            std::to_string(static_cast<long long>(kMaxGain))});
  }
  frequency(parameters::kCenter, "centre frequency", record.cutOffFreq, kMinCenter, kMaxCenter);
  frequency(parameters::kWidth, "bandwidth", record.bandWidth, kMinBandwidth, kMaxBandwidth);
  return problems;
}

}  // namespace cli
