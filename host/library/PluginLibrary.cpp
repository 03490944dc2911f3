#include "host/library/PluginLibrary.h"

#include <unistd.h>

#include "host/CommandError.h"

namespace cli {

std::string ProgramLibraryPath(const std::string& file) {
  // In the build tree the library sits beside the program; installed, it is in the library
  // folder, found from the program's own.
  const std::string folder = platform::ExecutableDirectory();
  const std::string beside = folder + "/" + file;
  const std::string installed = folder + "/" BANDREJECT_INSTALLED_LIBRARY_FOLDER "/" + file;
  return access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0 ? installed
                                                                                   : beside;
}

std::unique_ptr<CPluginLibrary> CPluginLibrary::Load(const std::string& path) {
  // A bare name is a file here, not a name for the loader to search for.
  const std::string file = path.empty() ? ProgramLibraryPath(platform::PluginLibraryFileName())
                           : path.find('/') == std::string::npos ? "./" + path
                                                                 : path;
  std::string error;
  auto library = platform::CDynamicLibrary::Open(file, error);
  if (!library) throw CCommandError("cannot load the plug-in: " + error);
  return std::unique_ptr<CPluginLibrary>(new CPluginLibrary(std::move(library), file));
}

CPluginLibrary::CPluginLibrary(std::unique_ptr<platform::CDynamicLibrary> library, std::string path)
    : library_(std::move(library)), path_(std::move(path)) {
  if (const char* missing = Bind(*library_)) {
    throw CCommandError(path_ + " is not the band-reject plug-in: it does not export " + missing);
  }
}

CSettingsRecord CPluginLibrary::Copy(const PluginSettings& source) const {
  PluginSettings* copy = nullptr;
  if (CopySettings(&copy, &source) != 1 || copy == nullptr) {
    throw CCommandError("the plug-in could not make a settings record");
  }
  return CSettingsRecord(copy, Free);
}

}  // namespace cli
