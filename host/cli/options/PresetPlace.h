// Where a preset lives, as the options name it: a section of an INI file (--preset FILE.ini
// --section NAME), an element of an XML file (--preset FILE.xml [--element PATH]) or a
// registry key (--registry-key ROOT\KEY). None of them: the library's defaults.
#pragma once

#include <string>
#include <vector>

#include "bandreject/bandreject.h"
#include "host/cli/options/CommandLine.h"
#include "host/cli/options/Option.h"

namespace cli {

struct PresetPlace {
  enum class Kind { Defaults, IniFile, XmlFile, Registry };
  Kind kind = Kind::Defaults;
  std::string file;     // IniFile, XmlFile
  std::string section;  // IniFile
  // XmlFile: names of the elements from the root's children down, separated by '/'; empty for
  // the root itself.
  std::string element;
  HKEY root = nullptr;  // Registry
  std::string key;      // Registry: the key below root

  // The place as a user names it, for messages.
  std::string Describe() const;
};

// --preset, --section, --element and --registry-key, as the commands' tables hold them.
OptionGroup PresetPlaceGroup();

// Reads the place options. Throws CUsageError on a combination that names no one place.
PresetPlace ReadPresetPlace(const CCommandLine& line);

// Reads the place options where several places may be named, in order: each --preset FILE or
// --registry-key KEY starts a place, a --section or --element belongs to the --preset before it,
// and a further --section or --element names another place in the same file. No options: one
// place, the defaults. Throws CUsageError as ReadPresetPlace does.
std::vector<PresetPlace> ReadPresetPlaces(const CCommandLine& line);

}  // namespace cli
