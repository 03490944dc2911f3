/*
 * Reads the options for single notches, mains hum and quality factor into a plan, and later turns
 * that plan into a list of notches. The constructor settles all that the command line alone can
 * decide, including which options exclude or need each other. What depends on a sample rate or on
 * the settings' bandwidth waits until Notches or CancelledHarmonics is called with it. Widths from
 * a quality factor take two routes: fractional for the bank's notches, whole hertz for the
 * settings' own. The last functions go the other way and write notches and hum as option text.
 */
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

// A Q within these limits can still give too great a width, as that depends on the centre too;
// WidthForQ and WidenByQ check it.
constexpr double kMinQ = 0.01;
constexpr double kMaxQ = 10000.0;
// A hum's fundamental: the mains frequency, 50 or 60 Hz, off by at most this much.
constexpr double kMainsTolerance = 0.5;

double ReadWidth(const std::string& option, const std::string& text) {
  return ParseReal(option, text, static_cast<double>(kMinBandwidth),
                   static_cast<double>(kMaxBandwidth));
}

// The channels after an "@", numbered from 1: "2", "1,3".
CChannelSet ReadChannels(const std::string& option, const std::string& text) {
  // One bit for each channel, channel 1 in bit 0: "1,3" gives 5. A channel named twice sets the
  // same bit again.
  uint32_t mask = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    // Without a further comma the length is huge and substr takes the rest. An empty piece, as
    // after the comma in "1,", is refused as not a whole number. The lower limit of 1 keeps the
    // shift below from going negative.
    const long long channel = ParseWholeNumber(option + " channel", text.substr(from, comma - from),
                                               1, CEffectBWBandReject::kMaxChannels);
    mask |= 1u << (channel - 1);
    if (comma == std::string::npos) return CChannelSet::Of(mask);
    from = comma + 1;
  }
}

// Splits "VALUE@C" into the value and its channels (every channel without an "@").
std::string TakeChannels(const std::string& option, const std::string& text,
                         CChannelSet& channels) {
  // Without an "@" channels is left as the caller had it. The channels must come last: "1000:4@2"
  // splits into "1000:4" and channel 2, while "1000@2:4" fails because "2:4" is no channel number.
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return text;
  channels = ReadChannels(option, text.substr(at + 1));
  return text.substr(0, at);
}

// "W" or "W+Sk": a width, or one that grows by S Hz with each harmonic.
HumWidth ReadHumWidth(const std::string& text) {
  // Searches from the end, so the plus in an exponent such as "1e+1+0.5k" stays with the width. A
  // plus at the very start is a sign, and the text is then read as a plain width.
  const std::size_t plus = text.rfind('+');
  if (text.empty() || text.back() != 'k' || plus == std::string::npos || plus == 0) {
    return HumWidth{ReadWidth("--hum-width", text)};
  }
  // Both parts may be 0 here, unlike a plain width, since only their sum has to reach the minimum.
  // For "1+0.5k" the plus is at 1 and the size is 6, so 3 characters, "0.5", are read as the
  // growth.
  const double most = static_cast<double>(kMaxBandwidth);
  const HumWidth width{ParseReal("--hum-width", text.substr(0, plus), 0.0, most),
                       ParseReal("--hum-width per harmonic",
                                 text.substr(plus + 1, text.size() - plus - 2), 0.0, most)};
  // The growth cannot be negative, so the first harmonic's notch is the narrowest and checking it
  // covers the others. "0+0.5k" is refused, for a width of 0.5 Hz.
  if (width.At(1) < static_cast<double>(kMinBandwidth)) {
    throw CUsageError("--hum-width: " + text + " makes the first harmonic's notch " +
                      HertzText(width.At(1)) + " Hz wide, less than " +
                      std::to_string(kMinBandwidth));
  }
  return width;
}

// Has no Range, because the value may be more than a number; ReadHumWidth does the checking.
Option HumWidthOption() {
  char text[300];
  std::snprintf(text, sizeof text,
                "width of each hum notch, W Hz (default: %g, room for the\n"
                "mains frequency's usual wander); W+Sk: W + k x S Hz for the\n"
                "k-th harmonic, whose wander is k times the fundamental's\n"
                "(--hum-width 1+0.5k: 1.5 Hz at 50 Hz, 3 Hz at 250 Hz)",
                kDefaultHumWidth);
  return {{"hum-width", 0, "W[+Sk]"}, text};
}

Option QOption() {
  return {{"q", 0, "Q"},
          "give widths as a quality factor: W = F / Q (at least 1), for\n"
          "every --notch without W, and for --center (rounded to whole\n"
          "hertz)",
          Range{kMinQ, kMaxQ}};
}

}  // namespace

// snprintf cuts off what does not fit, so longer wording needs larger buffers.
OptionGroup NotchOptionGroup() {
  char harmonics[200];
  std::snprintf(harmonics, sizeof harmonics,
                "the hum's notches: N x F at most (default: every harmonic\n"
                "below the sample rate / %g, at most %d; with --cancel, %d)",
                CEffectBWBandReject::kBypassDivisor, kDefaultHumHarmonics, kMostCancelledHarmonics);
  char hum[200];
  std::snprintf(hum, sizeof hum,
                "add notches at the mains frequency F (50 or 60, or as\n"
                "measured, within %g Hz of them, as 50.4) and its harmonics,\n"
                "k x F, for the channels C",
                kMainsTolerance);
  return {"Notch bank (notches run one after another; the gain is applied once, after the last):\n",
          {{{"notch", 0, "F[:W][@C]"},
            "add a notch at F Hz, W Hz wide (default: --q's width, else\n"
            "the settings' bandwidth), for the channels C (numbered from\n"
            "1, as 2 or 1,3; default: every channel); may be given\n"
            "several times"},
           {{"hum", 0, "F[@C]"}, hum},
           {{"harmonics", 0, "N"}, harmonics},
           HumWidthOption(),
           QOption()},
          "  With --notch or --hum, the settings' own notch (--center, --bandwidth) runs first\n"
          "  only when --center or a preset is given. The bank's centres and widths take\n"
          "  fractions of a hertz (--notch 15734.26:2): a notch in whole hertz runs through the\n"
          "  plug-in library (one instance each, as --plugin names it), a notch with a fraction\n"
          "  through this program's own copy of the same filter, which the library is built from\n"
          "  (its settings record holds whole hertz); --center and --bandwidth are whole hertz.\n"
          "  A preset holds one notch; several preset places in order make a bank of them\n"
          "  (--preset bank.ini --section A --section B): the first gives the gain.\n"};
}

// Kept apart from NotchOptionGroup so that a command can offer notches without cancelling. The
// response command does so: --cancel is not in its table, and its plan holds notches only.
OptionGroup CancelOptionGroup() {
  return {"Hum cancelling:\n",
          {{{"cancel", 0, nullptr},
            "subtract the hum (--hum's, or the one --auto finds) instead\n"
            "of notching it: its harmonics' amplitude and phase are\n"
            "followed through the file, per channel, and what they add\n"
            "up to is taken away"}},
          "  --cancel tracks the mains frequency from all the harmonics together (a bass note\n"
          "  beside one does not pull it), measures each harmonic per channel over windows of a\n"
          "  second, and subtracts only where the hum stands out: where it stops, nothing is\n"
          "  changed, and a file without hum comes out as it went in. Nothing of the sound at or\n"
          "  between the harmonics is notched away. It holds the file in memory (4 bytes a\n"
          "  sample) and takes a few times a notch bank's time. Notches remain the better choice\n"
          "  for a hum that swells or wanders faster than a second can follow, for one under a\n"
          "  loud note a hertz or two from a harmonic, and for a stream that must not wait.\n"
          "  Without --notch, --center or a preset, --cancel applies no gain.\n"};
}

// For the settings record, which holds whole hertz: 1000 Hz at a Q of 30 gives 33, and 50 Hz at a
// Q of 200 gives 1 rather than 0.
int32_t WidthOfQ(int32_t center, double q) {
  return static_cast<int32_t>(std::max(1.0, std::round(static_cast<double>(center) / q)));
}

// Reads --q before the notches, because WidthForQ needs q_ while they are being read. Any conflict
// or bad value throws, so a plan that exists has passed all the checks here.
CNotchPlan::CNotchPlan(const CCommandLine& line)
    : findsInterference_(line.Has("auto")), cancel_(line.Has("cancel")) {
  if (const auto q = line.Value("q")) {
    if (line.Has("bandwidth")) throw CUsageError("--q and --bandwidth cannot be used together");
    q_ = RealOf(QOption(), *q);
  }
  for (const std::string& given : line.Values("notch")) {
    Requested notch{};
    const std::string text = TakeChannels("--notch", given, notch.channels);
    const std::size_t colon = text.find(':');
    notch.center = ParseReal("--notch", text.substr(0, colon), static_cast<double>(kMinCenter),
                             static_cast<double>(kMaxCenter));
    if (colon != std::string::npos)
      notch.width = ReadWidth("--notch width", text.substr(colon + 1));
    // The order of precedence: a width written with the notch, then the one from --q. If neither
    // is there the width stays empty, and Notches fills in the settings' bandwidth.
    if (!notch.width) notch.width = WidthForQ(notch.center);
    notches_.push_back(notch);
  }
  if (const auto hum = line.Value("hum")) {
    const std::string text = TakeChannels("--hum", *hum, humChannels_);
    humHz_ = ParseReal("--hum", text, 50.0 - kMainsTolerance, 60.0 + kMainsTolerance);
    // The range above still lets through the gap between the two mains frequencies, such as 55 Hz;
    // this closes it. 50.4 passes, being 0.4 from 50.
    if (std::fabs(humHz_ - 50.0) > kMainsTolerance && std::fabs(humHz_ - 60.0) > kMainsTolerance) {
      throw CUsageError("--hum: '" + text + "' is not within " + HertzText(kMainsTolerance) +
                        " Hz of 50 or 60");
    }
    if (const auto n = line.Value("harmonics")) {
      // The upper limit is the number of whole multiples of the hum that fit under kMaxCenter, so
      // the highest harmonic asked for is still an accepted centre.
      harmonics_ = static_cast<int>(
          ParseWholeNumber("--harmonics", *n, 1, static_cast<long long>(kMaxCenter / humHz_)));
    }
    if (const auto width = line.Value("hum-width")) humWidth_ = ReadHumWidth(*width);
    if (line.Has("cancel") && line.Has("hum-width")) {
      throw CUsageError("--hum-width is for the hum's notches; --cancel takes none");
    }
  } else if (line.Has("cancel") && !findsInterference_) {
    // With --auto, cancelling needs no --hum, as the hum may be found in the sound itself.
    // --harmonics and --hum-width are still refused without --hum, by the next branch.
    throw CUsageError("--cancel goes with --hum or --auto");
  } else if (line.Has("harmonics") || line.Has("hum-width")) {
    throw CUsageError(std::string(line.Has("harmonics") ? "--harmonics" : "--hum-width") +
                      " goes with --hum");
  }
}

std::optional<double> CNotchPlan::WidthForQ(double center) const {
  if (!q_) return std::nullopt;
  // Keeps the fraction, unlike WidthOfQ, but has the same floor: 50 Hz at a Q of 200 would be 0.25
  // Hz and becomes 1.
  const double width = std::max(1.0, center / *q_);
  if (width > static_cast<double>(kMaxBandwidth)) {
    throw CUsageError("--q: a width of " + HertzText(width) + " Hz at " + HertzText(center) +
                      " Hz is out of range (1 to " + std::to_string(kMaxBandwidth) + ")");
  }
  return width;
}

// Acts only when --center is given, since the width is worked out from that centre; a preset's own
// centre keeps its own bandwidth. A bandwidth already present is left alone.
void CNotchPlan::WidenByQ(SettingsOverrides& overrides) const {
  if (!q_ || !overrides.center || overrides.bandwidth) return;
  const int32_t width = WidthOfQ(*overrides.center, *q_);
  if (width > kMaxBandwidth) {
    throw CUsageError("--q: a width of " + std::to_string(width) + " Hz at " +
                      std::to_string(*overrides.center) + " Hz is out of range (1 to " +
                      std::to_string(kMaxBandwidth) + ")");
  }
  overrides.bandwidth = width;
}

// "--hum 50" by itself gives false, so the default notch does not slip into the bank. Adding
// --center or a preset gives true, and so does a plan that adds no notches, where the settings'
// notch is all there is.
bool CNotchPlan::KeepsSettingsNotch(const SettingsOverrides& overrides,
                                    const PresetPlace& place) const {
  return !AddsNotches() || overrides.center || place.kind != PresetPlace::Kind::Defaults;
}

// Returns the --notch entries in the order given, then the harmonics from the fundamental up. The
// list is empty when neither applies.
std::vector<Notch> CNotchPlan::Notches(int sampleRate, int32_t defaultWidth) const {
  std::vector<Notch> notches;
  for (const Requested& notch : notches_) {
    notches.push_back(
        {notch.center, notch.width.value_or(static_cast<double>(defaultWidth)), notch.channels});
  }
  // A humHz_ of 0 means no --hum. With --cancel the hum is subtracted elsewhere, so it gets no
  // notches here.
  if (humHz_ != 0.0 && !cancel_) {
    int count = harmonics_.value_or(0);
    if (!harmonics_) {
      // Every harmonic the filter reaches: it passes the centres it bypasses through (by this
      // program's own copy of the filter's rule; the loaded library does not tell it).
      while (count < kDefaultHumHarmonics &&
             !CEffectBWBandReject::BypassesAt((count + 1) * humHz_, sampleRate)) {
        ++count;
      }
      // Keeps the fundamental's notch even at a sample rate so low that the filter bypasses it, so
      // that --hum yields at least one.
      count = std::max(count, 1);
    }
    for (int k = 1; k <= count; ++k) {
      // A width that grows with k can pass the limit at high harmonics; it is held at
      // kMaxBandwidth instead of failing.
      notches.push_back({k * humHz_, std::min(humWidth_.At(k), static_cast<double>(kMaxBandwidth)),
                         humChannels_});
    }
  }
  return notches;
}

// An explicit --harmonics is used as it stands. Otherwise harmonics are counted while the next one
// lies below the sample rate over kBypassDivisor, up to a limit separate from the one for notches,
// and at least 1 is returned.
int CNotchPlan::CancelledHarmonics(int sampleRate) const {
  if (harmonics_) return *harmonics_;
  int count = 0;
  while (count < kMostCancelledHarmonics &&
         (count + 1) * humHz_ < sampleRate / CEffectBWBandReject::kBypassDivisor) {
    ++count;
  }
  return std::max(count, 1);
}

// Rounds to thousandths and drops what says nothing: 50.400 becomes "50.4" and 100.000 becomes
// "100". The point stops the removal of zeros, so those of the whole part remain.
std::string HertzText(double hz) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", hz);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

// Builds the text in the form the constructor reads, F:W and then the channels, with both numbers
// rounded to thousandths.
std::string NotchOption(const Notch& notch) {
  return "--notch " + HertzText(notch.center) + ":" + HertzText(notch.width) +
         notch.channels.Suffix();
}

// The channels follow the fundamental, where TakeChannels looks for them. The growth is written
// only when above 0, giving "1+0.5k" as ReadHumWidth takes it, or a plain "2" for a constant
// width.
std::string HumOptions(double fundamental, int harmonics, const HumWidth& width,
                       const CChannelSet& channels) {
  std::string widthText = HertzText(width.base);
  if (width.perHarmonic > 0.0) widthText += "+" + HertzText(width.perHarmonic) + "k";
  return "--hum " + HertzText(fundamental) + channels.Suffix() + " --harmonics " +
         std::to_string(harmonics) + " --hum-width " + widthText;
}

}  // namespace cli
