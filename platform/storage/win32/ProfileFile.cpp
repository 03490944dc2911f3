#include "platform/storage/ProfileFile.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

int32_t ReadProfileInt(const PluginChar* section, const PluginChar* key, int32_t defaultValue,
                       const PluginChar* fileName) {
  return static_cast<int32_t>(GetPrivateProfileIntW(section, key, defaultValue, fileName));
}

uint32_t ReadProfileText(const PluginChar* section, const PluginChar* key,
                         const PluginChar* defaultText, PluginChar* buffer, uint32_t capacity,
                         const PluginChar* fileName) {
  return GetPrivateProfileStringW(section, key, defaultText, buffer, capacity, fileName);
}

bool ReadProfileBytes(const PluginChar* section, const PluginChar* key, void* data, uint32_t size,
                      const PluginChar* fileName) {
  // The system decodes into the buffer before it compares the checksum; a failed read must
  // leave the caller's bytes alone.
  std::vector<BYTE> decoded(size);
  if (!GetPrivateProfileStructW(section, key, decoded.data(), size, fileName)) return false;
  for (uint32_t i = 0; i < size; ++i) static_cast<BYTE*>(data)[i] = decoded[i];
  return true;
}

struct CProfileSection::CContents {
  const PluginChar* section;
  const PluginChar* fileName;
};

CProfileSection::CProfileSection(const PluginChar* section, const PluginChar* fileName)
    : contents_(new CContents{section, fileName}) {}

CProfileSection::~CProfileSection() = default;

int32_t CProfileSection::ReadInt(const PluginChar* key, int32_t defaultValue) const {
  return ReadProfileInt(contents_->section, key, defaultValue, contents_->fileName);
}

uint32_t CProfileSection::ReadText(const PluginChar* key, const PluginChar* defaultText,
                                   PluginChar* buffer, uint32_t capacity) const {
  return ReadProfileText(contents_->section, key, defaultText, buffer, capacity,
                         contents_->fileName);
}

bool CProfileSection::ReadBytes(const PluginChar* key, void* data, uint32_t size) const {
  return ReadProfileBytes(contents_->section, key, data, size, contents_->fileName);
}

bool ProfileSectionExists(const PluginChar* section, const PluginChar* fileName) {
  if (section == nullptr || fileName == nullptr) return false;
  // The names come as one list of terminated strings, cut short (and then 2 less than the
  // capacity is returned) when they do not fit.
  std::vector<wchar_t> names(1024);
  DWORD length;
  while ((length = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()),
                                                  fileName)) +
             2 >=
         names.size()) {
    names.resize(names.size() * 2);
  }
  std::wstring wanted(section);
  wanted.erase(0, wanted.find_first_not_of(L" \t"));
  wanted.erase(wanted.find_last_not_of(L" \t") + 1);
  for (const wchar_t* name = names.data(); *name != 0; name += lstrlenW(name) + 1) {
    if (!wanted.empty() && lstrcmpiW(name, wanted.c_str()) == 0) return true;
  }
  return false;
}

bool WriteProfileText(const PluginChar* section, const PluginChar* key, const PluginChar* value,
                      const PluginChar* fileName) {
  return WritePrivateProfileStringW(section, key, value, fileName) != FALSE;
}

bool WriteProfileBytes(const PluginChar* section, const PluginChar* key, const void* data,
                       uint32_t size, const PluginChar* fileName) {
  return WritePrivateProfileStructW(section, key, const_cast<void*>(data), size, fileName) != FALSE;
}

bool WriteProfileValues(const PluginChar* section, const ProfileValue* values, std::size_t count,
                        const PluginChar* fileName) {
  bool all = true;
  for (std::size_t i = 0; i < count; ++i) {
    const ProfileValue& value = values[i];
    const bool written =
        value.text != nullptr
            ? WriteProfileText(section, value.key, value.text, fileName)
            : WriteProfileBytes(section, value.key, value.data, value.size, fileName);
    all = written && all;
  }
  return all;
}

}  // namespace platform
