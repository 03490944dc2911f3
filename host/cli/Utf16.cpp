/*
 * Converts text between UTF-8 and UTF-16 in both directions, taking one character per loop pass
 * through a 32-bit code point. The two functions share no state and report no errors; input they
 * reject shows up as U+FFFD in the result. ToUtf16 goes by the string's length and carries zero
 * bytes over, while ToUtf8 stops at the first zero unit.
 */
#include "host/cli/Utf16.h"

#include <cstdint>

namespace cli {

std::basic_string<PluginChar> ToUtf16(const std::string& utf8) {
  std::basic_string<PluginChar> result;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The mask drops the length bits: for E2 82 AC it is 0x0F, leaving 2, and the loop builds
    // 0x20AC.
    uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    bool valid = length > 1 || lead < 0x80;
    for (int k = 1; k < length; ++k) {
      // Past the end a 0 stands in, which fails the continuation test, so a cut-off sequence is
      // invalid.
      const auto next = i + static_cast<std::size_t>(k) < utf8.size()
                            ? static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)])
                            : 0u;
      if ((next & 0xC0u) != 0x80u) valid = false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Bytes that do not form UTF-8 become the replacement character, one per byte.
    if (!valid || code > 0x10FFFF) {
      result.push_back(static_cast<PluginChar>(0xFFFD));
      // One byte only, so that E2 41 still yields the 'A'.
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(length);
    if (code >= 0x10000) {
      // 0x1F600 leaves 0xF600 here and becomes D83D DE00.
      code -= 0x10000;
      result.push_back(static_cast<PluginChar>(0xD800 + (code >> 10)));
      result.push_back(static_cast<PluginChar>(0xDC00 + (code & 0x3FF)));
    } else {
      result.push_back(static_cast<PluginChar>(code));
    }
  }
  return result;
}

std::string ToUtf8(const PluginChar* utf16) {
  std::string result;
  if (utf16 == nullptr) return result;
  for (const PluginChar* p = utf16; *p != 0; ++p) {
    uint32_t code = static_cast<uint16_t>(*p);
    // p[1] is at worst the terminator, which is no low surrogate.
    if (code >= 0xD800 && code < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint16_t>(p[1]) - 0xDC00);
      ++p;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      result.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      result.push_back(static_cast<char>(0xC0 | (code >> 6)));
      result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      result.push_back(static_cast<char>(0xE0 | (code >> 12)));
      result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      result.push_back(static_cast<char>(0xF0 | (code >> 18)));
      result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return result;
}

}  // namespace cli
