#include "settings/NumberText.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace settings {
namespace {

bool IsCSpace(PluginChar c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

WideString Widen(const char* text) {
  WideString result;
  for (; *text != 0; ++text) result.push_back(static_cast<PluginChar>(*text));
  return result;
}

}  // namespace

bool NamesMatch(const PluginChar* a, const PluginChar* b) {
  auto fold = [](PluginChar c) -> PluginChar {
    return c >= 'A' && c <= 'Z' ? static_cast<PluginChar>(c - 'A' + 'a') : c;
  };
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    if (*a == 0) return true;
  }
}

WideString FormatInt(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return Widen(text);
}

WideString FormatDouble(double value) {
  // Formatted narrow and widened: the narrow C formatting gives the same text on both builds.
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return Widen(text);
}

int32_t ParseInt(const PluginChar* text) {
  while (IsCSpace(*text)) ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  uint32_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10u + static_cast<uint32_t>(*text - '0');
  }
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

double ParseDouble(const PluginChar* text, std::size_t maxChars) {
  // Only characters of a decimal number reach the C conversion, so both builds read the same
  // prefix whatever their C library makes of "inf" or hexadecimal text.
  std::size_t i = 0;
  while (i < maxChars && IsCSpace(text[i])) ++i;
  std::string narrow;
  for (; i < maxChars && text[i] != 0; ++i) {
    const PluginChar c = text[i];
    const bool numeric =
        (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!numeric) break;
    narrow.push_back(static_cast<char>(c));
  }
  return std::strtod(narrow.c_str(), nullptr);
}

}  // namespace settings
