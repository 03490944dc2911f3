#include "platform/storage/Registry.h"

#include <windows.h>

#include <vector>

namespace platform {

int32_t OpenRegistryKey(HKEY root, const PluginChar* subKey, HKEY* key) {
  return RegOpenKeyExW(root, subKey, 0, KEY_READ, key);
}

int32_t CreateRegistryKey(HKEY root, const PluginChar* subKey, HKEY* key) {
  return RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key,
                         nullptr);
}

int32_t QueryRegistryValue(HKEY key, const PluginChar* name, uint32_t* type, void* data,
                           uint32_t* size) {
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  if (data == nullptr) {  // asks for the type and size only
    DWORD valueType = 0;
    DWORD length = 0;
    const LONG status = RegQueryValueExW(key, name, nullptr, &valueType, nullptr, &length);
    if (status == ERROR_SUCCESS) {
      if (type != nullptr) *type = valueType;
      *size = length;
    }
    return status;
  }
  // Into a buffer of our own, never empty: the system may change the caller's bytes when they
  // do not fit, and the contract here is that they stay untouched.
  std::vector<BYTE> buffer(*size > 0 ? *size : 1u);
  DWORD length = *size;
  DWORD valueType = 0;
  LONG status = RegQueryValueExW(key, name, nullptr, &valueType, buffer.data(), &length);
  if (status == ERROR_SUCCESS && length > *size) status = ERROR_MORE_DATA;
  if (status == ERROR_SUCCESS) {
    for (DWORD i = 0; i < length; ++i) static_cast<BYTE*>(data)[i] = buffer[i];
    if (type != nullptr) *type = valueType;
  }
  if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) *size = length;
  return status;
}

int32_t SetRegistryValue(HKEY key, const PluginChar* name, uint32_t type, const void* data,
                         uint32_t size) {
  return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
}

int32_t SetRegistryValues(HKEY key, const RegistryValue* values, std::size_t count) {
  int32_t first = ERROR_SUCCESS;
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t status =
        SetRegistryValue(key, values[i].name, values[i].type, values[i].data, values[i].size);
    if (first == ERROR_SUCCESS) first = status;
  }
  return first;
}

int32_t StoreRegistryValues(HKEY root, const PluginChar* subKey, const RegistryValue* values,
                            std::size_t count) {
  HKEY key = nullptr;
  const int32_t created = CreateRegistryKey(root, subKey, &key);
  if (created != ERROR_SUCCESS) return created;
  const int32_t status = SetRegistryValues(key, values, count);
  RegCloseKey(key);
  return status;
}

int32_t QueryRegistryValues(HKEY key, const RegistryQuery* queries, std::size_t count) {
  int32_t first = ERROR_SUCCESS;
  for (std::size_t i = 0; i < count; ++i) {
    const RegistryQuery& query = queries[i];
    const int32_t status = QueryRegistryValue(key, query.name, query.type, query.data, query.size);
    if (first == ERROR_SUCCESS) first = status;
  }
  return first;
}

int32_t CloseRegistryKey(HKEY key) { return RegCloseKey(key); }

}  // namespace platform
