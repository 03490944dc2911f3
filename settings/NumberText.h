// Numbers as text: the forms the XML tree and the value store write and the parsing rules they
// read with. The text never depends on the locale's decimal point for writing as long as the
// process keeps the C locale, which this library never changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/WideString.h"

namespace settings {

// Signed decimal: "-1", "32767".
WideString FormatInt(int32_t value);

// "%g" of the value: at most six significant digits ("0.1", "1.23457e+06").
WideString FormatDouble(double value);

// As the C library's decimal string-to-integer conversion: leading white space, an optional
// sign, decimal digits up to the first other character; 0 without digits. Digits beyond the
// 32-bit range wrap modulo 2^32, so "4294967295" reads as -1 like the all-ones DWORD it is.
int32_t ParseInt(const PluginChar* text);

// As the C library's string-to-double conversion in the C locale: leading white space, the
// longest prefix that forms a number, 0 when there is none. Only the first maxChars characters
// are looked at.
double ParseDouble(const PluginChar* text, std::size_t maxChars);

}  // namespace settings
