// The registry as the value store uses it: open or create a key below an open key (such as a
// predefined root), read and write typed values with their bytes, close the key.
//
// Results are the platform's error codes, 0 for success (kRegistryNotFound, ...). Windows: the
// system registry. Linux: a hive kept in one file (BANDREJECT_REGISTRY names it; by default
// bandreject/registry under $XDG_CONFIG_HOME or ~/.config), names compared without regard to
// the case of A-Z, every change written atomically under a lock shared with other processes. A
// hive file that cannot be parsed is left as it is: opening and creating keys then fail with
// kRegistryCorrupt. A hive file beyond 16 MiB is neither read nor rewritten: opening and
// creating keys fail with kRegistryFileTooLarge, storing values with kRegistryAccessDenied.
// Safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bandreject/bandreject.h"

namespace platform {

constexpr int32_t kRegistrySuccess = 0;
constexpr int32_t kRegistryNotFound = 2;           // ERROR_FILE_NOT_FOUND
constexpr int32_t kRegistryAccessDenied = 5;       // ERROR_ACCESS_DENIED
constexpr int32_t kRegistryInvalidHandle = 6;      // ERROR_INVALID_HANDLE
constexpr int32_t kRegistryInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
constexpr int32_t kRegistryMoreData = 234;         // ERROR_MORE_DATA
constexpr int32_t kRegistryFileTooLarge = 223;     // ERROR_FILE_TOO_LARGE
constexpr int32_t kRegistryCorrupt = 1009;         // ERROR_BADDB
constexpr int32_t kRegistryKeyDeleted = 1018;      // ERROR_KEY_DELETED

constexpr uint32_t kRegistryTypeNone = 0;   // REG_NONE
constexpr uint32_t kRegistryTypeDword = 4;  // REG_DWORD

// Opens root\subKey for reading (a null or empty subKey opens root itself again).
int32_t OpenRegistryKey(HKEY root, const PluginChar* subKey, HKEY* key);

// Opens root\subKey for writing, creating it and the keys above it when missing.
int32_t CreateRegistryKey(HKEY root, const PluginChar* subKey, HKEY* key);

// Reads the value called name (null or empty: the key's default value). On entry *size is the
// capacity of data; the bytes are copied only when they fit, and *size becomes the value's
// size (kRegistryMoreData when they do not fit, data untouched). With data null only the type
// and size are read. type may be null, size may not.
int32_t QueryRegistryValue(HKEY key, const PluginChar* name, uint32_t* type, void* data,
                           uint32_t* size);

// Stores size bytes of data as the value called name, with the given type.
int32_t SetRegistryValue(HKEY key, const PluginChar* name, uint32_t type, const void* data,
                         uint32_t size);

// One value for SetRegistryValues, as SetRegistryValue takes it.
struct RegistryValue {
  const PluginChar* name;
  uint32_t type;
  const void* data;
  uint32_t size;
};

// Stores several values of one key. Linux: one atomic rewrite of the hive, so all of them land
// or none does. Windows: the system's writes, one value after the other; a failed one does not
// stop the others. The first failure's code, or 0 when every value was stored.
int32_t SetRegistryValues(HKEY key, const RegistryValue* values, std::size_t count);

// Stores several values in root\subKey as SetRegistryValues does, creating the key and the keys
// above it when missing. Linux: one atomic rewrite of the hive, so a new key never exists
// without its values. Windows: CreateRegistryKey, then SetRegistryValues.
int32_t StoreRegistryValues(HKEY root, const PluginChar* subKey, const RegistryValue* values,
                            std::size_t count);

// One value for QueryRegistryValues, as QueryRegistryValue takes it.
struct RegistryQuery {
  const PluginChar* name;
  uint32_t* type;
  void* data;
  uint32_t* size;
};

// Reads several values of one key, each as QueryRegistryValue reads it. Linux: all from one
// reading of the hive, so from one version of it, never some from before another process's
// change and some from after it. Windows: the system's reads, one value after the other. The
// first failure's code (kRegistryNotFound for a missing value), or 0 when every value was read.
int32_t QueryRegistryValues(HKEY key, const RegistryQuery* queries, std::size_t count);

int32_t CloseRegistryKey(HKEY key);

}  // namespace platform
