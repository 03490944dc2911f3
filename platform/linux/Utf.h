// UTF-8 <-> UTF-16 for the Linux layers, whose files and paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// Every byte that does not begin a well-formed sequence (overlong forms, surrogates and code
// points above U+10FFFF included) becomes one U+FFFD.
std::u16string FromUtf8(std::string_view text);

// A zero-terminated UTF-16 text, empty for null.
std::u16string_view View(const char16_t* text);

}  // namespace platform
