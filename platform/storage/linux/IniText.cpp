/*
 * Reads and edits INI text while keeping it as the original bytes, with a table of line offsets
 * beside it. Lines are decoded and parsed afresh on every lookup, so nothing parsed is stored.
 * Lookups and edits share one scan that yields line indexes, and an edit splices bytes at the
 * offsets those indexes give. Splicing makes the offsets stale, so the table is rebuilt after each
 * edit, before another lookup can use it.
 */
#include "IniText.h"

#include "RegistryHive.h"
#include "platform/Utf.h"

namespace platform {
namespace {

constexpr std::size_t npos = std::string::npos;

// The range from tab to carriage return takes in both line break characters, so trimming removes
// them too.
bool IsBlank(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool HasLineBreak(std::u16string_view text) {
  return text.find(u'\n') != std::u16string_view::npos ||
         text.find(u'\r') != std::u16string_view::npos;
}

bool Matches(std::u16string_view a, std::u16string_view b) {
  return HiveNamesMatch(std::u16string(a), std::u16string(b));
}

}  // namespace

// The result points into the caller's characters and must not outlive them; text of blanks alone
// gives an empty view.
std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

CIniText::CIniText(std::string text) : text_(std::move(text)) {
  // The mark stays in the text, so edits preserve it; the offset must be set before the lines are
  // split, which starts there.
  if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) start_ = 3;
  SplitLines();
}

void CIniText::SplitLines() {
  lines_.clear();
  std::size_t begin = start_;
  // A line ends at a line feed, a carriage return and line feed, or a carriage return alone.
  while (begin < text_.size()) {
    std::size_t end = text_.find_first_of("\r\n", begin);
    std::size_t next = end;
    // The last line may have no break, and then next equals end, which Set relies on. "a=1\r\nb"
    // gives {0, 3, 5} and {5, 6, 6}.
    if (end == npos) {
      end = next = text_.size();
    } else if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') {
      next = end + 2;
    } else {
      next = end + 1;
    }
    lines_.push_back(CLine{begin, end, next});
    begin = next;
  }
}

CIniText::CParsedLine CIniText::ParseLine(const CLine& line) const {
  const std::u16string decoded =
      FromUtf8(std::string_view(text_).substr(line.begin, line.end - line.begin));
  const std::u16string_view trimmed = TrimBlanks(decoded);
  if (trimmed.empty()) return {LineKind::kBlank, {}, {}, false};
  if (trimmed.front() == u'[') {
    // The name runs to the last "]", without the blanks inside the brackets.
    const std::size_t close = trimmed.rfind(u']');
    // A line with "[" but no "]" falls through and is parsed as a key line.
    if (close != std::u16string_view::npos && close > 0) {
      return {
          LineKind::kSection, std::u16string(TrimBlanks(trimmed.substr(1, close - 1))), {}, false};
    }
  }
  // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c".
  const std::size_t equals = trimmed.find(u'=');
  if (equals == std::u16string_view::npos) {
    return {LineKind::kKey, std::u16string(trimmed), {}, false};
  }
  return {LineKind::kKey, std::u16string(TrimBlanks(trimmed.substr(0, equals))),
          std::u16string(TrimBlanks(trimmed.substr(equals + 1))), true};
}

void CIniText::Locate(std::u16string_view section, std::u16string_view key,
                      std::size_t& sectionLine, std::size_t& lastLine, std::size_t& keyLine) const {
  sectionLine = lastLine = keyLine = npos;
  // Names are looked for as the file can hold them: a lone surrogate, written as U+FFFD, is
  // looked for as U+FFFD, so a key is found under the name it was written with.
  const std::u16string sectionName = FromUtf8(ToUtf8(TrimBlanks(section)));
  const std::u16string keyName = FromUtf8(ToUtf8(TrimBlanks(key)));
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const CParsedLine parsed = ParseLine(lines_[i]);
    if (parsed.kind == LineKind::kSection) {
      // Any later header ends the scan, so lastLine stays inside the section found.
      if (sectionLine != npos) return;  // only the first section of that name counts
      // Starting lastLine at the header lets a key go directly below it in an empty section.
      if (!sectionName.empty() && Matches(parsed.name, sectionName)) sectionLine = lastLine = i;
      continue;
    }
    // Blank lines don't move lastLine, so a new key lands before the gap that precedes the next
    // section. Comment lines parse as keys and do move it.
    if (sectionLine == npos || parsed.kind == LineKind::kBlank) continue;
    lastLine = i;
    if (keyLine == npos && Matches(parsed.name, keyName)) keyLine = i;
  }
}

bool CIniText::Find(std::u16string_view section, std::u16string_view key,
                    std::u16string& value) const {
  std::size_t sectionLine, lastLine, keyLine;
  Locate(section, key, sectionLine, lastLine, keyLine);
  if (keyLine == npos) return false;
  const CParsedLine parsed = ParseLine(lines_[keyLine]);
  // A matching line without "=" empties value although the result is false; with no matching line,
  // value is untouched.
  value = parsed.value;
  return parsed.hasValue;
}

bool CIniText::HasSection(std::u16string_view section) const {
  std::size_t sectionLine, lastLine, keyLine;
  Locate(section, std::u16string_view(), sectionLine, lastLine, keyLine);
  return sectionLine != npos;
}

// The file's first line break, so that what is added never mixes two kinds.
std::string CIniText::LineBreak() const {
  const std::size_t first = text_.find_first_of("\r\n", start_);
  if (first == npos || text_[first] == '\n') return "\n";
  return first + 1 < text_.size() && text_[first + 1] == '\n' ? "\r\n" : "\r";
}

bool CIniText::Set(std::u16string_view section, std::u16string_view key,
                   std::u16string_view value) {
  // Trimming comes before the checks, so a line break at the ends of a section or key is dropped,
  // while one anywhere in value is refused.
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || key.empty() ||
      section.empty() || key.find(u'=') != std::u16string_view::npos || key.front() == u'[' ||
      section.find(u']') != std::u16string_view::npos) {
    return false;
  }
  const std::string valueText = ToUtf8(value);
  const std::string lineBreak = LineBreak();
  std::size_t sectionLine, lastLine, keyLine;
  Locate(section, key, sectionLine, lastLine, keyLine);

  if (keyLine != npos) {
    // The key's own spelling and everything before its "=" stay.
    const CLine& line = lines_[keyLine];
    // Searching bytes is sound because no multi-byte UTF-8 sequence contains "=". The search can
    // run into later lines, hence the comparison with the line's end. Setting "Gain = 3" to "5"
    // gives "Gain =5".
    const std::size_t equals = text_.find('=', line.begin);
    std::string replacement = equals != npos && equals < line.end
                                  ? text_.substr(line.begin, equals + 1 - line.begin)
                                  : text_.substr(line.begin, line.end - line.begin) + "=";
    text_.replace(line.begin, line.end - line.begin, replacement + valueText);
  } else if (sectionLine != npos) {
    const CLine& last = lines_[lastLine];
    std::string insertion = ToUtf8(key) + "=" + valueText + lineBreak;
    // The file's last line, unended.
    if (last.next == last.end) insertion.insert(0, lineBreak);
    text_.insert(last.next, insertion);
  } else {
    std::string appended;
    // Existing text gets its last line ended if needed, then a blank line before the new header;
    // an empty text starts with the header itself.
    if (text_.size() > start_) {
      if (text_.back() != '\n' && text_.back() != '\r') appended += lineBreak;
      appended += lineBreak;
    }
    appended += "[" + ToUtf8(section) + "]" + lineBreak + ToUtf8(key) + "=" + valueText + lineBreak;
    text_ += appended;
  }
  SplitLines();
  return true;
}

}  // namespace platform
