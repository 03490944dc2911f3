/*
 * Works on the real registry, so tests stay apart only by their sub-keys.
 */
#include "tests/support/ScratchRegistry.h"

#include <windows.h>

unsigned long ScratchProcessId() { return GetCurrentProcessId(); }

void UseScratchRegistry(const std::filesystem::path&) {}

void RemoveScratchRegistry(const PluginChar* subKey) { RegDeleteTreeW(HKEY_CURRENT_USER, subKey); }
