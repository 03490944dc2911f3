// The hosts' XML text reader on arbitrary text, the writer on what it reads, and a save of two
// values into the text. The whole input is the document.
//
// Checked: the reader takes any text without a fault, a tree it makes is written out (or
// refused with a message), and a written document reads back to a tree that writes the same;
// values saved into the document's own text (or refused with a message) read back as saved.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "host/xml/XmlText.h"

using fuzz::Check;

namespace {

#define T(text) BANDREJECT_TEXT(text)

// Sets two values of the element a/b, made where missing, and reads them back from the text.
void CheckSavedValues(const std::string& document) {
  const std::vector<std::u16string> path = {u"a", u"b"};
  const std::vector<std::u16string> names = {u"v", u"W"};
  hostxml::CXmlValuesText values;
  std::string error;
  Check(values.Read(document, path, names, error), "a document read whole is refused for values");
  enXml* element = values.Element(true);
  element->SetValueInt(T("v"), -7);
  element->SetValueString(T("w"), T("<&\"'\u00E9\u03A9>"));
  std::string saved;
  if (!values.Write(saved, error)) {
    Check(!error.empty(), "a save was refused without a message");
    return;
  }
  hostxml::CXmlValuesText again;
  Check(again.Read(saved, path, names, error), "a saved document does not read back");
  const enXml* read = again.Element(false);
  Check(read != nullptr, "the saved element is missing");
  int32_t number = 0;
  WideString text;
  Check(read->GetValueInt(T("V"), number) && number == -7, "a saved number reads back changed");
  Check(read->GetValueString(T("w"), text) && text == T("<&\"'\u00E9\u03A9>"),
        "a saved text reads back changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string document(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::unique_ptr<enXml> tree =
      hostxml::ReadXmlText(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (tree == nullptr) {
    Check(!error.empty(), "a document was refused without a message");
    return 0;
  }
  CheckSavedValues(document);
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
