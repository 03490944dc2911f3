/*
 * Turns one flat fuzzer input into typed pieces and gives the targets their scratch files and
 * their way to fail. A single read position moves forward through the input, so the order of
 * Field() and Rest() calls fixes which bytes each piece gets. Field bytes usually go on through
 * Wide(), while raw content goes to WriteFile() under a path from ScratchFile(). Failures in the
 * folder and file helpers end in Check(), which aborts.
 */
#include "fuzz/FuzzInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {

std::string CFuzzInput::Field() {
  const std::size_t start = position_;
  while (position_ < size_ && data_[position_] != 0) ++position_;
  std::string field(data_ + start, position_ - start);
  // Steps over the zero byte; at the end of the input there is none, and staying at size_ makes
  // later fields empty.
  if (position_ < size_) ++position_;
  return field;
}

std::string CFuzzInput::Rest() {
  std::string rest(data_ + position_, size_ - position_);
  position_ = size_;
  return rest;
}

std::u16string Wide(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC0 && lead < 0xE0 ? 2
                                                             : 1;
    bool whole = length > 1 && i + length <= bytes.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    }
    // Keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; whole && k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    // A zero would end the text where the code under test sees it.
    if (!whole || code == 0) {
      // Only the lead is consumed, so the next byte is read afresh: C3 41 gives 00C3, 0041.
      text.push_back(lead);
      ++i;
      continue;
    }
    if (code > 0xFFFF) {
      // U+1F600 leaves 0xF600, giving D83D and DE00. The masks keep codes above U+10FFFF inside
      // the surrogate ranges too.
      code -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + ((code >> 10) & 0x3FF)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return text;
}

namespace {

class CScratchFolder {
 public:
  CScratchFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "bandreject-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so path_ is taken from pattern only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) Check(false, "cannot make a scratch folder");
    path_ = pattern;
  }
  ~CScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::string ScratchFile(const char* name) {
  static const CScratchFolder folder;
  return folder.Path() + "/" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Check(fd >= 0, "cannot open a scratch file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop resumes at done; a count of zero stops
    // the run instead of looping forever.
    const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    Check(count > 0, "cannot write a scratch file");
    done += static_cast<std::size_t>(count);
  }
  close(fd);
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
