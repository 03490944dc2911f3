// The plug-in library as this host loads it at run time: the exports it calls, looked up by
// name, and the settings records it gets from them.
#pragma once

#include <memory>
#include <string>

#include "bandreject/bandreject.h"
#include "host/PluginExports.h"
#include "platform/loader/DynamicLibrary.h"

namespace cli {

class CPluginLibrary;

// A settings record made by the library and released with its Free. The host writes the three
// fields it overrides and otherwise only passes the address.
class CSettingsRecord {
 public:
  CSettingsRecord(PluginSettings* record, FreeProc free) : record_(record), free_(free) {}
  ~CSettingsRecord() {
    if (record_ != nullptr) free_(record_);
  }
  CSettingsRecord(CSettingsRecord&& other) noexcept : record_(other.record_), free_(other.free_) {
    other.record_ = nullptr;
  }
  CSettingsRecord(const CSettingsRecord&) = delete;
  CSettingsRecord& operator=(const CSettingsRecord&) = delete;
  CSettingsRecord& operator=(CSettingsRecord&&) = delete;

  PluginSettings* get() const { return record_; }
  PluginSettings* operator->() const { return record_; }

 private:
  PluginSettings* record_;
  FreeProc free_;
};

class CPluginLibrary : public CPluginExports {
 public:
  // Loads the library at path, or the one beside this program when path is empty. Throws
  // CCommandError when it cannot be loaded or lacks an export.
  static std::unique_ptr<CPluginLibrary> Load(const std::string& path);

  const std::string& Path() const { return path_; }

  // A new record holding the same values as source (no effects).
  CSettingsRecord Copy(const PluginSettings& source) const;

 private:
  CPluginLibrary(std::unique_ptr<platform::CDynamicLibrary> library, std::string path);

  std::unique_ptr<platform::CDynamicLibrary> library_;
  std::string path_;
};

// A library of this program's, file: the one beside the running program, or in the
// installation's library folder when installed.
std::string ProgramLibraryPath(const std::string& file);

}  // namespace cli
