// UTF-8 <-> UTF-16: text at the library's boundary is UTF-16, while the Linux layers' files
// and paths, XML text and the command line are UTF-8. Plain code, no platform's.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// Every byte that does not begin a well-formed sequence (overlong forms, surrogates and code
// points above U+10FFFF included) becomes one U+FFFD.
std::u16string FromUtf8(std::string_view text);

// Appends c, a code point up to U+10FFFF that is no surrogate, as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// A zero-terminated UTF-16 text, empty for null.
std::u16string_view View(const char16_t* text);

}  // namespace platform
