// Text for Windows' wide-character API, whose wchar_t holds a UTF-16 unit: the UTF-8 of the
// rest of the code converted by the same rules as everywhere (a malformed byte becomes one
// U+FFFD). For Windows code only.
#pragma once

#include <string>
#include <string_view>

#include "platform/Utf.h"

namespace platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is a UTF-16 unit on Windows only");

inline std::wstring WideText(std::string_view utf8) {
  const std::u16string text = FromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

inline std::string Utf8Text(std::wstring_view wide) {
  return ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace platform
