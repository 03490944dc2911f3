// Reading and writing the numbers that the user types into edit boxes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/windows/WindowSystem.h"

// Like the C library's formatted input with "%u": leading white space, an optional sign, then
// decimal digits up to the first other character; a minus sign negates modulo 2^32. No value
// when no digit follows.
std::optional<uint32_t> ScanUnsigned(const platform::WindowText& text);

// Like the C library's string-to-integer conversion: as ScanUnsigned, but signed, saturated to
// the 32-bit range, and 0 when no digit follows.
int32_t TextToInteger(const platform::WindowText& text);

platform::WindowText UnsignedToText(uint32_t value);
