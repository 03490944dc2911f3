// The notches of one run as the options give them: the settings' own notch (--center,
// --bandwidth or a preset's, in the record's whole hertz), any --notch F[:W][@C], and a mains
// hum with its harmonics (--hum F[@C], --harmonics, --hum-width W[+Sk]), notched or, with
// --cancel, subtracted. The bank's centres and
// widths take fractions of a hertz; @C names the channels a notch is for; --q gives widths as a
// quality factor instead.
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
constexpr double kDefaultHumWidth = 4.0;

// --notch, --hum, --harmonics, --hum-width and --q, as the commands' tables hold them.
OptionGroup NotchOptionGroup();
// --cancel, process's alone.
OptionGroup CancelOptionGroup();

class CNotchPlan {
 public:
  // Reads and checks the notch options (and --q, which also widens --center's notch when
  // --bandwidth is not given). Throws CUsageError.
  explicit CNotchPlan(const CCommandLine& line);

  // True when --notch or --hum adds notches of their own (or --cancel takes the hum's place).
  bool AddsNotches() const { return !notches_.empty() || humHz_ != 0.0 || findsInterference_; }
  // True with process --auto: each file's bank also removes the interference found in it.
  bool FindsInterference() const { return findsInterference_; }
  // With --cancel the hum is subtracted rather than notched: Notches holds none of it, and the
  // hum is near HumHz, in HumChannels, with CancelledHarmonics members.
  bool Cancels() const { return cancel_; }
  double HumHz() const { return humHz_; }
  const CChannelSet& HumChannels() const { return humChannels_; }
  // --harmonics, or every harmonic below sampleRate / 2.2, at most kMostCancelledHarmonics.
  int CancelledHarmonics(int sampleRate) const;
  // Whether any notch runs beside the hum's cancelling: a --notch, or the settings' own.
  bool NotchesBesideCancel(const SettingsOverrides& overrides, const PresetPlace& place) const {
    return !notches_.empty() || overrides.center || place.kind != PresetPlace::Kind::Defaults;
  }
  // The width --q gives a --notch at center, if --q was given.
  std::optional<double> WidthForQ(double center) const;
  // Gives --center's notch the width --q makes when --bandwidth is not given.
  void WidenByQ(SettingsOverrides& overrides) const;
  // Whether the settings' own notch is one of the bank: always without --notch and --hum,
  // else only where the user named one (--center or a preset).
  bool KeepsSettingsNotch(const SettingsOverrides& overrides, const PresetPlace& place) const;

  // The notches for a file of sampleRate, after the settings' own one (first, when there is
  // one): each --notch in order, then the hum's harmonics, k x F for k = 1..N, N being
  // --harmonics or every harmonic below sampleRate / 2.2, at most kDefaultHumHarmonics, each
  // as --hum-width gives it for k (at most the widest a notch takes).
  // defaultWidth is the settings' bandwidth, the width of a --notch F without one.
  std::vector<Notch> Notches(int sampleRate, int32_t defaultWidth) const;

 private:
  struct Requested {
    double center;
    std::optional<double> width;
    CChannelSet channels;
  };
  std::vector<Requested> notches_;
  bool findsInterference_ = false;
  std::optional<double> q_;
  double humHz_ = 0.0;
  CChannelSet humChannels_;
  std::optional<int> harmonics_;
  HumWidth humWidth_{kDefaultHumWidth};
  bool cancel_ = false;
};

// The most harmonics of a hum --cancel subtracts when --harmonics does not say: enough for a
// buzz; those never heard cost next to nothing.
constexpr int kMostCancelledHarmonics = 100;

// The width Q gives the settings' own notch at center: center / Q rounded to the record's whole
// hertz, at least 1.
int32_t WidthOfQ(int32_t center, double q);

// A frequency or width as the options write it: to the thousandth of a hertz, without trailing
// zeros ("50", "50.4", "15734.26").
std::string HertzText(double hz);
// The options that ask for notch: "--notch F:W", "--notch F:W@C".
std::string NotchOption(const Notch& notch);
// The options that ask for the notches of a hum at fundamental, its first harmonics, each as
// width gives it, for channels: "--hum F --harmonics N --hum-width W" (W+Sk for a width that
// grows with the harmonic, F@C for some channels).
std::string HumOptions(double fundamental, int harmonics, const HumWidth& width,
                       const CChannelSet& channels = {});

}  // namespace cli
