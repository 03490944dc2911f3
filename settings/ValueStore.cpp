/*
 * Moves a list of typed variables between the caller and one of three stores: an XML element, the
 * registry or an INI file. ReadValues and WriteValues pick the store from their arguments;
 * WalkTypes pairs each keyword in types with its name and pointer and hands the three to a
 * callback. XML values and INI reads are handled token by token inside that callback, while INI
 * writes and both registry directions first collect their entries and then pass them to the
 * platform layer in one call. Nothing is kept between calls.
 */
#include "settings/ValueStore.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "platform/storage/ProfileFile.h"
#include "platform/storage/Registry.h"
#include "settings/NumberText.h"

namespace {

// Working buffers, terminator included.
constexpr std::size_t kTypesCapacity = 1024;
constexpr std::size_t kIniStringCapacity = 1024;
// A FLOAT or DOUBLE text is parsed from at most this many characters.
constexpr std::size_t kNumberTextLength = 99;

enum class Keyword { kInteger, kFloat, kDouble, kString, kLss, kNone };

Keyword Classify(const PluginChar* token) {
  struct Entry {
    const PluginChar* text;
    Keyword keyword;
  };
  static const Entry kKeywords[] = {
      {BANDREJECT_TEXT("UINT"), Keyword::kInteger},  {BANDREJECT_TEXT("DWORD"), Keyword::kInteger},
      {BANDREJECT_TEXT("INT"), Keyword::kInteger},   {BANDREJECT_TEXT("FLOAT"), Keyword::kFloat},
      {BANDREJECT_TEXT("DOUBLE"), Keyword::kDouble}, {BANDREJECT_TEXT("STRING"), Keyword::kString},
      {BANDREJECT_TEXT("LSS"), Keyword::kLss},
  };
  // A token has to match as a whole: "dword" is an integer keyword, "INTS" is none.
  for (const Entry& entry : kKeywords) {
    if (settings::NamesMatch(token, entry.text)) return entry.keyword;
  }
  return Keyword::kNone;
}

// Calls visit(keyword, name, pointer) once per token of types.
template <typename Visit>
void WalkTypes(const PluginChar* types, const PluginChar* const* names, va_list arguments,
               Visit visit) {
  // Tokens are cut by writing terminators into the text, so the walk works on a copy and leaves
  // the caller's types alone.
  PluginChar buffer[kTypesCapacity];
  std::size_t length = 0;
  while (length < kTypesCapacity - 1 && types[length] != 0) ++length;
  std::memcpy(buffer, types, length * sizeof(PluginChar));
  buffer[length] = 0;

  PluginChar* token = buffer;
  std::size_t index = 0;
  // Two blanks in a row enclose an empty token, so "INT  FLOAT" takes three names and three
  // pointers; a blank at the very end adds no token, since the loop stops at the terminator behind
  // it.
  while (*token != 0) {
    PluginChar* blank = token;
    while (*blank != 0 && *blank != ' ') ++blank;
    // Noted before the blank is overwritten: afterwards the end of a token and the end of the list
    // look the same.
    const bool more = *blank == ' ';
    *blank = 0;
    // Fetched before the keyword is known, so that an unknown one still uses up its argument and
    // the later tokens keep theirs. The list can be walked once only; after that the caller may
    // just end it.
    void* pointer = va_arg(arguments, void*);
    visit(Classify(token), names[index++], pointer);
    if (!more) break;
    token = blank + 1;
  }
}

// Builds the two keys of an LSS value: the name "State" gives "SIZE_LSS_State" and
// "DATA_LSS_State". Readers and writers must use the same prefixes.
WideString Prefixed(const char* prefix, const PluginChar* name) {
  WideString result;
  for (; *prefix != 0; ++prefix) result.push_back(static_cast<PluginChar>(*prefix));
  return result + name;
}

// A byte count read from storage; a negative one counts as no bytes.
uint8_t* NewLssBytes(int32_t& size) {
  // The size is corrected in the caller's variable too, so that the count it stores matches the
  // block. The block starts zeroed, and a size of 0 still gives a non-null pointer that has to be
  // released.
  if (size < 0) size = 0;
  return new uint8_t[static_cast<std::size_t>(size)]();
}

// ---- XML backend

void ReadXml(enXml* element, Keyword keyword, const PluginChar* name, void* pointer) {
  switch (keyword) {
    case Keyword::kInteger:
      element->GetValueInt(name, *static_cast<int32_t*>(pointer));
      break;
    case Keyword::kFloat:
      element->GetValueFloat(name, *static_cast<float*>(pointer));
      break;
    case Keyword::kDouble:
      element->GetValueDouble(name, *static_cast<double*>(pointer));
      break;
    case Keyword::kString:
      element->GetValueString(name, *static_cast<WideString*>(pointer));
      break;
    case Keyword::kLss: {
      auto* value = static_cast<LssValue*>(pointer);
      int32_t size = 0;
      if (!element->GetValueInt(Prefixed("SIZE_LSS_", name).c_str(), size)) {
        *value = LssValue{0, nullptr};
        break;
      }
      // Allocated before the size is stored, because the allocation turns a negative size into 0.
      value->data = NewLssBytes(size);
      value->size = size;
      element->GetValueBytes(Prefixed("DATA_LSS_", name).c_str(), value->data,
                             static_cast<std::size_t>(size));
      break;
    }
    case Keyword::kNone:
      break;
  }
}

void WriteXml(enXml* element, Keyword keyword, const PluginChar* name, void* pointer) {
  switch (keyword) {
    case Keyword::kInteger:
      element->SetValueInt(name, *static_cast<int32_t*>(pointer));
      break;
    case Keyword::kFloat:
      element->SetValueFloat(name, *static_cast<float*>(pointer));
      break;
    case Keyword::kDouble:
      element->SetValueDouble(name, *static_cast<double*>(pointer));
      break;
    case Keyword::kString:
      element->SetValueString(name, *static_cast<WideString*>(pointer));
      break;
    case Keyword::kLss: {
      const auto* value = static_cast<const LssValue*>(pointer);
      element->SetValueInt(Prefixed("SIZE_LSS_", name).c_str(), value->size);
      // A negative size is stored as it stands, with no bytes beside it; reading it back gives an
      // empty block.
      element->SetValueBytes(Prefixed("DATA_LSS_", name).c_str(), value->data,
                             value->size > 0 ? static_cast<std::size_t>(value->size) : 0);
      break;
    }
    case Keyword::kNone:
      break;
  }
}

// ---- INI backend

template <typename Number>
Number ReadIniNumber(const platform::CProfileSection& ini, const PluginChar* name, Number current) {
  // A missing key reads the default text, so the value comes back at six significant digits.
  const WideString defaultText = settings::FormatDouble(static_cast<double>(current));
  PluginChar text[kIniStringCapacity];
  ini.ReadText(name, defaultText.c_str(), text, kIniStringCapacity);
  // Text that is present but does not begin with a number gives 0, not the current value; only a
  // missing key falls back to that, so 0.123456789 comes back as 0.123457.
  return static_cast<Number>(settings::ParseDouble(text, kNumberTextLength));
}

void ReadIni(const platform::CProfileSection& ini, Keyword keyword, const PluginChar* name,
             void* pointer) {
  switch (keyword) {
    case Keyword::kInteger: {
      auto* value = static_cast<int32_t*>(pointer);
      *value = ini.ReadInt(name, *value);
      break;
    }
    case Keyword::kFloat: {
      auto* value = static_cast<float*>(pointer);
      *value = ReadIniNumber(ini, name, *value);
      break;
    }
    case Keyword::kDouble: {
      auto* value = static_cast<double*>(pointer);
      *value = ReadIniNumber(ini, name, *value);
      break;
    }
    case Keyword::kString: {
      // Holds 1023 characters and the terminator, which bounds the text an INI STRING can return.
      PluginChar text[kIniStringCapacity];
      ini.ReadText(name, BANDREJECT_TEXT(""), text, kIniStringCapacity);
      *static_cast<WideString*>(pointer) = text;
      break;
    }
    case Keyword::kLss: {
      auto* value = static_cast<LssValue*>(pointer);
      // A missing size counts as 0 here and leads to an empty allocated block, where the XML
      // backend gives a null pointer.
      int32_t size = ini.ReadInt(Prefixed("SIZE_LSS_", name).c_str(), 0);
      value->data = NewLssBytes(size);
      value->size = size;
      ini.ReadBytes(Prefixed("DATA_LSS_", name).c_str(), value->data, static_cast<uint32_t>(size));
      break;
    }
    case Keyword::kNone:
      break;
  }
}

// The keys of one INI write, collected so that they go to the file in one write.
class CIniWrites {
 public:
  void AddText(WideString key, WideString text) {
    pending_.push_back({std::move(key), std::move(text), false, nullptr, 0});
  }
  // Keeps the pointer, not a copy: the bytes must stay alive and unchanged until Write has run.
  // Keys and texts are owned by the entry.
  void AddBytes(WideString key, const void* data, uint32_t size) {
    pending_.push_back({std::move(key), WideString(), true, data, size});
  }
  bool Write(const PluginChar* section, const PluginChar* file) const {
    // The entries point into the strings of pending_, so they are built only now, when no further
    // Add can move those strings.
    std::vector<platform::ProfileValue> values;
    values.reserve(pending_.size());
    for (const Pending& p : pending_) {
      // Null text marks an entry of bytes. The flag decides this, not the data pointer, since an
      // empty block may have null data; an empty string still passes non-null text.
      values.push_back({p.key.c_str(), p.bytes ? nullptr : p.text.c_str(), p.data, p.size});
    }
    return platform::WriteProfileValues(section, values.data(), values.size(), file);
  }

 private:
  struct Pending {
    WideString key;
    WideString text;
    bool bytes;
    const void* data;
    uint32_t size;
  };
  std::vector<Pending> pending_;
};

void WriteIni(CIniWrites& writes, Keyword keyword, const PluginChar* name, void* pointer) {
  switch (keyword) {
    case Keyword::kInteger:
      writes.AddText(name, settings::FormatInt(*static_cast<int32_t*>(pointer)));
      break;
    case Keyword::kFloat:
      // Six significant digits are kept: 1234567 is written as "1.23457e+06" and reads back as
      // 1234570.
      writes.AddText(name, settings::FormatDouble(*static_cast<float*>(pointer)));
      break;
    case Keyword::kDouble:
      writes.AddText(name, settings::FormatDouble(*static_cast<double*>(pointer)));
      break;
    case Keyword::kString:
      // Written whole, however long: cutting it to a fixed buffer would lose the rest.
      writes.AddText(name, *static_cast<WideString*>(pointer));
      break;
    case Keyword::kLss: {
      const auto* value = static_cast<const LssValue*>(pointer);
      // Without the test, a size of -1 would become 4294967295 bytes.
      const uint32_t size = value->size > 0 ? static_cast<uint32_t>(value->size) : 0;
      writes.AddText(Prefixed("SIZE_LSS_", name), settings::FormatInt(value->size));
      writes.AddBytes(Prefixed("DATA_LSS_", name), value->data, size);
      break;
    }
    case Keyword::kNone:
      break;
  }
}

// ---- Registry backend: the integer keywords only.

int32_t ReadRegistry(HKEY rootKey, const PluginChar* section, const PluginChar* types,
                     const PluginChar* const* names, va_list arguments) {
  HKEY key = nullptr;
  const int32_t status = platform::OpenRegistryKey(rootKey, section, &key);
  // Leaves before the walk, so no variable has been touched when the key does not open.
  if (status != platform::kRegistrySuccess) return status;
  // Up to 4 bytes of any type land in the variable; a longer value leaves it alone.
  std::vector<platform::RegistryQuery> queries;
  std::vector<uint32_t> sizes;
  WalkTypes(types, names, arguments, [&](Keyword keyword, const PluginChar* name, void* pointer) {
    // The other keywords are skipped only here, after the walk has consumed their name and
    // pointer, so the integers behind them still meet the right variables.
    if (keyword != Keyword::kInteger) return;
    queries.push_back({name, nullptr, pointer, nullptr});
  });
  // Each query needs the address of its own size, set to the 4 bytes its variable can take. The
  // vector gets its full length first, because growing it later would move the sizes and leave
  // those addresses dangling.
  sizes.assign(queries.size(), sizeof(int32_t));
  for (std::size_t i = 0; i < queries.size(); ++i) queries[i].size = &sizes[i];
  platform::QueryRegistryValues(key, queries.data(), queries.size());
  // The result is the status of closing the key; what the single queries found is not passed on.
  return platform::CloseRegistryKey(key);
}

int32_t WriteRegistry(HKEY rootKey, const PluginChar* section, const PluginChar* types,
                      const PluginChar* const* names, va_list arguments) {
  std::vector<platform::RegistryValue> values;
  WalkTypes(types, names, arguments, [&](Keyword keyword, const PluginChar* name, void* pointer) {
    if (keyword != Keyword::kInteger) return;
    // Points straight at the caller's variable, which is read when the values are stored below.
    values.push_back({name, platform::kRegistryTypeNone, pointer, sizeof(int32_t)});
  });
  // The key made and its values stored together: a new key is never left without them.
  const int32_t status =
      platform::StoreRegistryValues(rootKey, section, values.data(), values.size());
  // Turns the registry's status, where success is a code of its own, into the 1 or 0 that
  // WriteValues returns.
  return status == platform::kRegistrySuccess ? 1 : 0;
}

}  // namespace

int32_t ReadValues(const PluginChar* fileName, const PluginChar* section, HKEY rootKey,
                   enXml* element, const PluginChar* const* names, const PluginChar* types, ...) {
  va_list arguments;
  va_start(arguments, types);
  // Stays 0 for XML, for INI and when no backend is given; only the registry reports an error.
  int32_t status = 0;
  if (element != nullptr) {
    WalkTypes(types, names, arguments, [&](Keyword keyword, const PluginChar* name, void* p) {
      ReadXml(element, keyword, name, p);
    });
  } else if (rootKey != nullptr) {
    status = ReadRegistry(rootKey, section, types, names, arguments);
  } else if (fileName != nullptr) {
    const platform::CProfileSection ini(section, fileName);
    WalkTypes(types, names, arguments, [&](Keyword keyword, const PluginChar* name, void* p) {
      ReadIni(ini, keyword, name, p);
    });
  }
  va_end(arguments);
  return status;
}

int32_t WriteValues(const PluginChar* fileName, const PluginChar* section, HKEY rootKey,
                    enXml* element, const PluginChar* const* names, const PluginChar* types, ...) {
  va_list arguments;
  va_start(arguments, types);
  // Stays 1 for an XML element, whose setters are not asked for a result, and when no backend is
  // given and nothing is written.
  int32_t result = 1;
  if (element != nullptr) {
    WalkTypes(types, names, arguments, [&](Keyword keyword, const PluginChar* name, void* p) {
      WriteXml(element, keyword, name, p);
    });
  } else if (rootKey != nullptr) {
    result = WriteRegistry(rootKey, section, types, names, arguments);
  } else if (fileName != nullptr) {
    CIniWrites writes;
    WalkTypes(types, names, arguments, [&](Keyword keyword, const PluginChar* name, void* p) {
      WriteIni(writes, keyword, name, p);
    });
    // Comes after the whole walk, while the caller's LSS blocks, which the collected entries point
    // to, are still alive.
    result = writes.Write(section, fileName) ? 1 : 0;
  }
  va_end(arguments);
  return result;
}
