// The registry hive of the Linux build in memory, and its text form in the hive file.
//
// The file is ASCII lines: a header line, then each key with its values:
//   bandreject-registry 1
//   key HKEY_CURRENT_USER "Software" "Band Reject"
//   value "DryOut" 0 ff7f0000
// Names are quoted; printable ASCII stands for itself except " and \, which are escaped with \,
// and every other UTF-16 code unit is written \uXXXX. Data is hexadecimal, "-" when empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct CHiveValue {
  std::u16string name;
  uint32_t type = 0;
  std::string data;
};

struct CHiveKey {
  uint32_t root = 0;  // index of the predefined root key, 0 = HKEY_CLASSES_ROOT ...
  std::vector<std::u16string> path;
  std::vector<CHiveValue> values;
};

class CRegistryHive {
 public:
  static constexpr uint32_t kRootCount = 4;

  // False, leaving the hive empty, when text is not a well-formed hive. Empty text is an empty
  // hive.
  bool Parse(const std::string& text);
  std::string Format() const;

  // Names compare without regard to the case of A-Z; an empty path is the root itself, which
  // always exists.
  bool HasKey(uint32_t root, const std::vector<std::u16string>& path) const;
  // Adds the key and every missing key above it; true when something was added.
  bool AddKey(uint32_t root, const std::vector<std::u16string>& path);
  const CHiveValue* FindValue(uint32_t root, const std::vector<std::u16string>& path,
                              const std::u16string& name) const;
  // Sets the value of an existing key, keeping the stored spelling of its name; false when the
  // key does not exist.
  bool SetValue(uint32_t root, const std::vector<std::u16string>& path, const std::u16string& name,
                uint32_t type, const std::string& data);

 private:
  CHiveKey* FindKey(uint32_t root, const std::vector<std::u16string>& path);
  const CHiveKey* FindKey(uint32_t root, const std::vector<std::u16string>& path) const;

  // The root keys' own values live here, their paths empty.
  std::vector<CHiveKey> keys_;
};

bool HiveNamesMatch(const std::u16string& a, const std::u16string& b);

}  // namespace platform
