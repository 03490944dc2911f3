#include "host/cli/options/NotchOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "effects/BandRejectEffect.h"
#include "host/CommandError.h"
#include "host/cli/options/FilterOptions.h"

namespace cli {

namespace {

constexpr double kMinQ = 0.01;
constexpr double kMaxQ = 10000.0;

int32_t ReadWidth(const std::string& option, const std::string& text) {
  return static_cast<int32_t>(ParseWholeNumber(option, text, kMinBandwidth, kMaxBandwidth));
}

Option HumWidthOption() {
  return {{"hum-width", 0, "HZ"},
          "width of each hum notch (default: " + std::to_string(kDefaultHumWidth) +
              " Hz, room for the mains\nfrequency's usual wander)",
          Range{static_cast<double>(kMinBandwidth), static_cast<double>(kMaxBandwidth)}};
}

Option QOption() {
  return {{"q", 0, "Q"},
          "give widths as a quality factor: W = F / Q, rounded to whole\n"
          "hertz (at least 1), for --center and every --notch without W",
          Range{kMinQ, kMaxQ}};
}

}  // namespace

OptionGroup NotchOptionGroup() {
  char harmonics[160];
  std::snprintf(harmonics, sizeof harmonics,
                "the hum's notches: N x the mains frequency at most (default:\n"
                "every harmonic below the sample rate / %g, at most %d)",
                CEffectBWBandReject::kBypassDivisor, kDefaultHumHarmonics);
  return {
      "Notch bank (each notch one instance of the plug-in, run one after another; the gain\n"
      "is applied once, after the last):\n",
      {{{"notch", 0, "F[:W]"},
        "add a notch at F Hz, W Hz wide (default: --q's width, else\n"
        "the settings' bandwidth); may be given several times"},
       {{"hum", 0, "50|60"}, "add notches at the mains frequency and its harmonics"},
       {{"harmonics", 0, "N"}, harmonics},
       HumWidthOption(),
       QOption()},
      "  With --notch or --hum, the settings' own notch (--center, --bandwidth) runs first\n"
      "  only when --center or a preset is given. Frequencies and widths are whole hertz.\n"
      "  A preset holds one notch; several preset places in order make a bank of them\n"
      "  (--preset bank.ini --section A --section B): the first gives the gain.\n"};
}

int32_t WidthOfQ(int32_t center, double q) {
  return static_cast<int32_t>(std::max(1.0, std::round(static_cast<double>(center) / q)));
}

CNotchPlan::CNotchPlan(const CCommandLine& line) {
  if (const auto q = line.Value("q")) {
    if (line.Has("bandwidth")) throw CUsageError("--q and --bandwidth cannot be used together");
    q_ = RealOf(QOption(), *q);
  }
  for (const std::string& text : line.Values("notch")) {
    const std::size_t colon = text.find(':');
    Requested notch{};
    notch.center = static_cast<int32_t>(
        ParseWholeNumber("--notch", text.substr(0, colon), kMinCenter, kMaxCenter));
    if (colon != std::string::npos)
      notch.width = ReadWidth("--notch width", text.substr(colon + 1));
    if (!notch.width) notch.width = WidthForQ(notch.center);
    notches_.push_back(notch);
  }
  if (const auto hum = line.Value("hum")) {
    if (*hum != "50" && *hum != "60") throw CUsageError("--hum: '" + *hum + "' is not 50 or 60");
    humHz_ = *hum == "50" ? 50 : 60;
    if (const auto n = line.Value("harmonics")) {
      harmonics_ = static_cast<int>(ParseWholeNumber("--harmonics", *n, 1, kMaxCenter / humHz_));
    }
    if (const auto width = line.Value("hum-width")) {
      humWidth_ = static_cast<int32_t>(WholeNumberOf(HumWidthOption(), *width));
    }
  } else if (line.Has("harmonics") || line.Has("hum-width")) {
    throw CUsageError(std::string(line.Has("harmonics") ? "--harmonics" : "--hum-width") +
                      " goes with --hum");
  }
}

std::optional<int32_t> CNotchPlan::WidthForQ(int32_t center) const {
  if (!q_) return std::nullopt;
  const int32_t width = WidthOfQ(center, *q_);
  if (width > kMaxBandwidth) {
    throw CUsageError("--q: a width of " + std::to_string(width) + " Hz at " +
                      std::to_string(center) + " Hz is out of range (1 to " +
                      std::to_string(kMaxBandwidth) + ")");
  }
  return width;
}

void CNotchPlan::WidenByQ(SettingsOverrides& overrides) const {
  if (overrides.center && !overrides.bandwidth) overrides.bandwidth = WidthForQ(*overrides.center);
}

bool CNotchPlan::KeepsSettingsNotch(const SettingsOverrides& overrides,
                                    const PresetPlace& place) const {
  return !AddsNotches() || overrides.center || place.kind != PresetPlace::Kind::Defaults;
}

std::vector<Notch> CNotchPlan::Notches(int sampleRate, int32_t defaultWidth) const {
  std::vector<Notch> notches;
  for (const Requested& notch : notches_) {
    notches.push_back({notch.center, notch.width.value_or(defaultWidth)});
  }
  if (humHz_ != 0) {
    int count = harmonics_.value_or(0);
    if (!harmonics_) {
      // Every harmonic the filter reaches: it passes the centres it bypasses through (by this
      // program's own copy of the filter's rule; the loaded library does not tell it).
      while (count < kDefaultHumHarmonics &&
             !CEffectBWBandReject::BypassesAt((count + 1) * humHz_, sampleRate)) {
        ++count;
      }
      count = std::max(count, 1);
    }
    for (int k = 1; k <= count; ++k) notches.push_back({k * humHz_, humWidth_});
  }
  return notches;
}

std::string NotchOption(const Notch& notch) {
  return "--notch " + std::to_string(notch.center) + ":" + std::to_string(notch.width);
}

std::string HumOptions(int mainsHz, int harmonics, int32_t width) {
  return "--hum " + std::to_string(mainsHz) + " --harmonics " + std::to_string(harmonics) +
         " --hum-width " + std::to_string(width);
}

}  // namespace cli
