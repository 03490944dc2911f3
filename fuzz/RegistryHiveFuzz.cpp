// The registry hive file on arbitrary content. Fields: a sub-key path below HKEY_CURRENT_USER,
// a value name, the value's type (one byte) and data, then the hive file's content.
//
// Checked: a hive that parses formats to text that parses to the same hive; through the
// registry functions, a hive file that does not parse is refused and left as it is, and one that
// does gains exactly the key and the value set, everything else kept.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "RegistryHive.h"
#include "fuzz/FuzzInput.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/Registry.h"

using fuzz::Check;

namespace {

constexpr uint32_t kCurrentUser = 1;

// As the registry functions split a sub-key path.
std::vector<std::u16string> Components(const std::u16string& path) {
  std::vector<std::u16string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

void ExerciseHive(const std::string& content) {
  platform::CRegistryHive hive;
  if (!hive.Parse(content)) return;
  const std::string formatted = hive.Format();
  platform::CRegistryHive again;
  Check(again.Parse(formatted), "a formatted hive does not parse");
  Check(again.Format() == formatted, "a formatted hive formats differently");
}

void ExerciseFile(const std::u16string& subKey, const std::u16string& name, uint32_t type,
                  const std::string& bytes, const std::string& content) {
  static const std::string path = [] {
    std::string file = fuzz::ScratchFile("registry");
    setenv("BANDREJECT_REGISTRY", file.c_str(), 1);
    return file;
  }();
  fuzz::WriteFile(path, content);

  platform::CRegistryHive expected;
  const bool parses = expected.Parse(content);
  HKEY key = nullptr;
  const int32_t created = platform::CreateRegistryKey(HKEY_CURRENT_USER, subKey.c_str(), &key);
  std::string stored;
  if (!subKey.empty() && subKey.front() == u'\\') {
    Check(created != platform::kRegistrySuccess, "a path starting with a backslash was taken");
    return;
  }
  if (!parses) {
    Check(created == platform::kRegistryCorrupt, "a broken hive was not reported");
    Check(platform::ReadWholeFile(path, stored) == platform::FileReadResult::kRead &&
              stored == content,
          "a broken hive was changed");
    return;
  }
  Check(created == platform::kRegistrySuccess, "a key could not be created in a good hive");
  Check(
      platform::SetRegistryValue(key, name.c_str(), type, bytes.data(),
                                 static_cast<uint32_t>(bytes.size())) == platform::kRegistrySuccess,
      "a value could not be set");
  char readBack[64];
  uint32_t size = sizeof readBack;
  uint32_t readType = 0;
  Check(platform::QueryRegistryValue(key, name.c_str(), &readType, readBack, &size) ==
                platform::kRegistrySuccess &&
            readType == type && std::string(readBack, size) == bytes,
        "a value reads back otherwise");
  Check(platform::CloseRegistryKey(key) == platform::kRegistrySuccess, "a key did not close");

  const std::vector<std::u16string> components = Components(subKey);
  expected.AddKey(kCurrentUser, components);
  expected.SetValue(kCurrentUser, components, name, type, bytes);
  Check(platform::ReadWholeFile(path, stored) == platform::FileReadResult::kRead &&
            stored == expected.Format(),
        "the hive file holds more or less than the change");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::CFuzzInput input(data, size);
  const std::u16string subKey = fuzz::Wide(input.Field());
  const std::u16string name = fuzz::Wide(input.Field());
  const std::string typeField = input.Field();
  const uint32_t type = typeField.empty() ? 0 : static_cast<unsigned char>(typeField[0]);
  const std::string bytes = input.Field().substr(0, 64);
  const std::string content = input.Rest();
  ExerciseHive(content);
  ExerciseFile(subKey, name, type, bytes, content);
  return 0;
}
