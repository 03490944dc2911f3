// The files the Linux build keeps its settings in, for hosts that read and write them beside
// the library: where the registry's hive lives, for messages about it, and whether an INI file
// can hold a name before anything is written. Reading and rewriting the files themselves:
// AtomicFile.h.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The file the registry of this build lives in: BANDREJECT_REGISTRY, else bandreject/registry
// under $XDG_CONFIG_HOME or ~/.config; empty when none of them is set.
std::string HiveFilePath();

// Whether an INI file can hold key in section, by the rules its writer refuses names with.
bool IniCanHold(std::u16string_view section, std::u16string_view key);

}  // namespace platform
