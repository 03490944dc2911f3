/*
 * Defines the options for centre, width and gain, and carries their values from the command line
 * into a settings record. Reading yields a set of optional values, and applying writes only those
 * present, so whatever was not given keeps the record's value. The help texts and the checks draw
 * on the same limits. A separate check holds a finished record against these limits, since a
 * preset may contain values that the options would refuse.
 */
#include "host/cli/options/FilterOptions.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/CommandError.h"
#include "platform/Utf.h"

namespace cli {

namespace {

// The largest gain in decibels, to the hundredth below kMaxGain.
double MaxGainDb() { return std::floor(20.0 * std::log10(kMaxGain) * 100.0) / 100.0; }

std::string StoredName(const parameters::Parameter& parameter) {
  return platform::ToUtf8(platform::View(parameter.storedName));
}

std::string Shown(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string WholeRange(long long min, long long max) {
  return std::to_string(min) + " to " + std::to_string(max);
}

Option CenterOption() {
  return {{"center", 0, "HZ"},
          "centre frequency of the notch, a whole number, " + WholeRange(kMinCenter, kMaxCenter),
          Range{static_cast<double>(kMinCenter), static_cast<double>(kMaxCenter)}};
}

Option BandwidthOption() {
  return {{"bandwidth", 0, "HZ"},
          "width of the notch, a whole number, " + WholeRange(kMinBandwidth, kMaxBandwidth),
          Range{static_cast<double>(kMinBandwidth), static_cast<double>(kMaxBandwidth)}};
}

Option GainOption() {
  return {{"gain", 0, "LINEAR"},
          "output gain as a factor, 0 to " + Shown("%g", kMaxGain),
          Range{0.0, kMaxGain}};
}

// Minus infinity is a proper lower end, as it stands for a gain of 0. The upper end is 102.35:
// 131072 is 102.3502 dB, and rounding down keeps the converted factor from passing kMaxGain.
Option GainDbOption() {
  return {{"gain-db", 0, "DB"},
          "output gain in decibels, -inf to " + Shown("%g", MaxGainDb()),
          Range{-std::numeric_limits<double>::infinity(), MaxGainDb()}};
}

}  // namespace

// The defaults are formatted from the parameter table, so the help follows any change there.
OptionGroup FilterOptionGroup() {
  return {"Settings, over the preset's (default: the plug-in's own, a " +
              Shown("%g", parameters::kCenter.defaultValue) + " Hz notch " +
              Shown("%g", parameters::kWidth.defaultValue) + " Hz wide,\ngain " +
              Shown("%.8g", parameters::kGain.defaultValue) + "):\n",
          {CenterOption(), BandwidthOption(), GainOption(), GainDbOption()}};
}

SettingsOverrides ReadSettingsOverrides(const CCommandLine& line) {
  SettingsOverrides overrides;
  if (auto text = line.Value("center")) {
    // The cast comes after the option's range has been applied to the text.
    overrides.center = static_cast<int32_t>(WholeNumberOf(CenterOption(), *text));
  }
  if (auto text = line.Value("bandwidth")) {
    overrides.bandwidth = static_cast<int32_t>(WholeNumberOf(BandwidthOption(), *text));
  }
  const auto gain = line.Value("gain");
  const auto gainDb = line.Value("gain-db");
  // Both options write the same field, so one would silently replace the other.
  if (gain && gainDb) throw CUsageError("--gain and --gain-db cannot be used together");
  if (gain) overrides.gain = RealOf(GainOption(), *gain);
  if (gainDb) {
    const double db = RealOf(GainDbOption(), *gainDb);
    // Decibels to a factor: 20 dB gives 10, -20 dB gives 0.1, and -inf gives exactly 0.
    overrides.gain = std::pow(10.0, db / 20.0);
  }
  return overrides;
}

// Tests whether a value is present, not what it is, so a gain of 0 is still written.
void ApplyOverrides(const SettingsOverrides& overrides, PluginSettings& record) {
  if (overrides.center) record.cutOffFreq = *overrides.center;
  if (overrides.bandwidth) record.bandWidth = *overrides.bandwidth;
  if (overrides.gain) record.dryOut = *overrides.gain;
}

// Reports every problem rather than stopping at the first: gain, then centre, then bandwidth. The
// list is empty when all three are in range.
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
  // The largest stored gain, 131072 x 32767, loads with half a step added, so steps may exceed
  // kMaxGain x 32767 by 0.5; the 1.0 leaves room for that. The condition is written as a negation
  // so that NaN, which fails each comparison, counts as out of range.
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
