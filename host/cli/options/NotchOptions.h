// The notches of one run as the options give them: the settings' own notch (--center,
// --bandwidth or a preset's), any --notch F[:W], and a mains hum with its harmonics (--hum,
// --harmonics, --hum-width). Widths are whole hertz, as the settings record holds them; --q
// gives them as a quality factor instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/Notch.h"
#include "host/cli/options/CommandLine.h"
#include "host/cli/options/FilterOptions.h"
#include "host/cli/options/Option.h"
#include "host/cli/options/PresetPlace.h"

namespace cli {

// The width given to each harmonic of a hum when --hum-width is not: wide enough for the
// mains frequency's usual wander, narrow enough to keep the sound between the harmonics.
constexpr int32_t kDefaultHumWidth = 4;

// --notch, --hum, --harmonics, --hum-width and --q, as the commands' tables hold them.
OptionGroup NotchOptionGroup();

class CNotchPlan {
 public:
  // Reads and checks the notch options (and --q, which also widens --center's notch when
  // --bandwidth is not given). Throws CUsageError.
  explicit CNotchPlan(const CCommandLine& line);

  // True when --notch or --hum adds notches of their own.
  bool AddsNotches() const { return !notches_.empty() || humHz_ != 0; }
  // The width --q gives a notch at center, if --q was given.
  std::optional<int32_t> WidthForQ(int32_t center) const;
  // Gives --center's notch the width --q makes when --bandwidth is not given.
  void WidenByQ(SettingsOverrides& overrides) const;
  // Whether the settings' own notch is one of the bank: always without --notch and --hum,
  // else only where the user named one (--center or a preset).
  bool KeepsSettingsNotch(const SettingsOverrides& overrides, const PresetPlace& place) const;

  // The notches for a file of sampleRate, after the settings' own one (first, when there is
  // one): each --notch in order, then the hum's harmonics, k x F for k = 1..N, N being
  // --harmonics or every harmonic below sampleRate / 2.2, at most kDefaultHumHarmonics.
  // defaultWidth is the settings' bandwidth, the width of a --notch F without one.
  std::vector<Notch> Notches(int sampleRate, int32_t defaultWidth) const;

 private:
  struct Requested {
    int32_t center;
    std::optional<int32_t> width;
  };
  std::vector<Requested> notches_;
  std::optional<double> q_;
  int32_t humHz_ = 0;
  std::optional<int> harmonics_;
  int32_t humWidth_ = kDefaultHumWidth;
};

// The width Q gives a notch at center: center / Q rounded to whole hertz, at least 1.
int32_t WidthOfQ(int32_t center, double q);

// The options that ask for notch: "--notch F:W".
std::string NotchOption(const Notch& notch);
// The options that ask for a hum's first harmonics notches, each width wide:
// "--hum F --harmonics N --hum-width W".
std::string HumOptions(int mainsHz, int harmonics, int32_t width);

}  // namespace cli
