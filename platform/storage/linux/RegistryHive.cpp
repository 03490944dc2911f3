#include "RegistryHive.h"

#include <cstddef>
#include <unordered_set>

namespace platform {
namespace {

const char kHeader[] = "bandreject-registry 1";
const char* const kRootNames[CRegistryHive::kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                           "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendQuoted(std::string& out, const std::u16string& name) {
  out.push_back('"');
  for (const char16_t unit : name) {
    if (unit == '"' || unit == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(unit));
    } else if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexDigits[(unit >> shift) & 15]);
    }
  }
  out.push_back('"');
}

// Reads the line's tokens one by one; every reader fails on anything out of form.
class CLineReader {
 public:
  explicit CLineReader(const std::string& line) : line_(line) {}

  bool AtEnd() const { return position_ == line_.size(); }

  // A run of non-blank characters after exactly one blank (none at the start).
  bool Word(std::string& word) {
    if (!Separator()) return false;
    const std::size_t start = position_;
    while (position_ < line_.size() && line_[position_] != ' ') ++position_;
    word.assign(line_, start, position_ - start);
    return !word.empty();
  }

  bool Quoted(std::u16string& name) {
    if (!Separator() || position_ >= line_.size() || line_[position_] != '"') return false;
    ++position_;
    name.clear();
    while (position_ < line_.size()) {
      const char c = line_[position_++];
      if (c == '"') return true;
      if (c != '\\') {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
          return false;
        }
        name.push_back(static_cast<char16_t>(c));
        continue;
      }
      if (position_ >= line_.size()) return false;
      const char escaped = line_[position_++];
      if (escaped == '"' || escaped == '\\') {
        name.push_back(static_cast<char16_t>(escaped));
        continue;
      }
      if (escaped != 'u' || line_.size() - position_ < 4) return false;
      uint32_t unit = 0;
      for (int k = 0; k < 4; ++k) {
        const int digit = HexValue(line_[position_++]);
        if (digit < 0) return false;
        unit = unit * 16 + static_cast<uint32_t>(digit);
      }
      name.push_back(static_cast<char16_t>(unit));
    }
    return false;
  }

 private:
  bool Separator() {
    if (position_ == 0) return true;
    if (position_ >= line_.size() || line_[position_] != ' ') return false;
    ++position_;
    return true;
  }

  const std::string& line_;
  std::size_t position_ = 0;
};

bool ParseType(const std::string& word, uint32_t& type) {
  if (word.size() > 10) return false;
  uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  type = static_cast<uint32_t>(value);
  return true;
}

bool ParseData(const std::string& word, std::string& data) {
  data.clear();
  if (word == "-") return true;
  if (word.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < word.size(); i += 2) {
    const int high = HexValue(word[i]);
    const int low = HexValue(word[i + 1]);
    if (high < 0 || low < 0) return false;
    data.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// A key's root and path, or a value's name, in one form for every spelling: A-Z folded to
// lower case, components joined by backslashes (which no component holds).
std::u16string Folded(uint32_t root, const std::vector<std::u16string>& path) {
  std::u16string folded(1, static_cast<char16_t>(u'0' + root));
  for (const std::u16string& component : path) {
    folded.push_back(u'\\');
    for (const char16_t c : component) {
      folded.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
    }
  }
  return folded;
}

bool PathsMatch(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!HiveNamesMatch(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

bool HiveNamesMatch(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char16_t c) -> char16_t {
      return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c - 'A' + 'a') : c;
    };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool CRegistryHive::Parse(const std::string& text) {
  keys_.clear();
  if (text.empty()) return true;
  std::vector<CHiveKey> keys;
  // Seen so far, to refuse a key or a value that appears twice without a quadratic search.
  std::unordered_set<std::u16string> keysSeen;
  std::unordered_set<std::u16string> valuesSeen;
  std::size_t start = 0;
  bool headerSeen = false;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;  // every line ends with a line feed
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!headerSeen) {
      if (line != kHeader) return false;
      headerSeen = true;
      continue;
    }
    CLineReader reader(line);
    std::string word;
    if (!reader.Word(word)) return false;
    if (word == "key") {
      CHiveKey key;
      std::string root;
      if (!reader.Word(root)) return false;
      key.root = kRootCount;
      for (uint32_t r = 0; r < kRootCount; ++r) {
        if (root == kRootNames[r]) key.root = r;
      }
      if (key.root == kRootCount) return false;
      while (!reader.AtEnd()) {
        std::u16string component;
        if (!reader.Quoted(component) || component.empty() ||
            component.find(u'\\') != std::u16string::npos) {
          return false;
        }
        key.path.push_back(std::move(component));
      }
      if (!keysSeen.insert(Folded(key.root, key.path)).second) return false;
      valuesSeen.clear();
      keys.push_back(std::move(key));
    } else if (word == "value") {
      if (keys.empty()) return false;
      CHiveValue value;
      std::string type;
      std::string data;
      if (!reader.Quoted(value.name) || !reader.Word(type) || !ParseType(type, value.type) ||
          !reader.Word(data) || !ParseData(data, value.data) || !reader.AtEnd()) {
        return false;
      }
      if (!valuesSeen.insert(Folded(0, {value.name})).second) return false;
      keys.back().values.push_back(std::move(value));
    } else {
      return false;
    }
  }
  keys_ = std::move(keys);
  return true;
}

std::string CRegistryHive::Format() const {
  std::string out = std::string(kHeader) + "\n";
  for (const CHiveKey& key : keys_) {
    out += "key ";
    out += kRootNames[key.root];
    for (const std::u16string& component : key.path) {
      out.push_back(' ');
      AppendQuoted(out, component);
    }
    out.push_back('\n');
    for (const CHiveValue& value : key.values) {
      out += "value ";
      AppendQuoted(out, value.name);
      out += " " + std::to_string(value.type) + " ";
      if (value.data.empty()) out.push_back('-');
      for (const char byte : value.data) {
        out.push_back(kHexDigits[static_cast<unsigned char>(byte) >> 4]);
        out.push_back(kHexDigits[static_cast<unsigned char>(byte) & 15]);
      }
      out.push_back('\n');
    }
  }
  return out;
}

const CHiveKey* CRegistryHive::FindKey(uint32_t root,
                                       const std::vector<std::u16string>& path) const {
  for (const CHiveKey& key : keys_) {
    if (key.root == root && PathsMatch(key.path, path)) return &key;
  }
  return nullptr;
}

CHiveKey* CRegistryHive::FindKey(uint32_t root, const std::vector<std::u16string>& path) {
  return const_cast<CHiveKey*>(static_cast<const CRegistryHive*>(this)->FindKey(root, path));
}

bool CRegistryHive::HasKey(uint32_t root, const std::vector<std::u16string>& path) const {
  return path.empty() || FindKey(root, path) != nullptr;
}

bool CRegistryHive::AddKey(uint32_t root, const std::vector<std::u16string>& path) {
  bool added = false;
  std::vector<std::u16string> prefix;
  for (const std::u16string& component : path) {
    prefix.push_back(component);
    if (FindKey(root, prefix) != nullptr) continue;
    CHiveKey key;
    key.root = root;
    key.path = prefix;
    keys_.push_back(std::move(key));
    added = true;
  }
  return added;
}

const CHiveValue* CRegistryHive::FindValue(uint32_t root, const std::vector<std::u16string>& path,
                                           const std::u16string& name) const {
  const CHiveKey* key = FindKey(root, path);
  if (key == nullptr) return nullptr;
  for (const CHiveValue& value : key->values) {
    if (HiveNamesMatch(value.name, name)) return &value;
  }
  return nullptr;
}

bool CRegistryHive::SetValue(uint32_t root, const std::vector<std::u16string>& path,
                             const std::u16string& name, uint32_t type, const std::string& data) {
  CHiveKey* key = FindKey(root, path);
  if (key == nullptr && path.empty()) {
    keys_.push_back(CHiveKey{root, {}, {}});
    key = &keys_.back();
  }
  if (key == nullptr) return false;
  for (CHiveValue& value : key->values) {
    if (!HiveNamesMatch(value.name, name)) continue;
    value.type = type;
    value.data = data;
    return true;
  }
  key->values.push_back(CHiveValue{name, type, data});
  return true;
}

}  // namespace platform
