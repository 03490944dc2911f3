#include "platform/ProfileFile.h"

#include <windows.h>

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

bool WriteProfileText(const PluginChar* section, const PluginChar* key, const PluginChar* value,
                      const PluginChar* fileName) {
  return WritePrivateProfileStringW(section, key, value, fileName) != FALSE;
}

bool WriteProfileBytes(const PluginChar* section, const PluginChar* key, const void* data,
                       uint32_t size, const PluginChar* fileName) {
  return WritePrivateProfileStructW(section, key, const_cast<void*>(data), size, fileName) != FALSE;
}

}  // namespace platform
