/*
 * Creates, fills and finally renames a temporary file, with descriptor_ and committed_ recording
 * how far it has come. The bytes go in through Write or through whoever called TakeDescriptor,
 * after which Write has no descriptor left to use. Commit comes last; without it the destructor
 * removes the file.
 */
#include "host/cli/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/cli/CommandError.h"

namespace cli {

namespace {
std::atomic<unsigned> temporaryCounter{0};
}

COutputFile::COutputFile(const std::string& target) : target_(target) {
  struct stat status {};
  // Renaming a file over a directory fails, which would otherwise show only in Commit, after all
  // the work.
  if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    throw CCommandError(target + ": is a directory");
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // Hidden, unique per process and per file; O_EXCL never reuses a name that exists.
  for (;;) {
    // Process 812 writing out/a.wav as its first file gets out/.a.wav.812-0.tmp. The shared folder
    // matters, as rename cannot cross file systems.
    temporary_ = folder + "." + name + "." + std::to_string(getpid()) + "-" +
                 std::to_string(temporaryCounter++) + ".tmp";
    descriptor_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) return;
    if (errno != EEXIST) {
      throw CCommandError("cannot write " + target + ": " + std::strerror(errno));
    }
  }
}

COutputFile::~COutputFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!committed_) unlink(temporary_.c_str());
}

int COutputFile::TakeDescriptor() {
  const int descriptor = descriptor_;
  // Keeps the destructor and Commit from closing a descriptor that now belongs to the caller.
  descriptor_ = -1;
  return descriptor;
}

void COutputFile::Write(const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    // write may take only part of the bytes, so each round goes on from where the last one
    // stopped.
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
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw CCommandError("cannot write " + target_ + ": " + std::strerror(errno));
  }
  committed_ = true;
}

}  // namespace cli
