// The platform half of CScratch.
#pragma once

#include <filesystem>

#include "bandreject/bandreject.h"

unsigned long ScratchProcessId();

// Linux: points the library's registry hive (BANDREJECT_REGISTRY) into folder. Windows: the
// system registry is used as it is.
void UseScratchRegistry(const std::filesystem::path& folder);

// Deletes HKEY_CURRENT_USER\subKey and everything below it (Windows; the Linux hive goes with
// the folder).
void RemoveScratchRegistry(const PluginChar* subKey);
