// The wide string of this system: UTF-16 code units, the build's own string type at the boundary
// (std::wstring on Windows, std::u16string on Linux).
#pragma once

#include <cstdint>
#include <string>

#include "bandreject/records.h"

using WideString = std::basic_string<PluginChar>;

namespace settings {

// True when the two zero-terminated names are equal with the letters A-Z compared without
// regard to case; no other character is folded.
bool NamesMatch(const PluginChar* a, const PluginChar* b);

}  // namespace settings
