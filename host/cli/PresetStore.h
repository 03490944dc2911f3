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

namespace cli {

// Whether a file or section that is not there yet counts as the defaults (before saving) or as
// an error (before using the values).
enum class PresetAbsence { Error, Allowed };

// Throws CCommandError when the place cannot be read.
CSettingsRecord LoadPresetRecord(const CPluginLibrary& plugin, const PresetPlace& place,
                                 PresetAbsence absence = PresetAbsence::Error);

// Throws CCommandError when the library cannot store the values there.
void SavePresetRecord(const CPluginLibrary& plugin, const PresetPlace& place,
                      const PluginSettings& settings);

// The four values as the library stores them, in its order: name and text.
std::vector<std::pair<std::string, std::string>> StoredValues(const CPluginLibrary& plugin,
                                                              const PluginSettings& settings);

}  // namespace cli
