/*
 * Ties a LoadLibraryW module to an object whose destructor frees it, converting between the
 * interface's UTF-8 paths and the system's wide text.
 */
#include "platform/loader/DynamicLibrary.h"

#include <windows.h>

#include <vector>

#include "platform/WideText.h"

namespace platform {

std::unique_ptr<CDynamicLibrary> CDynamicLibrary::Open(const std::string& path,
                                                       std::string& error) {
  HMODULE module = LoadLibraryW(WideText(path).c_str());
  if (module == nullptr) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return std::unique_ptr<CDynamicLibrary>(new CDynamicLibrary(module));
}

CDynamicLibrary::~CDynamicLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* CDynamicLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string ExecutableDirectory() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return ".";
    // A truncated path returns the full buffer size, so only a smaller length proves that it
    // fitted; otherwise the buffer doubles, from 260 to 520 characters, and the call repeats.
    if (length < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::wstring result(path.data());
  // Either kind of separator ends the folder, so C:\Host\app.exe gives C:\Host.
  const std::size_t slash = result.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "." : Utf8Text(result.substr(0, slash));
}

const char* PluginLibraryFileName() { return "BandReject.dll"; }

}  // namespace platform
