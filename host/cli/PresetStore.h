// Presets through the library's own exports: a record made from the values stored at a place
// (Initialize, LoadPreset, InitializeXml) and a record's values stored there (SavePreset,
// SavePresetXml). The host only finds the place: it checks that files and sections exist, and
// reads and writes the text of XML files around the library's element.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/cli/PluginLibrary.h"
#include "host/cli/PresetPlace.h"
#include "host/cli/SettingsOptions.h"

namespace cli {

// Whether a file or section that is not there yet counts as the defaults (before saving) or as
// an error (before using the values).
enum class PresetAbsence { Error, Allowed };

// The record as the library loads it, unchecked. Throws CCommandError when the place cannot be
// read.
CSettingsRecord LoadPresetRecord(const CPluginLibrary& plugin, const PresetPlace& place,
                                 PresetAbsence absence = PresetAbsence::Error);

// The settings a command works with: the values at place (or the defaults) with the options
// given over them. Throws CCommandError, naming the place, when the place cannot be read or a
// value is outside the range its option accepts (an option given replaces the stored value).
CSettingsRecord LoadSettings(const CPluginLibrary& plugin, const PresetPlace& place,
                             const SettingsOverrides& overrides,
                             PresetAbsence absence = PresetAbsence::Error);

// One line telling what is wrong with the values at place.
std::string DescribeProblems(const PresetPlace& place,
                             const std::vector<CValueOutOfRange>& problems);

// Throws CCommandError when the library cannot store the values there.
void SavePresetRecord(const CPluginLibrary& plugin, const PresetPlace& place,
                      const PluginSettings& settings);

// The four values as the library stores them, in its order: name and text.
std::vector<std::pair<std::string, std::string>> StoredValues(const CPluginLibrary& plugin,
                                                              const PluginSettings& settings);

}  // namespace cli
