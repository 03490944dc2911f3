// An output written under a temporary name beside its target and renamed over the target only
// when it is complete, so that a failure never leaves a partial file behind. A target that is
// a symbolic link is written through to the file it names; an existing target keeps its mode
// and, where the process may set it, its owner. A device or a named pipe is written directly.
//
// Every temporary file is listed where a signal handler can find it: RemoveTemporaryFiles,
// safe in a handler, removes those of this process. A temporary file is named after the
// process that writes it and held under a lock while written, so a later run can tell the
// leftovers of a run that has gone, and removes them, from those of a live one.
#pragma once

#include <string>

namespace cli {

class COutputFile {
 public:
  // Creates the temporary file. Throws CCommandError naming target when it cannot, or when
  // an existing target may not be written.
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
  std::string target_;  // the file written: the end of any chain of symbolic links
  std::string temporary_;
  int descriptor_ = -1;
  int slot_ = -1;  // in the list of temporary files
  bool committed_ = false;
  bool inPlace_ = false;  // a device or a named pipe, written directly
};

// Removes every temporary file of this process that is not yet committed. Async-signal-safe.
void RemoveTemporaryFiles();

}  // namespace cli
