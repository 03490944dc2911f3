#include "platform/loader/DynamicLibrary.h"

#include <windows.h>

#include <vector>

namespace platform {
namespace {

std::wstring Widen(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::vector<wchar_t> wide(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
  return std::wstring(wide.data());
}

std::string Narrow(const std::wstring& text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::vector<char> narrow(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  return std::string(narrow.data());
}

}  // namespace

std::unique_ptr<CDynamicLibrary> CDynamicLibrary::Open(const std::string& path,
                                                       std::string& error) {
  HMODULE module = LoadLibraryW(Widen(path).c_str());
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
    if (length < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::wstring result(path.data());
  const std::size_t slash = result.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "." : Narrow(result.substr(0, slash));
}

const char* PluginLibraryFileName() { return "BandReject.dll"; }

}  // namespace platform
