#include "host/library/PresetStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/CommandError.h"
#include "host/files/OutputFile.h"
#include "host/xml/XmlText.h"
#include "platform/Utf.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/ProfileFile.h"
#include "platform/storage/Registry.h"
#include "platform/storage/StorageFiles.h"
#include "settings/XmlTree.h"

namespace cli {

namespace {

using Text = std::basic_string<PluginChar>;

// The library takes file names as they stand; an absolute one means the same file whatever
// the platform layer takes a bare name to mean.
Text AbsoluteFileName(const std::string& path) {
  return platform::FromUtf8(std::filesystem::absolute(path).lexically_normal().string());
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

// Whether a key that is not there yet counts as an error (before using the values) or not
// (before saving, which makes it).
enum class PresetAbsence { Error, Allowed };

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
    case platform::kRegistryFileTooLarge:
      throw CCommandError(platform::HiveFilePath() + ": the registry file is larger than " +
                          std::to_string(platform::kLargestFile >> 20) + " MiB, so " +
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

// A key that holds none of the values, as a save killed before it stored them would have left
// it, would give the defaults as a missing key does.
void CheckRegistryValues(const PresetPlace& place, const Text& key,
                         const std::vector<std::u16string>& names) {
  HKEY opened = nullptr;
  if (platform::OpenRegistryKey(place.root, key.c_str(), &opened) != platform::kRegistrySuccess) {
    return;  // told by CheckRegistryKey
  }
  bool any = false;
  for (const std::u16string& name : names) {
    uint32_t size = 0;
    const auto* text = reinterpret_cast<const PluginChar*>(name.c_str());
    any = any || platform::QueryRegistryValue(opened, text, nullptr, nullptr, &size) ==
                     platform::kRegistrySuccess;
  }
  platform::CloseRegistryKey(opened);
  if (any) return;
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + platform::ToUtf8(names[i]);
  }
  throw CCommandError("the registry key " + place.Describe() + " has none of the values " + list);
}

// The name of the root element of an XML preset file this program makes.
const PluginChar kNewRootName[] = BANDREJECT_TEXT("BandReject");

std::vector<std::u16string> ElementPath(const PresetPlace& place) {
  std::vector<std::u16string> path;
  std::size_t start = 0;
  while (start < place.element.size()) {
    const std::size_t slash = place.element.find('/', start);
    const std::string name = place.element.substr(start, slash - start);
    start = slash == std::string::npos ? place.element.size() : slash + 1;
    if (!name.empty()) path.push_back(platform::FromUtf8(name));
  }
  return path;
}

// The names the library stores the values under, from the library itself.
std::vector<std::u16string> ValueNames(const CPluginLibrary& plugin) {
  PluginSettings* defaults = nullptr;
  plugin.Initialize(nullptr, nullptr, nullptr, &defaults);
  if (defaults == nullptr) throw CCommandError("the plug-in could not make a settings record");
  const CSettingsRecord record(defaults, plugin.Free);
  std::vector<std::u16string> names;
  for (const auto& value : StoredValues(plugin, *record.get()))
    names.push_back(platform::FromUtf8(value.first));
  return names;
}

// A section name the INI file cannot hold would leave nothing written: the INI layer's own rules
// tell, before the library is asked.
void CheckSectionName(const CPluginLibrary& plugin, const PresetPlace& place, const Text& section) {
  const std::u16string name(section.begin(), section.end());
  if (!platform::IniCanHold(name, ValueNames(plugin).front())) {
    // The name itself may hold the line break: not in the message, which is one line.
    throw CCommandError("cannot save the preset to " + place.file +
                        ": an INI section name cannot hold \"]\" or a line break");
  }
}

std::string SizeLimitError(const std::string& path, std::size_t limit) {
  return path + ": larger than " + std::to_string(limit >> 20) +
         " MiB, too large for a preset file";
}

// The library's INI layer reads a file beyond its limit as holding nothing: worth an error.
void CheckIniSize(const PresetPlace& place) {
  struct stat status {};
  if (stat(place.file.c_str(), &status) == 0 &&
      static_cast<unsigned long long>(status.st_size) > platform::kLargestFile) {
    throw CCommandError(SizeLimitError(place.file, platform::kLargestFile));
  }
}

// The text of an XML preset file open at descriptor; its size is checked before anything is
// read.
std::string ReadPresetText(int descriptor, const std::string& path) {
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    throw CCommandError(path + ": is a directory");
  }
  std::string text;
  switch (platform::ReadOpenFile(descriptor, text, hostxml::kMaxDocumentBytes)) {
    case platform::FileReadResult::kRead:
      return text;
    case platform::FileReadResult::kTooLarge:
      throw CCommandError(SizeLimitError(path, hostxml::kMaxDocumentBytes));
    default:
      throw CCommandError("cannot read " + path + ": " + std::strerror(errno));
  }
}

std::string ReadXmlFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw CCommandError(path + ": " + std::strerror(errno));
  try {
    std::string text = ReadPresetText(descriptor, path);
    close(descriptor);
    return text;
  } catch (...) {
    close(descriptor);
    throw;
  }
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

// The record the library loads from an INI file's section (fileName and keyName) or from a
// registry key (no fileName; keyName below root).
CSettingsRecord LoadThroughLibrary(const CPluginLibrary& plugin, const PresetPlace& place,
                                   const PluginChar* fileName, const Text& keyName, HKEY root) {
  return Adopt(plugin, place, [&](PluginSettings** out) {
    return plugin.LoadPreset(fileName, keyName.c_str(), root, out);
  });
}

// The values at place with the options over them, checked; the message when they are not fit.
CSettingsRecord Overridden(CSettingsRecord record, const PresetPlace& place,
                           const SettingsOverrides& overrides) {
  ApplyOverrides(overrides, *record.get());
  const std::vector<CValueOutOfRange> problems = ValuesOutOfRange(*record.get());
  if (!problems.empty()) throw CCommandError(DescribeProblems(place, problems));
  return record;
}

// Whether the file exists; a symbolic link is followed, so that the file it names is the one
// changed (and locked) and the link stays.
bool ResolveExisting(std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return errno != ENOENT;
  path = resolved;
  std::free(resolved);
  return true;
}

// Changes the XML file under the same lock as the library's INI and registry writers take,
// reading the values stored before under it too, and puts the new text in place by renaming
// a temporary file: concurrent saves to one file all land, and a save killed midway changes
// nothing.
void SaveXmlValues(const CPluginLibrary& plugin, const PresetPlace& place,
                   const SettingsOverrides& overrides) {
  std::string path = place.file;
  const bool existed = ResolveExisting(path);
  struct stat status {};
  if (existed && stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) throw CCommandError(place.file + ": is a directory");
    if (static_cast<unsigned long long>(status.st_size) > hostxml::kMaxDocumentBytes) {
      throw CCommandError(SizeLimitError(place.file, hostxml::kMaxDocumentBytes));
    }
  }
  const std::vector<std::u16string> path16 = ElementPath(place);
  const std::vector<std::u16string> names = ValueNames(plugin);
  const platform::CFileLock lock(path);
  if (lock.Descriptor() < 0) {
    throw CCommandError("cannot write " + place.file + ": " + std::strerror(errno));
  }
  try {
    std::string text = ReadPresetText(lock.Descriptor(), place.file);
    // The values there before, with the options over them, stored back by the library.
    const auto store = [&](enXml* element) {
      CSettingsRecord record = Overridden(
          Adopt(plugin, place,
                [&](PluginSettings** out) { return plugin.InitializeXml(element, out); }),
          place, overrides);
      if (plugin.SavePresetXml(element, record.get()) != 1) {
        throw CCommandError("cannot save the preset to " + place.Describe());
      }
    };
    std::string error;
    if (text.empty() && !existed) {
      // A new file: the document this program makes, its values below the root's path.
      enXml root;
      root.name = kNewRootName;
      enXml* element = &root;
      for (const std::u16string& name : path16) {
        element = element->CreateChild(reinterpret_cast<const PluginChar*>(name.c_str()));
      }
      store(element);
      if (!hostxml::WriteXmlText(root, text, error)) {
        throw CCommandError("cannot write " + place.file + ": " + error);
      }
      // The elements the library added are destroyed here, while it is loaded.
    } else {
      hostxml::CXmlValuesText document;
      if (!document.Read(std::move(text), path16, names, error)) {
        throw CCommandError(place.file + ": " + error);
      }
      store(document.Element(true));
      if (!document.Write(text, error)) {
        throw CCommandError("cannot write " + place.file + ": " + error);
      }
    }
    COutputFile output(place.file);
    output.Write(text);
    output.Commit();
  } catch (...) {
    // A file made only to be locked goes again.
    if (!existed) unlink(path.c_str());
    throw;
  }
}

}  // namespace

CSettingsRecord LoadPresetRecord(const CPluginLibrary& plugin, const PresetPlace& place) {
  switch (place.kind) {
    case PresetPlace::Kind::Defaults:
      return Adopt(plugin, place, [&](PluginSettings** out) {
        return plugin.Initialize(nullptr, nullptr, nullptr, out);
      });
    case PresetPlace::Kind::IniFile: {
      const Text file = AbsoluteFileName(place.file);
      const Text section = platform::FromUtf8(place.section);
      CheckReadable(place.file);
      CheckIniSize(place);
      CheckIniSection(place, file, section);
      return LoadThroughLibrary(plugin, place, file.c_str(), section, nullptr);
    }
    case PresetPlace::Kind::Registry: {
      const Text key = platform::FromUtf8(place.key);
      CheckRegistryKey(place, key, PresetAbsence::Error);
      CheckRegistryValues(place, key, ValueNames(plugin));
      return LoadThroughLibrary(plugin, place, nullptr, key, place.root);
    }
    case PresetPlace::Kind::XmlFile: {
      hostxml::CXmlValuesText document;
      std::string error;
      if (!document.Read(ReadXmlFile(place.file), ElementPath(place), ValueNames(plugin), error)) {
        throw CCommandError(place.file + ": " + error);
      }
      enXml* element = document.Element(false);
      if (element == nullptr) throw CCommandError(place.file + " has no element " + place.element);
      return Adopt(plugin, place,
                   [&](PluginSettings** out) { return plugin.InitializeXml(element, out); });
    }
  }
  throw CCommandError("no such preset place");
}

CSettingsRecord LoadSettings(const CPluginLibrary& plugin, const PresetPlace& place,
                             const SettingsOverrides& overrides) {
  return Overridden(LoadPresetRecord(plugin, place), place, overrides);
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

void SavePresetValues(const CPluginLibrary& plugin, const PresetPlace& place,
                      const SettingsOverrides& overrides) {
  // The library's place: an INI file and its section, or a registry key below its root.
  Text file, keyName;
  HKEY root = nullptr;
  switch (place.kind) {
    case PresetPlace::Kind::IniFile: {
      file = AbsoluteFileName(place.file);
      keyName = platform::FromUtf8(place.section);
      CheckSectionName(plugin, place, keyName);
      CheckIniSize(place);
      struct stat status {};
      if (stat(place.file.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw CCommandError(place.file + ": is a directory");
      }
      break;
    }
    case PresetPlace::Kind::Registry:
      keyName = platform::FromUtf8(place.key);
      root = place.root;
      CheckRegistryKey(place, keyName, PresetAbsence::Allowed);
      break;
    case PresetPlace::Kind::XmlFile:
      SaveXmlValues(plugin, place, overrides);
      return;
    case PresetPlace::Kind::Defaults:
      throw CUsageError("name the place to save to");
  }
  const PluginChar* fileName = place.kind == PresetPlace::Kind::IniFile ? file.c_str() : nullptr;
  CSettingsRecord record =
      Overridden(LoadThroughLibrary(plugin, place, fileName, keyName, root), place, overrides);
  errno = 0;
  const int result = plugin.SavePreset(fileName, keyName.c_str(), root, record.get());
  // What the library's writes leave in errno when they fail: the system's reason.
  const int reason = errno;
  if (result != 1) {
    throw CCommandError("cannot save the preset to " + place.Describe() +
                        (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()));
  }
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
    values.emplace_back(platform::ToUtf8(child->name), platform::ToUtf8(value));
  }
  return values;
}

}  // namespace cli
