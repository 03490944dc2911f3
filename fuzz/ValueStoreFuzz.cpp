// ReadValues and WriteValues with arbitrary type strings over the INI and XML backends. Fields:
// the backend ("x" for XML, anything else INI), the INI section, the type string, one field per
// name (at most kMaxValues), then the storage: the INI file's content, or for XML one child per
// line, "name=value" (a line without "=" is a child without a "Value" attribute).
//
// Checked: any type string and storage is read and written without a fault; what is written
// reads back the same (XML: integers, strings and byte blocks; INI: integers under plain names).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IniText.h"
#include "fuzz/FuzzInput.h"
#include "platform/Utf.h"
#include "platform/storage/ProfileFile.h"
#include "settings/NumberText.h"
#include "settings/ValueStore.h"

using fuzz::Check;

namespace {

constexpr std::size_t kMaxValues = 8;
constexpr std::size_t kTypesWalked = 1023;
// Byte counts beyond this are left out: their size is the storage's to choose, not a fault.
constexpr int32_t kLargestBlock = 1 << 16;

enum class Kind { kInteger, kFloat, kDouble, kString, kLss, kNone };

Kind Classify(const std::u16string& token) {
  const struct {
    const char16_t* text;
    Kind kind;
  } kKeywords[] = {{u"UINT", Kind::kInteger},  {u"DWORD", Kind::kInteger},
                   {u"INT", Kind::kInteger},   {u"FLOAT", Kind::kFloat},
                   {u"DOUBLE", Kind::kDouble}, {u"STRING", Kind::kString},
                   {u"LSS", Kind::kLss}};
  for (const auto& keyword : kKeywords) {
    if (settings::NamesMatch(token.c_str(), keyword.text)) return keyword.kind;
  }
  return Kind::kNone;
}

// The tokens as the store walks them.
std::vector<Kind> Tokens(const std::u16string& types) {
  const std::u16string walked = types.substr(0, std::min(types.find(u'\0'), kTypesWalked));
  std::vector<Kind> kinds;
  std::size_t start = 0;
  for (;;) {
    if (start >= walked.size()) break;
    const std::size_t blank = walked.find(u' ', start);
    kinds.push_back(Classify(walked.substr(start, blank - start)));
    if (blank == std::u16string::npos) break;
    start = blank + 1;
  }
  return kinds;
}

struct CSlot {
  int32_t integer = 3;
  float single = 0.25f;
  double twice = -1.5;
  WideString text = BANDREJECT_TEXT("before");
  LssValue block = {0, nullptr};
  ~CSlot() { delete[] block.data; }

  void* For(Kind kind) {
    switch (kind) {
      case Kind::kInteger:
        return &integer;
      case Kind::kFloat:
        return &single;
      case Kind::kDouble:
        return &twice;
      case Kind::kString:
        return &text;
      case Kind::kLss:
        return &block;
      case Kind::kNone:
        break;
    }
    return nullptr;  // the store must not touch it
  }
};

struct CPlace {
  const char16_t* fileName = nullptr;
  const char16_t* section = nullptr;
  enXml* element = nullptr;
};

using Store = int32_t (*)(const PluginChar*, const PluginChar*, HKEY, enXml*,
                          const PluginChar* const*, const PluginChar*, ...);

void Call(Store store, const CPlace& place, const PluginChar* const* names,
          const std::u16string& types, const std::vector<Kind>& kinds, CSlot* slots) {
  void* p[kMaxValues] = {};
  for (std::size_t i = 0; i < kinds.size(); ++i) p[i] = slots[i].For(kinds[i]);
  store(place.fileName, place.section, nullptr, place.element, names, types.c_str(), p[0], p[1],
        p[2], p[3], p[4], p[5], p[6], p[7]);
}

WideString Prefixed(const char16_t* prefix, const std::u16string& name) {
  return WideString(prefix) + name;
}

// Names as each stored value goes under, for telling whether two tokens share a place.
std::vector<std::u16string> StoredNames(const std::vector<Kind>& kinds,
                                        const std::vector<std::u16string>& names) {
  std::vector<std::u16string> stored;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == Kind::kLss) {
      stored.push_back(Prefixed(u"SIZE_LSS_", names[i]));
      stored.push_back(Prefixed(u"DATA_LSS_", names[i]));
    } else if (kinds[i] != Kind::kNone) {
      stored.push_back(names[i]);
    }
  }
  return stored;
}

// INI files compare names without their surrounding blanks; the XML tree with them.
bool AllDistinct(const std::vector<std::u16string>& names, bool xml) {
  auto key = [xml](const std::u16string& name) {
    return xml ? name : std::u16string(platform::TrimBlanks(name));
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (settings::NamesMatch(key(names[i]).c_str(), key(names[j]).c_str())) return false;
    }
  }
  return true;
}

bool Plain(const std::u16string& name) {
  if (name.empty()) return false;
  for (const char16_t c : name) {
    const bool letterOrDigit =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!letterOrDigit) return false;
  }
  return true;
}

void BuildElement(enXml& element, const std::string& content) {
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(start, end - start);
    const std::size_t equals = line.find('=');
    enXml* child = new enXml;
    child->name = fuzz::Wide(line.substr(0, equals));
    element.AddChild(child);
    if (equals != std::string::npos) {
      child->SetAttribute(BANDREJECT_TEXT("Value"), fuzz::Wide(line.substr(equals + 1)));
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::CFuzzInput input(data, size);
  const bool xml = input.Field() == "x";
  const std::u16string section = fuzz::Wide(input.Field());
  const std::u16string types = fuzz::Wide(input.Field());
  const std::vector<Kind> kinds = Tokens(types);
  if (kinds.size() > kMaxValues) return 0;
  std::vector<std::u16string> names(kMaxValues);
  for (std::size_t i = 0; i < kinds.size(); ++i) names[i] = fuzz::Wide(input.Field());
  const std::string content = input.Rest();
  const PluginChar* namePointers[kMaxValues];
  for (std::size_t i = 0; i < kMaxValues; ++i) namePointers[i] = names[i].c_str();

  static const std::string path = fuzz::ScratchFile("values.ini");
  static const std::u16string fileName = platform::FromUtf8(path);
  enXml element;
  CPlace place;
  if (xml) {
    BuildElement(element, content);
    place.element = &element;
  } else {
    fuzz::WriteFile(path, content);
    place.fileName = fileName.c_str();
    place.section = section.c_str();
  }

  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] != Kind::kLss) continue;
    const WideString sizeName = Prefixed(u"SIZE_LSS_", names[i]);
    int32_t blockSize = 0;
    if (xml) {
      element.GetValueInt(sizeName.c_str(), blockSize);
    } else {
      blockSize = platform::ReadProfileInt(section.c_str(), sizeName.c_str(), 0, fileName.c_str());
    }
    if (blockSize > kLargestBlock) return 0;
  }

  std::unique_ptr<CSlot[]> read(new CSlot[kMaxValues]);
  Call(ReadValues, place, namePointers, types, kinds, read.get());
  Call(WriteValues, place, namePointers, types, kinds, read.get());
  std::unique_ptr<CSlot[]> again(new CSlot[kMaxValues]);
  Call(ReadValues, place, namePointers, types, kinds, again.get());

  if (!AllDistinct(StoredNames(kinds, names), xml)) return 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const CSlot& first = read[i];
    const CSlot& second = again[i];
    if (!xml && !Plain(names[i])) continue;
    switch (kinds[i]) {
      case Kind::kInteger:
        Check(first.integer == second.integer, "an integer reads back otherwise");
        break;
      case Kind::kString:
        if (xml) Check(first.text == second.text, "a string reads back otherwise");
        break;
      case Kind::kLss:
        Check(first.block.size == second.block.size, "a byte count reads back otherwise");
        Check(first.block.size <= 0 || std::memcmp(first.block.data, second.block.data,
                                                   static_cast<std::size_t>(first.block.size)) == 0,
              "a byte block reads back otherwise");
        break;
      default:
        break;
    }
  }
  return 0;
}
