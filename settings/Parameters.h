// The three settings a user chooses, each described once. The settings window, the preset
// exports, the LV2 and LADSPA ports (and the LV2 bundle's data, generated from them) and the
// command line take their names, ranges and defaults from this table; where one of them
// departs from it on purpose, the departure stands beside its own use, with the reason.
#pragma once

#include "bandreject/records.h"

namespace parameters {

enum Index : unsigned { kCenterFreq = 0, kBandWidth = 1, kDryOut = 2, kCount = 3 };

struct Parameter {
  const char* name;              // as the settings window and the plug-in ports show it
  const PluginChar* storedName;  // the value name in a stored preset
  const char* unit;              // "Hz", or "" for a linear factor
  double minimum;                // the settings window's range
  double maximum;
  double defaultValue;  // a new record's value
};

inline constexpr Parameter kParameters[kCount] = {
    {"Center Freq", BANDREJECT_TEXT("CutOffFreq"), "Hz", 30.0, 20000.0, 1000.0},
    {"Band Width", BANDREJECT_TEXT("BandWidth"), "Hz", 1.0, 5000.0, 400.0},
    // The default is what the stored default, 32767 steps of 1 / 32767, loads as.
    {"Dry Out", BANDREJECT_TEXT("DryOut"), "", 0.0, 1.0, 32767.5 / 32767.0},
};

// The faces that depart from the table on purpose, each with its reason beside its use:
// - the LV2 and LADSPA ports' gain starts at 1, the top of the 0 to 1 a host offers, since the
//   record's default lies just above it (formats/common/Ports.h);
// - LADSPA names a default only by a few fixed hints: about 775 Hz and 440 Hz stand for 1000
//   and 400 (formats/ladspa/LadspaPlugin.cpp);
// - the record holds the two frequencies in whole hertz (as its int32 fields say); the LV2 and
//   LADSPA ports and the command line's banks of notches, which run the filter without a record,
//   take fractions of a hertz, so that a notch sits on a hum or a whistle where it is;
// - the command line takes gains up to 131072, what a stored preset can hold, to make a file
//   louder (host/cli/options/FilterOptions.h).

inline constexpr const Parameter& kCenter = kParameters[kCenterFreq];
inline constexpr const Parameter& kWidth = kParameters[kBandWidth];
inline constexpr const Parameter& kGain = kParameters[kDryOut];

}  // namespace parameters
