// The hosts' XML text reader on arbitrary text, and the writer on what it reads. The whole input
// is the document.
//
// Checked: the reader takes any text without a fault, a tree it makes is written out (or
// refused with a message), and a written document reads back to a tree that writes the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "host/xml/XmlText.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string error;
  const std::unique_ptr<enXml> tree =
      hostxml::ReadXmlText(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (tree == nullptr) {
    Check(!error.empty(), "a document was refused without a message");
    return 0;
  }
  std::string text;
  if (!hostxml::WriteXmlText(*tree, text, error)) {
    Check(!error.empty(), "a tree was refused without a message");
    return 0;
  }
  const std::unique_ptr<enXml> again = hostxml::ReadXmlText(text, error);
  Check(again != nullptr, "a written document does not read back");
  std::string textAgain;
  Check(hostxml::WriteXmlText(*again, textAgain, error), "a tree read back cannot be written");
  Check(textAgain == text, "a written document reads back to another tree");
  return 0;
}
