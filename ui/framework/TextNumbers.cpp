/*
 * Converts between edit-box text and 32-bit numbers; both parsers share SkipToDigits for the
 * prefix, then differ on overflow: ScanUnsigned wraps, TextToInteger saturates.
 */
#include "ui/framework/TextNumbers.h"

#include <cstdint>
#include <limits>

namespace {

bool IsSpace(PluginChar c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(PluginChar c) { return c >= '0' && c <= '9'; }

// Skips white space and a sign; returns the position of the first digit, if there is one.
std::optional<std::size_t> SkipToDigits(const platform::WindowText& text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  negative = false;
  // A digit must follow the sign directly, so "- 5" yields no number.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  return i;
}

}  // namespace

std::optional<uint32_t> ScanUnsigned(const platform::WindowText& text) {
  bool negative = false;
  const std::optional<std::size_t> start = SkipToDigits(text, negative);
  if (!start) return std::nullopt;
  uint32_t value = 0;
  for (std::size_t i = *start; i < text.size() && IsDigit(text[i]); ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  // Unsigned subtraction wraps, so "-1" gives 4294967295.
  return negative ? 0u - value : value;
}

int32_t TextToInteger(const platform::WindowText& text) {
  bool negative = false;
  const std::optional<std::size_t> start = SkipToDigits(text, negative);
  if (!start) return 0;
  // The negative limit is 2147483648, one more than the positive one, which is why 64 bits are
  // needed.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  // Clamping at each digit keeps the product far inside 64 bits, however long the text is.
  for (std::size_t i = *start; i < text.size() && IsDigit(text[i]); ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), limit);
  return static_cast<int32_t>(negative ? -value : value);
}

platform::WindowText UnsignedToText(uint32_t value) {
  platform::WindowText text;
  // The body runs once even for zero, giving "0"; 305 is built as "5", "05", "305".
  do {
    text.insert(text.begin(), static_cast<PluginChar>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}
