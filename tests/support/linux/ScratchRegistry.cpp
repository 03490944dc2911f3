/*
 * Separates tests' registries through an environment variable that each new scratch folder
 * overwrites; removal has nothing to do.
 */
#include "tests/support/ScratchRegistry.h"

#include <stdlib.h>
#include <unistd.h>

unsigned long ScratchProcessId() { return static_cast<unsigned long>(getpid()); }

void UseScratchRegistry(const std::filesystem::path& folder) {
  setenv("BANDREJECT_REGISTRY", (folder / "registry").c_str(), 1);
}

void RemoveScratchRegistry(const PluginChar*) {}
