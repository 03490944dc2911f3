// What the fuzz targets share: an input cut into fields, wide text from bytes, a scratch folder
// and a check that stops the run with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The input as fields: every field but the last ends at a zero byte; Rest() is all that is
// left. A field missing at the end of the input is empty.
class CFuzzInput {
 public:
  CFuzzInput(const uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data)), size_(size) {}

  std::string Field();
  std::string Rest();

 private:
  const char* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// UTF-8 read leniently, so that every UTF-16 code unit can be reached: sequences are decoded
// without checking for surrogates or overlong forms (a surrogate's three bytes give that lone
// surrogate), code points above U+FFFF become a surrogate pair, and a byte that starts no
// sequence (or would give a zero) stands for itself.
std::u16string Wide(const std::string& bytes);

// A file in a folder of this process's own, removed at exit.
std::string ScratchFile(const char* name);

// Writes bytes to path whole; stops the run when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);

// Stops the run with the message when the condition does not hold: libFuzzer reports the
// abort with the input that caused it.
void Check(bool condition, const char* what);

}  // namespace fuzz
