// A folder and a registry key of one test's own, both removed when the test ends. On Linux the
// library's registry hive is pointed into the folder meanwhile.
#pragma once

#include <filesystem>
#include <string>

#include "bandreject/bandreject.h"

using TestWideString = std::basic_string<PluginChar>;

class CScratch {
 public:
  CScratch();
  ~CScratch();
  CScratch(const CScratch&) = delete;
  CScratch& operator=(const CScratch&) = delete;

  // A file in the folder, as the library takes paths.
  TestWideString File(const char* name) const;
  std::filesystem::path Path(const char* name) const { return folder_ / name; }

  // The file's bytes; empty when it does not exist.
  std::string Read(const char* name) const;
  void Write(const char* name, const std::string& bytes) const;

  // A sub-key of HKEY_CURRENT_USER that no other test uses.
  HKEY Root() const { return HKEY_CURRENT_USER; }
  const PluginChar* Key() const { return key_.c_str(); }

 private:
  std::filesystem::path folder_;
  TestWideString key_;
};

TestWideString Wide(const char* text);
