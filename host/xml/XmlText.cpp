#include "host/xml/XmlText.h"

#include <expat.h>

#include <utility>
#include <vector>

#include "platform/linux/Utf.h"

namespace hostxml {
namespace {

class CDocumentReader {
 public:
  CDocumentReader() : parser_(XML_ParserCreate("UTF-8")) {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &CDocumentReader::OnStart, &CDocumentReader::OnEnd);
    XML_SetStartDoctypeDeclHandler(parser_, &CDocumentReader::OnDoctype);
  }
  ~CDocumentReader() { XML_ParserFree(parser_); }
  CDocumentReader(const CDocumentReader&) = delete;
  CDocumentReader& operator=(const CDocumentReader&) = delete;

  std::unique_ptr<enXml> Read(std::string_view text, std::string& error) {
    if (parser_ == nullptr) {
      error = "cannot create the XML parser";
      return nullptr;
    }
    if (text.size() > kMaxDocumentBytes) {
      error = "the document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
      return nullptr;
    }
    const XML_Status status =
        XML_Parse(parser_, text.data(), static_cast<int>(text.size()), XML_TRUE);
    if (status != XML_STATUS_OK) {
      const std::string where = "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
                                ", column " + std::to_string(XML_GetCurrentColumnNumber(parser_)) +
                                ": ";
      error = where + (failure_.empty() ? XML_ErrorString(XML_GetErrorCode(parser_)) : failure_);
      return nullptr;
    }
    return std::move(root_);
  }

 private:
  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<CDocumentReader*>(data)->Start(name, attributes);
  }
  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto* reader = static_cast<CDocumentReader*>(data);
    if (!reader->open_.empty()) reader->open_.pop_back();
  }
  static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
    static_cast<CDocumentReader*>(data)->Fail("document type declarations are not accepted");
  }

  void Fail(std::string message) {
    if (failure_.empty()) failure_ = std::move(message);
    XML_StopParser(parser_, XML_FALSE);
  }

  void Start(const XML_Char* name, const XML_Char** attributes) {
    if (open_.size() >= kMaxDepth) {
      Fail("elements are nested deeper than " + std::to_string(kMaxDepth) + " levels");
      return;
    }
    auto element = std::make_unique<enXml>();
    const std::u16string elementName = platform::FromUtf8(name);
    element->name.assign(elementName.begin(), elementName.end());
    for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
      const std::string_view value(pair[1]);
      if (value.size() > kMaxAttributeBytes) {
        Fail("attribute \"" + std::string(pair[0]) + "\" is longer than " +
             std::to_string(kMaxAttributeBytes) + " bytes");
        return;
      }
      const std::u16string attributeName = platform::FromUtf8(pair[0]);
      const std::u16string attributeValue = platform::FromUtf8(value);
      // Appended, not set: names that differ only in case are different XML attributes.
      element->attributes.emplace_back(WideString(attributeName.begin(), attributeName.end()),
                                       WideString(attributeValue.begin(), attributeValue.end()));
    }
    enXml* added = element.get();
    if (open_.empty()) {
      root_ = std::move(element);
    } else {
      open_.back()->AddChild(element.release());
    }
    open_.push_back(added);
  }

  XML_Parser parser_;
  std::unique_ptr<enXml> root_;
  std::vector<enXml*> open_;
  std::string failure_;
};

bool IsNameStart(char16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0xC0;
}

bool IsXmlName(const WideString& name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (const PluginChar c : name) {
    const bool ok = IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
    if (!ok || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return false;
  }
  return true;
}

// Appends text, escaped for an attribute value in double quotes; false for a character that
// XML cannot carry.
bool AppendEscaped(std::string& out, const WideString& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low surrogate without its high one
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      out += platform::ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(&text[i]), 2));
      ++i;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // Kept as references: a parser would turn the raw characters into blanks.
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += platform::ToUtf8(std::u16string_view(&c, 1));
    }
  }
  return true;
}

std::string Utf8(const WideString& text) {
  return platform::ToUtf8(std::u16string_view(text.data(), text.size()));
}

}  // namespace

std::unique_ptr<enXml> ReadXmlText(std::string_view text, std::string& error) {
  error.clear();
  CDocumentReader reader;
  return reader.Read(text, error);
}

bool WriteXmlText(const enXml& root, std::string& text, std::string& error) {
  text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  error.clear();
  // Walked with a stack of its own: the depth of a tree built in memory has no limit.
  struct CVisit {
    const enXml* element;
    bool closing;
  };
  std::vector<CVisit> pending = {{&root, false}};
  std::size_t depth = 0;
  while (!pending.empty()) {
    const CVisit visit = pending.back();
    pending.pop_back();
    const enXml& element = *visit.element;
    if (visit.closing) {
      --depth;
      text += std::string(2 * depth, ' ') + "</" + Utf8(element.name) + ">\n";
      continue;
    }
    if (!IsXmlName(element.name)) {
      error = "\"" + Utf8(element.name) + "\" is not an XML element name";
      return false;
    }
    text += std::string(2 * depth, ' ') + "<" + Utf8(element.name);
    for (const XmlAttribute& attribute : element.attributes) {
      if (!IsXmlName(attribute.first)) {
        error = "\"" + Utf8(attribute.first) + "\" is not an XML attribute name";
        return false;
      }
      text += " " + Utf8(attribute.first) + "=\"";
      if (!AppendEscaped(text, attribute.second)) {
        error = "attribute \"" + Utf8(attribute.first) + "\" of <" + Utf8(element.name) +
                "> holds a character that XML cannot carry";
        return false;
      }
      text += "\"";
    }
    if (element.FirstChild() == nullptr) {
      text += "/>\n";
      continue;
    }
    text += ">\n";
    ++depth;
    pending.push_back({&element, true});
    // Children are pushed last first, so that they come off the stack in order.
    std::vector<const enXml*> children;
    for (const enXml* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      children.push_back(child);
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      pending.push_back({*child, false});
    }
  }
  return true;
}

}  // namespace hostxml
