// A benchmark's scratch folder, removed with everything in it when the program ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class CScratchFolder {
 public:
  // Makes TMPDIR/prefix-XXXXXX (/tmp without TMPDIR).
  explicit CScratchFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~CScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
