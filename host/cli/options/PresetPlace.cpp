/*
 * Turns the preset options into the places they name, and a place back into text for messages.
 * ReadPresetPlaces walks the given options in order and gathers them into groups, one per place;
 * PlaceOf then checks each group and settles its kind. ReadPresetPlace takes the same path but
 * accepts a single place only.
 */
#include "host/cli/options/PresetPlace.h"

#include <cctype>
#include <optional>

#include "host/CommandError.h"

namespace cli {

namespace {

struct RootKeyName {
  const char* longName;
  const char* shortName;
  HKEY key;
};

// PlaceOf compares these names with upper-cased input, so a new entry must be in capitals to be
// found.
const RootKeyName kRootKeys[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", HKEY_USERS},
};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The dot must come after the last slash: "a.XML" counts, but "dir.xml/preset" does not, as its
// dot belongs to a folder.
bool IsXmlFile(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
         Upper(path.substr(dot + 1)) == "XML";
}

}  // namespace

std::string PresetPlace::Describe() const {
  switch (kind) {
    case Kind::IniFile:
      return file + " [" + section + "]";
    case Kind::XmlFile:
      return element.empty() ? file : file + " element " + element;
    case Kind::Registry:
      for (const auto& name : kRootKeys) {
        if (name.key == root) return std::string(name.longName) + "\\" + key;
      }
      return key;
    case Kind::Defaults:
      break;
  }
  return "the plug-in's defaults";
}

// The empty braces stand for no range, so that the fourth argument, the form shown in --help, can
// be given.
OptionGroup PresetPlaceGroup() {
  return {"Preset (where the four stored values live):\n",
          {{{"preset", 0, "FILE"}, ""},
           {{"section", 0, "NAME"},
            "section NAME of an INI file",
            {},
            "--preset FILE.ini --section NAME"},
           {{"element", 0, "PATH"},
            "the element PATH of an XML file: child names from the root\n"
            "down, separated by '/' (default: the root element)",
            {},
            "--preset FILE.xml [--element PATH]"},
           {{"registry-key", 0, "KEY"},
            "a registry key below a root named as on Windows, such as\n"
            "'HKEY_CURRENT_USER\\Software\\Notch' (or HKCU\\...)"}}};
}

namespace {

// The options of one place.
struct PlaceOptions {
  // An unset member means the option was not given, which differs from one given an empty value.
  std::optional<std::string> file, section, element, key;
};

PresetPlace PlaceOf(const PlaceOptions& options) {
  PresetPlace place;
  const auto& file = options.file;
  const auto& section = options.section;
  const auto& element = options.element;
  const auto& key = options.key;
  if (file && key) throw CUsageError("--preset and --registry-key cannot be used together");
  if (key) {
    if (section || element) {
      throw CUsageError("--section and --element go with --preset, not --registry-key");
    }
    const std::size_t backslash = key->find('\\');
    // Without a backslash the whole text is the root name and below stays empty, so a bare "HKCU"
    // is refused further down. "hkcu\Software\Notch" splits into "HKCU" and "Software\Notch".
    const std::string rootName = Upper(key->substr(0, backslash));
    const std::string below = backslash == std::string::npos ? "" : key->substr(backslash + 1);
    for (const auto& root : kRootKeys) {
      if (rootName == root.longName || rootName == root.shortName) place.root = root.key;
    }
    if (place.root == nullptr) {
      throw CUsageError("--registry-key: '" + rootName +
                        "' is not a root key (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "
                        "HKEY_CLASSES_ROOT or HKEY_USERS)");
    }
    if (below.empty()) {
      throw CUsageError("--registry-key: name a key below the root, as " + rootName +
                        "\\Software\\Name");
    }
    place.kind = PresetPlace::Kind::Registry;
    place.key = below;
    return place;
  }
  if (!file) {
    if (section || element) throw CUsageError("--section and --element need --preset FILE");
    return place;
  }
  place.file = *file;
  if (IsXmlFile(*file)) {
    if (section) throw CUsageError("--section is for INI files; an XML file takes --element");
    place.kind = PresetPlace::Kind::XmlFile;
    // Outer slashes are dropped, so "/a/b/" becomes "a/b", and "/" alone ends up empty, which
    // means the root element.
    place.element = element.value_or("");
    while (!place.element.empty() && place.element.front() == '/') place.element.erase(0, 1);
    while (!place.element.empty() && place.element.back() == '/') place.element.pop_back();
  } else {
    if (element) throw CUsageError("--element is for XML files; an INI file takes --section");
    if (!section || section->empty()) {
      throw CUsageError("--preset " + *file + " needs --section NAME (or an .xml file)");
    }
    place.kind = PresetPlace::Kind::IniFile;
    place.section = *section;
  }
  return place;
}

}  // namespace

PresetPlace ReadPresetPlace(const CCommandLine& line) {
  const std::vector<PresetPlace> places = ReadPresetPlaces(line);
  if (places.size() > 1) throw CUsageError("one preset place at a time here");
  // ReadPresetPlaces returns at least one place, so the first element exists.
  return places[0];
}

std::vector<PresetPlace> ReadPresetPlaces(const CCommandLine& line) {
  // Checked over the whole line, so a file and a registry key cannot be mixed even as separate
  // places.
  if (line.Has("preset") && line.Has("registry-key")) {
    throw CUsageError("--preset and --registry-key cannot be used together");
  }
  std::vector<PlaceOptions> groups;
  // A --section or --element given before its --preset waits for it.
  const auto opened = [&] { return !groups.empty() && !groups.back().file && !groups.back().key; };
  for (const auto& [name, value] : line.Given()) {
    if (name == "preset") {
      // A group still waiting for its file is filled rather than followed by a new one, so
      // "--section A --preset f.ini" makes one place.
      if (!opened()) groups.emplace_back();
      groups.back().file = value;
    } else if (name == "registry-key") {
      if (!opened()) groups.emplace_back();
      groups.back().key = value;
    } else if (name == "section" || name == "element") {
      const auto slot = name == "section" ? &PlaceOptions::section : &PlaceOptions::element;
      if (groups.empty()) groups.emplace_back();
      // A slot already filled starts a new group that inherits only the file: "--preset f.ini
      // --section A --section B" gives A and B, both in f.ini. With two sections before the
      // --preset, the first group never gets a file and PlaceOf throws.
      if (groups.back().*slot) {
        // Another place in the same file.
        groups.push_back({groups.back().file, std::nullopt, std::nullopt, std::nullopt});
      }
      groups.back().*slot = value;
    }
  }
  // An empty group becomes a place of kind Defaults.
  if (groups.empty()) groups.emplace_back();
  std::vector<PresetPlace> places;
  for (const PlaceOptions& group : groups) places.push_back(PlaceOf(group));
  return places;
}

}  // namespace cli
