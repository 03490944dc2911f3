// Loading a shared library at run time, as a host loads the plug-in.
#pragma once

#include <memory>
#include <string>

namespace platform {

class CDynamicLibrary {
 public:
  // Loads the library at path (UTF-8); null with a message in error when it cannot.
  static std::unique_ptr<CDynamicLibrary> Open(const std::string& path, std::string& error);
  ~CDynamicLibrary();
  CDynamicLibrary(const CDynamicLibrary&) = delete;
  CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

  // The exported symbol's address, or null.
  void* Symbol(const char* name) const;

 private:
  explicit CDynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// The folder of the running executable (UTF-8), without a trailing separator.
std::string ExecutableDirectory();

// The file name of the plug-in library on this platform.
const char* PluginLibraryFileName();

}  // namespace platform
