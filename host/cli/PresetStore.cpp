#include "host/cli/PresetStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/cli/CommandError.h"
#include "host/cli/OutputFile.h"
#include "host/cli/Utf16.h"
#include "host/xml/XmlText.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "platform/linux/RegistryHive.h"
#include "settings/XmlTree.h"

namespace cli {

namespace {

using Text = std::basic_string<PluginChar>;

// The library takes file names as they stand; an absolute one means the same file whatever
// the platform layer takes a bare name to mean.
Text AbsoluteFileName(const std::string& path) {
  return ToUtf16(std::filesystem::absolute(path).lexically_normal().string());
}

void CheckReadable(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw CCommandError(path + ": " + std::strerror(errno));
  struct stat status {};
  const bool directory = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
  close(descriptor);
  if (directory) throw CCommandError(path + ": is a directory");
}

// A missing section would silently give the defaults: a mistyped name is worth an error. The
// library's own INI layer answers, so that the check and the load read the file alike.
void CheckIniSection(const PresetPlace& place, const Text& file, const Text& section) {
  if (!platform::ProfileSectionExists(section.c_str(), file.c_str())) {
    throw CCommandError(place.file + " has no section [" + place.section + "]");
  }
}

// As a missing section, a missing key or a damaged registry file would give the defaults; the
// library's own registry layer tells them apart. A key that is not there yet may be saved to.
void CheckRegistryKey(const PresetPlace& place, const Text& key, PresetAbsence absence) {
  HKEY opened = nullptr;
  const int32_t status = platform::OpenRegistryKey(place.root, key.c_str(), &opened);
  switch (status) {
    case platform::kRegistrySuccess:
      platform::CloseRegistryKey(opened);
      return;
    case platform::kRegistryNotFound:
      if (absence == PresetAbsence::Allowed) return;
      throw CCommandError("the registry has no key " + place.Describe());
    case platform::kRegistryCorrupt:
      throw CCommandError(platform::HiveFilePath() + ": the registry file is damaged, so " +
                          place.Describe() + " cannot be " +
                          (absence == PresetAbsence::Allowed ? "saved to" : "read"));
    case platform::kRegistryAccessDenied:
      throw CCommandError("cannot read the registry file " + platform::HiveFilePath() + " for " +
                          place.Describe());
    default:
      throw CCommandError("cannot open the registry key " + place.Describe() + " (error " +
                          std::to_string(status) + ")");
  }
}

// The name of the root element of an XML preset file this program makes.
const PluginChar kNewRootName[] = BANDREJECT_TEXT("BandReject");

std::unique_ptr<enXml> ReadXmlFile(const std::string& path) {
  CheckReadable(path);
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw CCommandError("cannot read " + path);
  std::string error;
  std::unique_ptr<enXml> root = hostxml::ReadXmlText(text, error);
  if (!root) throw CCommandError(path + ": " + error);
  return root;
}

// The element at place.element below root; missing elements are an error, or are made when
// create is set.
enXml* FindElement(enXml& root, const PresetPlace& place, bool create) {
  enXml* element = &root;
  std::size_t start = 0;
  while (start < place.element.size()) {
    const std::size_t slash = place.element.find('/', start);
    const std::string name = place.element.substr(start, slash - start);
    start = slash == std::string::npos ? place.element.size() : slash + 1;
    if (name.empty()) continue;
    const Text wide = ToUtf16(name);
    enXml* child = element->FindChild(wide.c_str());
    if (child == nullptr && !create) {
      throw CCommandError(place.file + " has no element " + place.element);
    }
    element = child != nullptr ? child : element->CreateChild(wide.c_str());
  }
  return element;
}

// A record from one of the library's loading exports, or an error naming the place.
template <typename Load>
CSettingsRecord Adopt(const CPluginLibrary& plugin, const PresetPlace& place, Load load) {
  PluginSettings* record = nullptr;
  const int result = load(&record);
  if (result != 1 || record == nullptr) {
    throw CCommandError("the plug-in could not make a settings record from " + place.Describe());
  }
  return CSettingsRecord(record, plugin.Free);
}

}  // namespace

CSettingsRecord LoadPresetRecord(const CPluginLibrary& plugin, const PresetPlace& place,
                                 PresetAbsence absence) {
  switch (place.kind) {
    case PresetPlace::Kind::Defaults:
      return Adopt(plugin, place, [&](PluginSettings** out) {
        return plugin.Initialize(nullptr, nullptr, nullptr, out);
      });
    case PresetPlace::Kind::IniFile: {
      const Text file = AbsoluteFileName(place.file);
      const Text section = ToUtf16(place.section);
      if (absence == PresetAbsence::Error) {
        CheckReadable(place.file);
        CheckIniSection(place, file, section);
      }
      return Adopt(plugin, place, [&](PluginSettings** out) {
        return plugin.LoadPreset(file.c_str(), section.c_str(), nullptr, out);
      });
    }
    case PresetPlace::Kind::Registry: {
      const Text key = ToUtf16(place.key);
      CheckRegistryKey(place, key, absence);
      return Adopt(plugin, place, [&](PluginSettings** out) {
        return plugin.LoadPreset(nullptr, key.c_str(), place.root, out);
      });
    }
    case PresetPlace::Kind::XmlFile: {
      if (absence == PresetAbsence::Allowed && access(place.file.c_str(), F_OK) != 0) {
        return LoadPresetRecord(plugin, PresetPlace{}, absence);
      }
      const std::unique_ptr<enXml> root = ReadXmlFile(place.file);
      enXml* element = FindElement(*root, place, absence == PresetAbsence::Allowed);
      return Adopt(plugin, place,
                   [&](PluginSettings** out) { return plugin.InitializeXml(element, out); });
    }
  }
  throw CCommandError("no such preset place");
}

CSettingsRecord LoadSettings(const CPluginLibrary& plugin, const PresetPlace& place,
                             const SettingsOverrides& overrides, PresetAbsence absence) {
  CSettingsRecord record = LoadPresetRecord(plugin, place, absence);
  ApplyOverrides(overrides, *record.get());
  const std::vector<CValueOutOfRange> problems = ValuesOutOfRange(*record.get());
  if (!problems.empty()) throw CCommandError(DescribeProblems(place, problems));
  return record;
}

std::string DescribeProblems(const PresetPlace& place,
                             const std::vector<CValueOutOfRange>& problems) {
  std::string message = place.Describe() + ": ";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) message += "; ";
    message += problems[i].problem + " (" + problems[i].storedName + ")";
  }
  return message;
}

void SavePresetRecord(const CPluginLibrary& plugin, const PresetPlace& place,
                      const PluginSettings& settings) {
  int result = 0;
  switch (place.kind) {
    case PresetPlace::Kind::IniFile: {
      const Text file = AbsoluteFileName(place.file);
      const Text section = ToUtf16(place.section);
      result = plugin.SavePreset(file.c_str(), section.c_str(), nullptr, &settings);
      break;
    }
    case PresetPlace::Kind::Registry: {
      const Text key = ToUtf16(place.key);
      result = plugin.SavePreset(nullptr, key.c_str(), place.root, &settings);
      break;
    }
    case PresetPlace::Kind::XmlFile: {
      // The rest of an existing document is kept; one that does not parse is not overwritten.
      std::unique_ptr<enXml> root;
      if (access(place.file.c_str(), F_OK) == 0) {
        root = ReadXmlFile(place.file);
      } else {
        root = std::make_unique<enXml>();
        root->name = kNewRootName;
      }
      result = plugin.SavePresetXml(FindElement(*root, place, true), &settings);
      if (result != 1) break;
      std::string text, error;
      if (!hostxml::WriteXmlText(*root, text, error)) {
        throw CCommandError("cannot write " + place.file + ": " + error);
      }
      COutputFile output(place.file);
      output.Write(text);
      output.Commit();
      // The elements the library added are destroyed here, while it is loaded.
      break;
    }
    case PresetPlace::Kind::Defaults:
      throw CUsageError("name the place to save to");
  }
  if (result != 1) throw CCommandError("cannot save the preset to " + place.Describe());
}

std::vector<std::pair<std::string, std::string>> StoredValues(const CPluginLibrary& plugin,
                                                              const PluginSettings& settings) {
  // The library's own conversion, into an element of the host's that it fills with one child
  // per value; the children it adds are destroyed here, while the library is loaded.
  enXml element;
  plugin.SavePresetXml(&element, &settings);
  std::vector<std::pair<std::string, std::string>> values;
  for (const enXml* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    WideString value;
    child->GetAttributeString(BANDREJECT_TEXT("Value"), value);
    values.emplace_back(ToUtf8(child->name.c_str()), ToUtf8(value.c_str()));
  }
  return values;
}

}  // namespace cli
