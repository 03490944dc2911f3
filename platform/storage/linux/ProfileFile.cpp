// INI files of the Linux build: UTF-8 text, read whole once for every call (or section read)
// and rewritten atomically, one rewrite for all the keys of one write.
#include "platform/storage/ProfileFile.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "IniText.h"
#include "platform/Utf.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/StorageFiles.h"

namespace platform {
namespace {

// Integers are read from at most this many characters of the value, as Windows does.
constexpr std::size_t kIntegerTextLength = 29;

bool ReadFile(const PluginChar* fileName, std::string& text) {
  return fileName != nullptr && *fileName != 0 &&
         ReadWholeFile(ToUtf8(View(fileName)), text) == FileReadResult::kRead;
}

// A value in matching quotes is read without them.
std::u16string_view Unquoted(std::u16string_view value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Optional sign, then decimal, or 0x hexadecimal, 0o octal, 0b binary. A number from 2^31 to
// 2^32 - 1 is a DWORD written unsigned and reads as its bits (4294967295 as -1), as Windows
// reads it; one beyond 32 bits saturates at the nearer end of the signed range, so that no
// overflow reads as some other value a range check would take.
int32_t ParseProfileInteger(std::u16string_view text) {
  constexpr uint64_t kBeyond = uint64_t{1} << 32;
  std::size_t i = 0;
  while (i < text.size() && text[i] <= u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  uint32_t base = 10;
  if (text.size() - i >= 2 && text[i] == u'0') {
    const char16_t marker = text[i + 1];
    base = marker == u'x' ? 16 : marker == u'o' ? 8 : marker == u'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  uint64_t total = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    uint32_t digit = 36;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (c >= u'A' && c <= u'Z') digit = c - u'A' + 10;
    if (c >= u'a' && c <= u'z') digit = c - u'a' + 10;
    if (digit >= base) break;
    total = std::min(total * base + digit, kBeyond);
  }
  if (negative) {
    return total >= uint64_t{1} << 31 ? INT32_MIN : -static_cast<int32_t>(total);
  }
  if (total >= kBeyond) return INT32_MAX;
  return static_cast<int32_t>(static_cast<uint32_t>(total));
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The struct form of size bytes: two hexadecimal digits per byte, then the checksum byte.
std::u16string StructText(const void* data, uint32_t size) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const auto byte = static_cast<const unsigned char*>(data)[i];
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
    sum += byte;
  }
  text.push_back(kDigits[(sum >> 4) & 15]);
  text.push_back(kDigits[sum & 15]);
  return text;
}

}  // namespace

struct CProfileSection::CContents {
  std::u16string section;
  bool read = false;
  CIniText text{std::string()};

  bool Find(const PluginChar* key, std::u16string& value) const {
    return read && text.Find(section, View(key), value);
  }
};

CProfileSection::CProfileSection(const PluginChar* section, const PluginChar* fileName) {
  auto contents = std::make_unique<CContents>();
  std::string text;
  if (section != nullptr && ReadFile(fileName, text)) {
    contents->section = View(section);
    contents->text = CIniText(std::move(text));
    contents->read = true;
  }
  contents_ = std::move(contents);
}

CProfileSection::~CProfileSection() = default;

int32_t CProfileSection::ReadInt(const PluginChar* key, int32_t defaultValue) const {
  std::u16string value;
  if (!contents_->Find(key, value)) return defaultValue;
  const std::u16string_view text = Unquoted(value).substr(0, kIntegerTextLength);
  return text.empty() ? defaultValue : ParseProfileInteger(text);
}

uint32_t CProfileSection::ReadText(const PluginChar* key, const PluginChar* defaultText,
                                   PluginChar* buffer, uint32_t capacity) const {
  if (buffer == nullptr || capacity == 0) return 0;
  std::u16string value;
  std::u16string_view text;
  if (contents_->Find(key, value)) {
    text = Unquoted(value);
  } else {
    text = View(defaultText);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  }
  const std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
  text.copy(buffer, count);
  buffer[count] = 0;
  return static_cast<uint32_t>(count);
}

bool CProfileSection::ReadBytes(const PluginChar* key, void* data, uint32_t size) const {
  std::u16string text;
  if (!contents_->Find(key, text)) return false;
  // The bytes, then the checksum; like Windows, whatever follows the checksum is ignored.
  const std::size_t length = 2 * static_cast<std::size_t>(size) + 2;
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (HexDigit(text[i]) < 0) return false;
  }
  std::string bytes(size, '\0');
  uint32_t sum = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const int byte = HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]);
    bytes[i] = static_cast<char>(byte);
    sum += static_cast<uint32_t>(byte);
  }
  const std::size_t check = length - 2;
  const auto stored = static_cast<uint32_t>(HexDigit(text[check]) * 16 + HexDigit(text[check + 1]));
  if (stored != (sum & 0xFFu)) return false;
  bytes.copy(static_cast<char*>(data), size);
  return true;
}

int32_t ReadProfileInt(const PluginChar* section, const PluginChar* key, int32_t defaultValue,
                       const PluginChar* fileName) {
  return CProfileSection(section, fileName).ReadInt(key, defaultValue);
}

uint32_t ReadProfileText(const PluginChar* section, const PluginChar* key,
                         const PluginChar* defaultText, PluginChar* buffer, uint32_t capacity,
                         const PluginChar* fileName) {
  return CProfileSection(section, fileName).ReadText(key, defaultText, buffer, capacity);
}

bool ReadProfileBytes(const PluginChar* section, const PluginChar* key, void* data, uint32_t size,
                      const PluginChar* fileName) {
  return CProfileSection(section, fileName).ReadBytes(key, data, size);
}

bool ProfileSectionExists(const PluginChar* section, const PluginChar* fileName) {
  std::string text;
  return section != nullptr && ReadFile(fileName, text) &&
         CIniText(std::move(text)).HasSection(View(section));
}

bool IniCanHold(std::u16string_view section, std::u16string_view key) {
  return CIniText(std::string()).Set(section, key, u"0");
}

bool WriteProfileText(const PluginChar* section, const PluginChar* key, const PluginChar* value,
                      const PluginChar* fileName) {
  const ProfileValue one{key, value, nullptr, 0};
  return WriteProfileValues(section, &one, 1, fileName);
}

bool WriteProfileBytes(const PluginChar* section, const PluginChar* key, const void* data,
                       uint32_t size, const PluginChar* fileName) {
  const ProfileValue one{key, nullptr, data, size};
  return WriteProfileValues(section, &one, 1, fileName);
}

bool WriteProfileValues(const PluginChar* section, const ProfileValue* values, std::size_t count,
                        const PluginChar* fileName) {
  if (fileName == nullptr || *fileName == 0 || section == nullptr) return false;
  if (count == 0) return true;
  std::vector<std::u16string> texts;
  texts.reserve(count);
  CIniText check{std::string()};
  for (std::size_t i = 0; i < count; ++i) {
    const ProfileValue& value = values[i];
    if (value.key == nullptr || (value.text == nullptr && value.data == nullptr && value.size != 0))
      return false;
    texts.push_back(value.text != nullptr ? std::u16string(View(value.text))
                                          : StructText(value.data, value.size));
    // A text that cannot be stored is refused before the file is touched (or made).
    if (!check.Set(View(section), View(value.key), texts.back())) return false;
  }
  return RewriteFileAtomically(ToUtf8(View(fileName)), [&](std::string& contents) {
    CIniText text(std::move(contents));
    for (std::size_t i = 0; i < count; ++i) {
      if (!text.Set(View(section), View(values[i].key), texts[i])) return false;
    }
    contents = text.Text();
    return true;
  });
}

}  // namespace platform
