// Whole-file reads and atomic, serialised rewrites, for the Linux registry hive and INI files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// Files larger than this are refused unread, by the readers and the rewriter below: an INI file
// or a hive of that size is no settings file, and parsing one takes several times its size.
constexpr std::size_t kLargestFile = std::size_t{16} << 20;

enum class FileReadResult { kRead, kMissing, kFailed, kTooLarge };

// Which file a path names, and its state: every rewrite below puts a new file in place, so a
// file with the same identity still has the contents read before.
struct CFileIdentity {
  unsigned long long device = 0, inode = 0, size = 0;
  long long modifiedSeconds = 0, modifiedNanoseconds = 0;
  bool operator==(const CFileIdentity& other) const;
};

// Reads the whole file at path (UTF-8) into contents; identity, when given, is the file read.
// kTooLarge, with contents empty, for a file beyond kLargestFile.
FileReadResult ReadWholeFile(const std::string& path, std::string& contents,
                             CFileIdentity* identity = nullptr);

// Reads the open file fd from its current position to its end into contents. A file whose
// size says it is larger than limit is not read at all (kTooLarge); one that grows beyond the
// limit while it is read (or a device that never ends) is refused once it has. kFailed leaves
// the system's reason in errno.
FileReadResult ReadOpenFile(int fd, std::string& contents, std::size_t limit);

// The identity of the file at path now; false when there is none.
bool IdentifyFile(const std::string& path, CFileIdentity& identity);

// Rewrites the file at path under an exclusive lock that every writer through this function
// takes, so two writers, in this process or others, never lose each other's changes. edit gets
// the current contents (empty when the file is new) and changes them in place; when it returns
// false nothing is written. The new contents go to a temporary file in the same folder that is
// flushed to disk and renamed over the old one, so a crash leaves either the old or the new file;
// a temporary file that a crashed writer left is removed by the next writer.
// Returns false when the file could not be locked or written, is larger than kLargestFile, or
// edit refused.
bool RewriteFileAtomically(const std::string& path,
                           const std::function<bool(std::string& contents)>& edit);

// The lock of RewriteFileAtomically on the file at path (made empty when missing), held while
// the object lives, for a writer that puts the new file in place itself: read the current
// contents through Descriptor, then rename the new file over path before letting go.
class CFileLock {
 public:
  explicit CFileLock(const std::string& path);
  ~CFileLock();
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;

  // -1, with errno telling why, when the file could not be opened or locked.
  int Descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace platform
