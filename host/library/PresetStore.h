// Presets through the library's own exports: a record made from the values stored at a place
// (Initialize, LoadPreset, InitializeXml) and a record's values stored there (SavePreset,
// SavePresetXml). The host only finds the place: it checks that files and sections exist, and
// reads and writes the text of XML files around the library's element.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/cli/options/FilterOptions.h"
#include "host/cli/options/PresetPlace.h"
#include "host/library/PluginLibrary.h"

namespace cli {

// The record as the library loads it from place, unchecked. Throws CCommandError when the place
// cannot be read: a file, section, element or registry key that is not there is an error.
CSettingsRecord LoadPresetRecord(const CPluginLibrary& plugin, const PresetPlace& place);

// The settings a command works with: the values at place (or the defaults) with the options
// given over them. Throws CCommandError, naming the place, when the place cannot be read or a
// value is outside the range its option accepts (an option given replaces the stored value).
CSettingsRecord LoadSettings(const CPluginLibrary& plugin, const PresetPlace& place,
                             const SettingsOverrides& overrides);

// One line telling what is wrong with the values at place.
std::string DescribeProblems(const PresetPlace& place,
                             const std::vector<CValueOutOfRange>& problems);

// Stores at place the values already there (or the defaults, when the file, section, element
// or key is not there yet) with the options given over them, checked as LoadSettings checks
// them. Throws CCommandError when the values cannot be stored.
void SavePresetValues(const CPluginLibrary& plugin, const PresetPlace& place,
                      const SettingsOverrides& overrides);

// The four values as the library stores them, in its order: name and text.
std::vector<std::pair<std::string, std::string>> StoredValues(const CPluginLibrary& plugin,
                                                              const PluginSettings& settings);

}  // namespace cli
