#include "host/files/InputList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/CommandError.h"
#include "host/files/SoundFiles.h"

namespace cli {

std::vector<std::string> ReadInputList(const std::string& path, ListSeparator separator) {
  const bool standard = IsStandardStream(path);
  const int descriptor = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const std::string name = standard ? "standard input" : path;
  if (descriptor < 0) throw CCommandError("cannot read " + name + ": " + std::strerror(errno));
  std::string text;
  char chunk[65536];
  int error = 0;
  for (;;) {
    const ssize_t n = read(descriptor, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  if (!standard) close(descriptor);
  if (error != 0) throw CCommandError("cannot read " + name + ": " + std::strerror(error));

  // No name holds a NUL: a list of lines that does is one that find -print0 wrote.
  if (separator == ListSeparator::Line && text.find('\0') != std::string::npos) {
    throw CUsageError(name + " holds NUL characters: for names that each end in one, give -0");
  }
  const char end = separator == ListSeparator::Nul ? '\0' : '\n';
  std::vector<std::string> names;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t stop = text.find(end, start);
    if (stop == std::string::npos) stop = text.size();
    // A line of a list written on Windows ends in CR LF: the CR is no part of the name.
    std::size_t length = stop - start;
    if (separator == ListSeparator::Line && length > 0 && text[stop - 1] == '\r') --length;
    if (length > 0) names.push_back(text.substr(start, length));
    start = stop + 1;
  }
  return names;
}

}  // namespace cli
