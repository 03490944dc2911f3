/*
 * Ties a dlopen handle to an object whose destructor closes it, and finds the executable's folder
 * through /proc.
 */
#include "platform/loader/DynamicLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace platform {

std::unique_ptr<CDynamicLibrary> CDynamicLibrary::Open(const std::string& path,
                                                       std::string& error) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
  // library's symbols out of libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = dlerror();
    error = message != nullptr ? message : "cannot load " + path;
    return nullptr;
  }
  return std::unique_ptr<CDynamicLibrary>(new CDynamicLibrary(handle));
}

CDynamicLibrary::~CDynamicLibrary() { dlclose(handle_); }

void* CDynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  // readlink writes no terminator, so the returned length must bound the string.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string result(path, static_cast<std::size_t>(length));
  const std::size_t slash = result.rfind('/');
  // /opt/host/app gives /opt/host, while /app keeps its slash and gives /.
  return slash == std::string::npos ? "." : result.substr(0, slash == 0 ? 1 : slash);
}

const char* PluginLibraryFileName() { return "libbandreject.so"; }

}  // namespace platform
