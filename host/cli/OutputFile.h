// An output written under a temporary name beside its target and renamed over the target only
// when it is complete, so that a failure never leaves a partial file behind.
#pragma once

#include <string>

namespace cli {

class COutputFile {
 public:
  // Creates the temporary file. Throws CCommandError naming target when it cannot.
  explicit COutputFile(const std::string& target);
  // Removes the temporary file unless Commit succeeded.
  ~COutputFile();
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  // The open descriptor of the temporary file; whoever takes it closes it.
  int TakeDescriptor();
  // Writes bytes to the temporary file. Throws CCommandError naming the target when it cannot.
  void Write(const std::string& bytes);
  // The temporary file's name, for writers that open the file themselves.
  const std::string& TemporaryPath() const { return temporary_; }
  // Renames the temporary file to the target. Throws CCommandError when it cannot.
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
  bool committed_ = false;
};

}  // namespace cli
