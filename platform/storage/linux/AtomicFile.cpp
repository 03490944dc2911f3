#include "platform/storage/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

bool WriteAll(int fd, const std::string& contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t count = write(fd, contents.data() + done, contents.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

class CFileDescriptor {
 public:
  explicit CFileDescriptor(int fd) : fd_(fd) {}
  ~CFileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  CFileDescriptor(const CFileDescriptor&) = delete;
  CFileDescriptor& operator=(const CFileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens path and locks it, making sure the lock is on the file that path names now: another
// writer may have renamed a new file over it while this one waited. Every retry means another
// writer has finished, so the loop ends. created tells whether this call made the file.
int OpenLocked(const std::string& path, bool& created) {
  for (;;) {
    created = false;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      created = fd >= 0;
    }
    if (fd < 0) return -1;
    int locked;
    do {
      locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat opened;
    struct stat named;
    if (locked == 0 && fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      return fd;
    }
    // Not the file path names now, even when this call made it: another writer has put its
    // new file there, which is not ours to remove.
    const int error = errno;
    close(fd);
    if (locked != 0) {
      errno = error;
      return -1;
    }
  }
}

CFileIdentity IdentityOf(const struct stat& status) {
  CFileIdentity identity;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.size = static_cast<unsigned long long>(status.st_size);
  identity.modifiedSeconds = status.st_mtim.tv_sec;
  identity.modifiedNanoseconds = status.st_mtim.tv_nsec;
  return identity;
}

// A temporary file is the file's name, this marker and six letters or digits from mkstemp: a
// name no user file beside it is likely to have, since leftovers of that form get removed.
constexpr char kTemporaryMarker[] = ".bandreject-";
constexpr char kTemporaryPattern[] = "XXXXXX";

bool IsTemporaryOf(const char* entry, const std::string& name) {
  const std::string prefix = name + kTemporaryMarker;
  const std::size_t patternLength = sizeof kTemporaryPattern - 1;
  if (std::strlen(entry) != prefix.size() + patternLength ||
      prefix.compare(0, prefix.size(), entry, prefix.size()) != 0) {
    return false;
  }
  for (const char* c = entry + prefix.size(); *c != 0; ++c) {
    const bool letterOrDigit =
        (*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
    if (!letterOrDigit) return false;
  }
  return true;
}

// Temporary files of path are made only under its lock, so one that exists while this process
// holds the lock was left by a writer that died before renaming it.
void RemoveLeftovers(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;
  // Only plain files of this user: whatever else has such a name is not ours to remove.
  while (const dirent* entry = readdir(directory)) {
    struct stat status;
    if (IsTemporaryOf(entry->d_name, name) &&
        fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == geteuid()) {
      unlinkat(dirfd(directory), entry->d_name, 0);
    }
  }
  closedir(directory);
}

}  // namespace

namespace {

bool RewriteLocked(const std::string& path, int locked,
                   const std::function<bool(std::string& contents)>& edit) {
  std::string contents;
  if (ReadOpenFile(locked, contents, kLargestFile) != FileReadResult::kRead) return false;
  if (!edit(contents)) return false;

  RemoveLeftovers(path);
  std::string temporary = path + kTemporaryMarker + kTemporaryPattern;
  CFileDescriptor output(mkstemp(temporary.data()));
  if (output.get() < 0) return false;
  struct stat original;
  const bool written = fstat(locked, &original) == 0 &&
                       fchmod(output.get(), original.st_mode & 07777) == 0 &&
                       WriteAll(output.get(), contents) && fsync(output.get()) == 0 &&
                       rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) {
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
  }
  return written;
}

}  // namespace

FileReadResult ReadOpenFile(int fd, std::string& contents, std::size_t limit) {
  contents.clear();
  struct stat status;
  if (fstat(fd, &status) != 0) return FileReadResult::kFailed;
  if (static_cast<unsigned long long>(status.st_size) > limit) {
    return FileReadResult::kTooLarge;
  }
  contents.reserve(static_cast<std::size_t>(status.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FileReadResult::kFailed;
    if (count == 0) return FileReadResult::kRead;
    if (contents.size() + static_cast<std::size_t>(count) > limit) {
      contents.clear();
      contents.shrink_to_fit();
      return FileReadResult::kTooLarge;
    }
    contents.append(chunk, static_cast<std::size_t>(count));
  }
}

CFileLock::CFileLock(const std::string& path) {
  bool created = false;
  descriptor_ = OpenLocked(path, created);
}

CFileLock::~CFileLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool CFileIdentity::operator==(const CFileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modifiedSeconds == other.modifiedSeconds &&
         modifiedNanoseconds == other.modifiedNanoseconds;
}

FileReadResult ReadWholeFile(const std::string& path, std::string& contents,
                             CFileIdentity* identity) {
  contents.clear();
  CFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno == ENOENT ? FileReadResult::kMissing : FileReadResult::kFailed;
  struct stat status;
  if (identity != nullptr) {
    if (fstat(file.get(), &status) != 0) return FileReadResult::kFailed;
    *identity = IdentityOf(status);
  }
  return ReadOpenFile(file.get(), contents, kLargestFile);
}

bool IdentifyFile(const std::string& path, CFileIdentity& identity) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  identity = IdentityOf(status);
  return true;
}

bool RewriteFileAtomically(const std::string& path,
                           const std::function<bool(std::string& contents)>& edit) {
  bool created = false;
  CFileDescriptor locked(OpenLocked(path, created));
  if (locked.get() < 0) return false;
  const bool written = RewriteLocked(path, locked.get(), edit);
  // A file made only to be locked goes again when nothing was put in its place, so that a
  // failed write leaves the folder as it was; the lock still held keeps other writers off.
  if (!written && created) {
    const int error = errno;
    unlink(path.c_str());
    errno = error;
  }
  return written;
}

}  // namespace platform
