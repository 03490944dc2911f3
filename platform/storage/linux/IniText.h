// The text of an INI file, read and edited line by line with the private-profile rules of
// Windows. Lines that an edit does not touch keep their bytes, comments and blank lines
// included.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CIniText {
 public:
  // text: the file's bytes, UTF-8 (a byte-order mark is skipped).
  explicit CIniText(std::string text);

  // The value of key in the first section named section, blanks around it removed. Names are
  // compared without their surrounding blanks and without regard to the case of A-Z; the first
  // key that matches wins, and when its line has no "=" the key counts as missing. A section
  // without a name is never found.
  bool Find(std::u16string_view section, std::u16string_view key, std::u16string& value) const;

  // Whether the text holds a section named section, by the names' rules of Find.
  bool HasSection(std::u16string_view section) const;

  // Sets key in section to value: the key's line is rewritten in place, or the key is added
  // after the last line of its section, or the section is appended at the end of the text.
  // False, changing nothing, for text that would break the file's lines: a line break in any
  // of the three, an empty key or section, "=" in the key or a key starting with "[", "]" in
  // the section.
  bool Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);

  const std::string& Text() const { return text_; }

 private:
  struct CLine {
    std::size_t begin;  // first byte
    std::size_t end;    // after the last byte before the line break
    std::size_t next;   // first byte of the next line
  };
  enum class LineKind { kBlank, kSection, kKey };
  struct CParsedLine {
    LineKind kind;
    std::u16string name;
    std::u16string value;
    bool hasValue;  // a key line with "="
  };

  void SplitLines();
  CParsedLine ParseLine(const CLine& line) const;
  // Finds the first section named section and, in it, the first key; npos when missing.
  void Locate(std::u16string_view section, std::u16string_view key, std::size_t& sectionLine,
              std::size_t& lastLine, std::size_t& keyLine) const;
  std::string LineBreak() const;

  std::string text_;
  std::size_t start_ = 0;  // after a byte-order mark
  std::vector<CLine> lines_;
};

// Blanks removed at both ends (the C library's white space).
std::u16string_view TrimBlanks(std::u16string_view text);

}  // namespace platform
