// Text at the library's boundary is zero-terminated UTF-16; the command line speaks UTF-8.
#pragma once

#include <string>

#include "bandreject/records.h"

namespace cli {

std::basic_string<PluginChar> ToUtf16(const std::string& utf8);
std::string ToUtf8(const PluginChar* utf16);

}  // namespace cli
