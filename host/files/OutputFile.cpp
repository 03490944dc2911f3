#include "host/files/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "host/CommandError.h"

namespace cli {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// The temporary files of this process, for a signal handler: fixed storage, since a handler
// may neither allocate nor follow pointers that another thread frees.
// Zero-initialised, so they stay untouched (and take no memory) until used.
constexpr int kSlots = 1024;
std::atomic<int> slotStates[kSlots];  // 0 free, 1 being filled, 2 listed
char slotPaths[kSlots][PATH_MAX];

int ListTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slotStates[i].compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
    slotStates[i].store(2);
    return i;
  }
  return -1;  // more at once than listed: such a file is still removed on a normal exit
}

void UnlistTemporary(int slot) {
  if (slot >= 0) slotStates[slot].store(0);
}

const char kSuffix[] = ".tmp";

// The process that wrote a temporary file named ".NAME.PID-N.tmp" for target name NAME, or 0
// when entry is no such name.
pid_t WriterOf(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  const std::size_t suffix = sizeof kSuffix - 1;
  if (entry.size() <= prefix.size() + suffix || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - suffix, suffix, kSuffix) != 0) {
    return 0;
  }
  const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix);
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos ||
      middle.find_first_not_of("0123456789-") != std::string::npos ||
      middle.find('-', dash + 1) != std::string::npos || dash + 1 == middle.size()) {
    return 0;
  }
  const long pid = std::strtol(middle.c_str(), nullptr, 10);
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// The entries of each folder that may be temporary files (".*.tmp"), read when this process
// first writes into the folder, so that a batch of thousands of outputs in one folder reads it
// once rather than once per output. Whatever appears there later is a live run's, or this
// process's own. Taken by the outputs they may belong to.
class CLeftoverNames {
 public:
  // The entries of folder that may be temporary files of name; each is handed out once.
  std::vector<std::string> Take(const std::string& folder, const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = folders_.find(folder);
    if (found == folders_.end()) found = folders_.emplace(folder, Read(folder)).first;
    std::vector<std::string>& entries = found->second;
    const std::string prefix = "." + name + ".";
    std::vector<std::string> taken;
    for (auto entry = entries.begin(); entry != entries.end();) {
      if (entry->compare(0, prefix.size(), prefix) != 0) {
        ++entry;
        continue;
      }
      taken.push_back(std::move(*entry));
      entry = entries.erase(entry);
    }
    return taken;
  }

 private:
  static std::vector<std::string> Read(const std::string& folder) {
    std::vector<std::string> entries;
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) return entries;
    const std::size_t suffix = sizeof kSuffix - 1;
    while (const dirent* entry = readdir(directory)) {
      const std::size_t length = std::strlen(entry->d_name);
      if (entry->d_name[0] == '.' && length > suffix &&
          std::strcmp(entry->d_name + length - suffix, kSuffix) == 0) {
        entries.emplace_back(entry->d_name);
      }
    }
    closedir(directory);
    return entries;
  }

  std::mutex lock_;
  std::map<std::string, std::vector<std::string>> folders_;
};

// Removes the temporary files of earlier runs for name in folder whose writer is gone: its
// process no longer runs and nothing holds the file's lock. A live run's files are kept.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  static CLeftoverNames leftovers;
  for (const std::string& entry : leftovers.Take(folder, name)) {
    const pid_t writer = WriterOf(entry, name);
    if (writer == 0 || writer == getpid()) continue;
    if (kill(writer, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + entry;
    // Opened without waiting: a named pipe planted under such a name would block an open for
    // reading until someone writes to it. Only a plain file of this user is ours to remove.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) continue;
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      unlink(path.c_str());
    }
    close(descriptor);
  }
}

// The file a chain of symbolic links ends at (path itself when it is none); the end may not
// exist yet.
std::string EndOfLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    if (hops == 40) throw CCommandError("cannot write " + path + ": " + std::strerror(ELOOP));
    char link[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), link, sizeof link - 1);
    if (length < 0) throw CCommandError("cannot write " + path + ": " + std::strerror(errno));
    link[length] = '\0';
    const std::size_t slash = current.rfind('/');
    current = link[0] == '/' || slash == std::string::npos ? std::string(link)
                                                           : current.substr(0, slash + 1) + link;
  }
}

}  // namespace

void RemoveTemporaryFiles() {
  for (int i = 0; i < kSlots; ++i) {
    if (slotStates[i].load() == 2) unlink(slotPaths[i]);
  }
}

COutputFile::COutputFile(const std::string& target) {
  // A device or a named pipe (/dev/null, a FIFO, /dev/stdout) is written where it is: a rename
  // would put a plain file in its place.
  struct stat given {};
  const bool known = stat(target.c_str(), &given) == 0;
  // Audio written over a disk is never what was meant.
  if (known && S_ISBLK(given.st_mode)) throw CCommandError(target + ": is a block device");
  if (known && !S_ISREG(given.st_mode) && !S_ISDIR(given.st_mode)) {
    descriptor_ = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor_ < 0)
      throw CCommandError("cannot write " + target + ": " + std::strerror(errno));
    target_ = temporary_ = target;
    inPlace_ = true;
    return;
  }
  target_ = EndOfLinks(target);
  struct stat existing {};
  const bool exists = stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw CCommandError(target + ": is a directory");
  // As cp does: an existing file the user may not write is not replaced behind their back.
  if (exists && access(target_.c_str(), W_OK) != 0) {
    throw CCommandError("cannot write " + target + ": " + std::strerror(errno));
  }
  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  RemoveStaleTemporaries(folder, name);
  // Made with the mode it ends with, so that a private output is never readable by others
  // meanwhile; when it is to go to another owner, with only the owner's part of it until then.
  const bool otherOwner = exists && (existing.st_uid != geteuid() || existing.st_gid != getegid());
  const mode_t mode = !exists ? 0666 : existing.st_mode & (otherOwner ? 0700 : 0777);
  // Hidden, unique per process and per file; O_EXCL never reuses a name that exists.
  for (;;) {
    temporary_ = folder + "." + name + "." + std::to_string(getpid()) + "-" +
                 std::to_string(temporaryCounter++) + kSuffix;
    slot_ = ListTemporary(temporary_);
    descriptor_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor_ >= 0) break;
    const int error = errno;
    UnlistTemporary(slot_);
    slot_ = -1;
    if (error != EEXIST)
      throw CCommandError("cannot write " + target + ": " + std::strerror(error));
  }
  flock(descriptor_, LOCK_EX | LOCK_NB);  // marks the file as a live run's
  if (exists) {
    // Only the owner's group, or root any owner; a failure leaves this process's own. Then the
    // whole mode, which the umask may have narrowed and chown clears set-id bits of.
    if (otherOwner) (void)!fchown(descriptor_, existing.st_uid, existing.st_gid);
    fchmod(descriptor_, existing.st_mode & 07777);
  }
}

COutputFile::~COutputFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!committed_ && !inPlace_) unlink(temporary_.c_str());
  UnlistTemporary(slot_);
}

int COutputFile::TakeDescriptor() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

void COutputFile::Write(const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw CCommandError("cannot write " + target_ + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

void COutputFile::Commit() {
  if (descriptor_ >= 0) {
    close(descriptor_);
    descriptor_ = -1;
  }
  if (inPlace_) {
    committed_ = true;
    return;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw CCommandError("cannot write " + target_ + ": " + std::strerror(errno));
  }
  committed_ = true;
  UnlistTemporary(slot_);
  slot_ = -1;
}

}  // namespace cli
