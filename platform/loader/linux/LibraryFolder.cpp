/*
 * Asks the loader which loaded object contains an address, then cuts the file name off its path.
 */
#include "platform/loader/LibraryFolder.h"

#include <dlfcn.h>

namespace platform {

std::string LibraryFolderOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return ".";
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // /libx.so gives /, not an empty text.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace platform
