#include "host/xml/XmlText.h"

#include <expat.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/Utf.h"

namespace hostxml {
namespace {

// Text is handed to the parser in pieces of this size, so that it holds no second copy of it.
constexpr std::size_t kParsePiece = 64u << 10;

const PluginChar kValueAttribute[] = {'V', 'a', 'l', 'u', 'e', 0};

WideString Wide(std::u16string_view text) { return WideString(text.begin(), text.end()); }

std::string Utf8(const WideString& text) {
  return platform::ToUtf8(std::u16string_view(text.data(), text.size()));
}

// Which elements a reader keeps: all of them, or those a CXmlValuesText needs.
struct CSelection {
  const std::vector<std::u16string>* path = nullptr;  // null: keep everything
  const std::vector<std::u16string>* valueNames = nullptr;
  std::vector<CXmlValuesText::CSource>* sources = nullptr;
};

// The largest number of attributes in one tag of text, found by its "=" signs; comments, CDATA
// sections and processing instructions are passed over. The parser keeps every attribute name
// of a tag before it reports the tag, so a tag with too many is refused before parsing.
std::size_t MostAttributesInATag(std::string_view text) {
  std::size_t most = 0;
  std::size_t i = 0;
  const auto skipTo = [&](std::string_view end) {
    const std::size_t found = text.find(end, i);
    i = found == std::string_view::npos ? text.size() : found + end.size();
  };
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    if (rest.rfind("<!--", 0) == 0) {
      skipTo("-->");
    } else if (rest.rfind("<![CDATA[", 0) == 0) {
      skipTo("]]>");
    } else if (rest.rfind("<?", 0) == 0) {
      skipTo("?>");
    } else {
      std::size_t count = 0;
      char quote = 0;
      for (++i; i < text.size() && (quote != 0 || text[i] != '>'); ++i) {
        if (quote != 0) {
          if (text[i] == quote) quote = 0;
        } else if (text[i] == '"' || text[i] == '\'') {
          quote = text[i];
        } else if (text[i] == '=') {
          ++count;
        }
      }
      most = std::max(most, count);
    }
  }
  return most;
}

class CDocumentReader {
 public:
  explicit CDocumentReader(CSelection selection)
      : parser_(XML_ParserCreate(nullptr)), selection_(selection) {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &CDocumentReader::OnStart, &CDocumentReader::OnEnd);
    XML_SetStartDoctypeDeclHandler(parser_, &CDocumentReader::OnDoctype);
    XML_SetXmlDeclHandler(parser_, &CDocumentReader::OnDeclaration);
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
    if (MostAttributesInATag(text) > kMaxNames) {
      error = "a tag holds more than " + std::to_string(kMaxNames) + " attributes";
      return nullptr;
    }
    XML_Status status = XML_STATUS_OK;
    for (std::size_t done = 0; status == XML_STATUS_OK;) {
      const std::size_t piece = std::min(kParsePiece, text.size() - done);
      const bool last = done + piece == text.size();
      status = XML_Parse(parser_, text.data() + done, static_cast<int>(piece), last);
      done += piece;
      if (last) break;
    }
    if (status != XML_STATUS_OK) {
      const std::string where = "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
                                ", column " + std::to_string(XML_GetCurrentColumnNumber(parser_)) +
                                ": ";
      error = where + (failure_.empty() ? XML_ErrorString(XML_GetErrorCode(parser_)) : failure_);
      return nullptr;
    }
    return std::move(root_);
  }

  const std::string& Encoding() const { return encoding_; }

 private:
  // An element the parser is inside of.
  struct COpen {
    enXml* element;      // null when not kept
    std::size_t level;   // kept: 0 for the root, n for the path's nth element, beyond for values
    std::size_t source;  // kept: its entry in the sources
    bool pathChildSeen;
    std::vector<bool> valuesSeen;
  };

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<CDocumentReader*>(data)->Start(name, attributes);
  }
  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    static_cast<CDocumentReader*>(data)->End();
  }
  static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
    static_cast<CDocumentReader*>(data)->Fail("document type declarations are not accepted");
  }
  static void XMLCALL OnDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int) {
    auto* reader = static_cast<CDocumentReader*>(data);
    for (const XML_Char* c = encoding; c != nullptr && *c != 0; ++c) {
      reader->encoding_.push_back(static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
    }
  }

  void Fail(std::string message) {
    if (failure_.empty()) failure_ = std::move(message);
    XML_StopParser(parser_, XML_FALSE);
  }

  bool Matches(const std::u16string& a, const std::u16string& b) const {
    return settings::NamesMatch(reinterpret_cast<const PluginChar*>(a.c_str()),
                                reinterpret_cast<const PluginChar*>(b.c_str()));
  }

  // Whether the element opened below the innermost open one is kept, and as what.
  bool Kept(const std::u16string& name, std::size_t& level) {
    if (selection_.path == nullptr) return true;
    if (open_.empty()) {
      level = 0;
      return true;
    }
    COpen& parent = open_.back();
    const std::size_t depth = selection_.path->size();
    if (parent.element == nullptr || parent.level > depth) return false;
    if (parent.level < depth) {
      if (parent.pathChildSeen || !Matches(name, (*selection_.path)[parent.level])) return false;
      parent.pathChildSeen = true;
      level = parent.level + 1;
      return true;
    }
    for (std::size_t i = 0; i < selection_.valueNames->size(); ++i) {
      if (parent.valuesSeen[i] || !Matches(name, (*selection_.valueNames)[i])) continue;
      parent.valuesSeen[i] = true;
      level = depth + 1;
      return true;
    }
    return false;
  }

  // Counts the names met; false, stopping, beyond the limit.
  bool Known(const XML_Char* name) {
    if (names_.size() < kMaxNames || names_.count(name) != 0) {
      names_.insert(name);
      return true;
    }
    Fail("the document holds more than " + std::to_string(kMaxNames) +
         " different element and attribute names");
    return false;
  }

  void Start(const XML_Char* name, const XML_Char** attributes) {
    if (open_.size() >= kMaxDepth) {
      Fail("elements are nested deeper than " + std::to_string(kMaxDepth) + " levels");
      return;
    }
    if (!Known(name)) return;
    for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
      if (!Known(pair[0])) return;
      if (std::string_view(pair[1]).size() > kMaxAttributeBytes) {
        Fail("attribute \"" + std::string(pair[0]) + "\" is longer than " +
             std::to_string(kMaxAttributeBytes) + " bytes");
        return;
      }
    }
    const std::u16string elementName = platform::FromUtf8(name);
    std::size_t level = 0;
    if (!Kept(elementName, level)) {
      open_.push_back(COpen{nullptr, 0, 0, false, {}});
      return;
    }
    auto element = std::make_unique<enXml>();
    element->name = Wide(elementName);
    CXmlValuesText::CSource source{};
    source.element = element.get();
    const bool values = selection_.path != nullptr && level > selection_.path->size();
    std::size_t index = 0;
    for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2, ++index) {
      const WideString attributeName = Wide(platform::FromUtf8(pair[0]));
      // The selection keeps a value child's "Value" and nothing of the elements above it.
      if (selection_.path != nullptr &&
          (!values || source.hasValue ||
           !settings::NamesMatch(attributeName.c_str(), kValueAttribute))) {
        continue;
      }
      // Appended, not set: names that differ only in case are different XML attributes.
      element->attributes.emplace_back(attributeName, Wide(platform::FromUtf8(pair[1])));
      source.hasValue = true;
      source.valueIndex = index;
      source.value = element->attributes.back().second;
    }
    enXml* added = element.get();
    if (open_.empty()) {
      root_ = std::move(element);
    } else {
      open_.back().element->AddChild(element.release());
    }
    COpen entry{added, level, 0, false, {}};
    if (selection_.path != nullptr && level == selection_.path->size()) {
      entry.valuesSeen.assign(selection_.valueNames->size(), false);
    }
    if (selection_.sources != nullptr) {
      const auto begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
      source.tagBegin = begin;
      source.tagEnd = begin + static_cast<std::size_t>(XML_GetCurrentByteCount(parser_));
      entry.source = selection_.sources->size();
      selection_.sources->push_back(std::move(source));
    }
    open_.push_back(std::move(entry));
  }

  void End() {
    if (open_.empty()) return;
    const COpen& entry = open_.back();
    if (entry.element != nullptr && selection_.sources != nullptr) {
      CXmlValuesText::CSource& source = (*selection_.sources)[entry.source];
      // An empty-element tag ends with no bytes of its own.
      source.emptyTag = XML_GetCurrentByteCount(parser_) == 0;
      source.contentEnd = source.emptyTag
                              ? source.tagEnd
                              : static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
      for (const enXml* child = entry.element->FirstChildElement(); child != nullptr;
           child = child->NextSiblingElement()) {
        ++source.children;
      }
    }
    open_.pop_back();
  }

  XML_Parser parser_;
  CSelection selection_;
  std::unique_ptr<enXml> root_;
  std::vector<COpen> open_;
  std::string failure_;
  std::string encoding_;
  std::unordered_set<std::string> names_;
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

std::string NameError(const char* kind, const WideString& name) {
  return "\"" + Utf8(name) + "\" " +
         (IsXmlName(name) ? std::string("cannot be written in the document's encoding")
                          : std::string("is not an XML ") + kind + " name");
}

// Writes names and values in a document's encoding, and elements laid out as its lines are.
class CTextWriter {
 public:
  // largest: the largest code point the encoding holds as itself (0x7F, 0xFF or 0x10FFFF).
  CTextWriter(char32_t largest, std::string lineBreak, std::string step)
      : largest_(largest), lineBreak_(std::move(lineBreak)), step_(std::move(step)) {}

  // An element name or attribute name; false when it is not an XML name or the encoding cannot
  // hold it.
  bool AppendName(std::string& out, const WideString& name) const {
    if (!IsXmlName(name)) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char32_t c = CodePoint(name, i);
      if (c > largest_) return false;
      Append(out, c);
    }
    return true;
  }

  // An attribute's value, escaped for either quote; characters the encoding cannot hold become
  // character references. False for a character that XML cannot carry.
  bool AppendValue(std::string& out, const WideString& text) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i];
      if (unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') return false;
      if (unit == 0xFFFE || unit == 0xFFFF) return false;
      if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate without its high one
      if (unit >= 0xD800 && unit <= 0xDBFF &&
          (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)) {
        return false;
      }
      const char32_t c = CodePoint(text, i);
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
        case '\'':
          out += "&apos;";
          break;
        // Kept as references: a parser would turn the raw characters into blanks.
        case '\t':
        case '\n':
        case '\r':
          out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
          break;
        default:
          if (c > largest_) {
            out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
          } else {
            Append(out, c);
          }
      }
    }
    return true;
  }

  // The element and everything below it, its lines after the first indented by indent (none
  // when the line break is empty: all on one line). False, with a message, as WriteXmlText.
  bool AppendElement(std::string& out, const enXml& top, const std::string& indent,
                     std::string& error) const {
    // Walked with a stack of its own: the depth of a tree built in memory has no limit.
    struct CVisit {
      const enXml* element;
      std::size_t depth;
      bool closing;
    };
    std::vector<CVisit> pending = {{&top, 0, false}};
    const auto indentOf = [&](std::size_t depth) {
      std::string text = indent;
      for (std::size_t i = 0; i < depth; ++i) text += step_;
      return text;
    };
    bool first = true;
    while (!pending.empty()) {
      const CVisit visit = pending.back();
      pending.pop_back();
      const enXml& element = *visit.element;
      if (!first && !lineBreak_.empty()) out += lineBreak_ + indentOf(visit.depth);
      first = false;
      if (visit.closing) {
        out += "</";
        AppendName(out, element.name);
        out += ">";
        continue;
      }
      out += "<";
      if (!AppendName(out, element.name)) {
        error = NameError("element", element.name);
        return false;
      }
      for (const XmlAttribute& attribute : element.attributes) {
        out += " ";
        if (!AppendName(out, attribute.first)) {
          error = NameError("attribute", attribute.first);
          return false;
        }
        out += "=\"";
        if (!AppendValue(out, attribute.second)) {
          error = "attribute \"" + Utf8(attribute.first) + "\" of <" + Utf8(element.name) +
                  "> holds a character that XML cannot carry";
          return false;
        }
        out += "\"";
      }
      if (element.FirstChild() == nullptr) {
        out += "/>";
        continue;
      }
      out += ">";
      pending.push_back({&element, visit.depth, true});
      // Children are pushed last first, so that they come off the stack in order.
      std::vector<const enXml*> children;
      for (const enXml* child = element.FirstChildElement(); child != nullptr;
           child = child->NextSiblingElement()) {
        children.push_back(child);
      }
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        pending.push_back({*child, visit.depth + 1, false});
      }
    }
    return true;
  }

 private:
  static char32_t CodePoint(const WideString& text, std::size_t& i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i] - 0xDC00);
    }
    return unit;
  }

  void Append(std::string& out, char32_t c) const {
    if (largest_ == 0xFF) {
      out.push_back(static_cast<char>(c));
    } else {
      platform::AppendUtf8(out, c);
    }
  }

  char32_t largest_;
  std::string lineBreak_;
  std::string step_;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the attributes of a start tag stand: the value of each (between its quotes), and the
// end of the last one (or of the name), where another is added. The tag is well-formed: the
// parser has read it.
struct CTagLayout {
  std::vector<std::pair<std::size_t, std::size_t>> values;
  std::size_t afterAttributes = 0;
};

CTagLayout ScanTag(const std::string& text, std::size_t begin, std::size_t end) {
  CTagLayout layout;
  std::size_t i = begin + 1;
  while (i < end && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
  layout.afterAttributes = i;
  for (;;) {
    while (i < end && IsSpace(text[i])) ++i;
    if (i >= end || text[i] == '/' || text[i] == '>') break;
    while (i < end && text[i] != '=') ++i;
    ++i;
    while (i < end && IsSpace(text[i])) ++i;
    const char quote = text[i++];
    const std::size_t valueBegin = i;
    while (i < end && text[i] != quote) ++i;
    layout.values.emplace_back(valueBegin, i);
    layout.afterAttributes = ++i;
  }
  return layout;
}

// Whether only blanks stand before pos on its line; indent becomes those blanks (empty when not).
bool StartsLine(const std::string& text, std::size_t pos, std::string& indent) {
  std::size_t start = pos;
  while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
  const bool first = start == 0 || text[start - 1] == '\n' || text[start - 1] == '\r';
  indent = first ? text.substr(start, pos - start) : std::string();
  return first;
}

struct CEdit {
  std::size_t begin;
  std::size_t end;
  std::string text;
};

// The edits that carry the changes of one element read from a document into its text.
class CElementEdits {
 public:
  CElementEdits(const std::string& text, const CXmlValuesText::CSource& source,
                const std::string& parentIndent, char32_t largest, const std::string& lineBreak)
      : text_(text),
        source_(source),
        element_(*source.element),
        largest_(largest),
        lineBreak_(lineBreak) {
    ownLine_ = StartsLine(text, source.tagBegin, indent_);
    // One step more than the parent's indentation, else two blanks.
    if (indent_.size() > parentIndent.size() && indent_.rfind(parentIndent, 0) == 0) {
      step_ = indent_.substr(parentIndent.size());
    }
  }

  bool Add(std::vector<CEdit>& edits, std::string& error) const {
    return AddAttributes(edits, error) && AddChildren(edits, error);
  }

 private:
  // The kept "Value" changed where it stands; attributes added after the last one.
  bool AddAttributes(std::vector<CEdit>& edits, std::string& error) const {
    const std::size_t kept = source_.hasValue ? 1 : 0;
    if (element_.attributes.size() == kept && !source_.hasValue) return true;
    const CTextWriter writer(largest_, lineBreak_, step_);
    const CTagLayout layout = ScanTag(text_, source_.tagBegin, source_.tagEnd);
    const auto value = [&](std::string& out, const WideString& text) {
      if (writer.AppendValue(out, text)) return true;
      error = "a value holds a character that XML cannot carry";
      return false;
    };
    if (source_.hasValue && element_.attributes[0].second != source_.value) {
      const auto& [begin, end] = layout.values[source_.valueIndex];
      std::string replaced;
      if (!value(replaced, element_.attributes[0].second)) return false;
      edits.push_back({begin, end, replaced});
    }
    std::string added;
    for (std::size_t a = kept; a < element_.attributes.size(); ++a) {
      added += " ";
      if (!writer.AppendName(added, element_.attributes[a].first)) {
        error = NameError("attribute", element_.attributes[a].first);
        return false;
      }
      added += "=\"";
      if (!value(added, element_.attributes[a].second)) return false;
      added += "\"";
    }
    if (!added.empty()) edits.push_back({layout.afterAttributes, layout.afterAttributes, added});
    return true;
  }

  // Children added after the last one, before the end tag and the blanks in front of it; an
  // empty-element tag becomes a start and an end tag.
  bool AddChildren(std::vector<CEdit>& edits, std::string& error) const {
    const enXml* child = element_.FirstChildElement();
    for (std::size_t c = 0; c < source_.children && child != nullptr; ++c) {
      child = child->NextSiblingElement();
    }
    if (child == nullptr) return true;
    std::size_t at = source_.contentEnd;
    while (at > source_.tagEnd && IsSpace(text_[at - 1])) --at;
    // On lines of their own where the end tag stands on one, or the empty tag does.
    const bool ownLines = source_.emptyTag ? !lineBreak_.empty() && ownLine_
                                           : text_.find('\n', at) < source_.contentEnd;
    const CTextWriter writer(largest_, ownLines ? lineBreak_ : "", step_);
    std::string inserted = source_.emptyTag ? ">" : "";
    for (; child != nullptr; child = child->NextSiblingElement()) {
      if (ownLines) inserted += lineBreak_ + indent_ + step_;
      if (!writer.AppendElement(inserted, *child, indent_ + step_, error)) return false;
    }
    if (!source_.emptyTag) {
      edits.push_back({at, at, inserted});
      return true;
    }
    if (ownLines) inserted += lineBreak_ + indent_;
    inserted += "</";
    writer.AppendName(inserted, element_.name);
    inserted += ">";
    // In place of the "/>" that ends the tag.
    edits.push_back({source_.tagEnd - 2, source_.tagEnd, inserted});
    return true;
  }

  const std::string& text_;
  const CXmlValuesText::CSource& source_;
  const enXml& element_;
  char32_t largest_;
  const std::string& lineBreak_;
  std::string indent_;
  std::string step_ = "  ";
  bool ownLine_ = false;
};

}  // namespace

std::unique_ptr<enXml> ReadXmlText(std::string_view text, std::string& error) {
  error.clear();
  CDocumentReader reader{CSelection{}};
  return reader.Read(text, error);
}

bool WriteXmlText(const enXml& root, std::string& text, std::string& error) {
  text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  error.clear();
  const CTextWriter writer(0x10FFFF, "\n", "  ");
  if (!writer.AppendElement(text, root, "", error)) return false;
  text += "\n";
  return true;
}

bool CXmlValuesText::Read(std::string text, const std::vector<std::u16string>& path,
                          const std::vector<std::u16string>& valueNames, std::string& error) {
  error.clear();
  sources_.clear();
  path_ = path;
  CDocumentReader reader{CSelection{&path_, &valueNames, &sources_}};
  root_ = reader.Read(text, error);
  if (root_ == nullptr) return false;
  text_ = std::move(text);
  encoding_ = reader.Encoding();
  return true;
}

enXml* CXmlValuesText::Element(bool create) {
  enXml* element = root_.get();
  for (const std::u16string& name : path_) {
    if (element == nullptr) break;
    const WideString wide = Wide(name);
    enXml* child = element->FindChild(wide.c_str());
    if (child == nullptr && create) child = element->CreateChild(wide.c_str());
    element = child;
  }
  return element;
}

bool CXmlValuesText::Write(std::string& text, std::string& error) const {
  error.clear();
  const bool utf16 =
      encoding_.rfind("UTF-16", 0) == 0 ||
      (encoding_.empty() && text_.size() >= 2 &&
       (text_[0] == 0 || text_[1] == 0 || static_cast<unsigned char>(text_[0]) >= 0xFE));
  if (utf16) {
    error = "the document is in UTF-16, which this program does not write";
    return false;
  }
  const char32_t largest = encoding_ == "ISO-8859-1" ? 0xFF
                           : encoding_ == "US-ASCII" ? 0x7F
                                                     : 0x10FFFF;
  const std::size_t feed = text_.find('\n');
  const std::string lineBreak = feed == std::string::npos             ? ""
                                : feed > 0 && text_[feed - 1] == '\r' ? "\r\n"
                                                                      : "\n";
  std::vector<CEdit> edits;
  for (const CSource& source : sources_) {
    std::string parentIndent;
    for (const CSource& above : sources_) {
      if (above.element == source.element->Parent()) {
        StartsLine(text_, above.tagBegin, parentIndent);
      }
    }
    if (!CElementEdits(text_, source, parentIndent, largest, lineBreak).Add(edits, error)) {
      return false;
    }
  }
  std::sort(edits.begin(), edits.end(),
            [](const CEdit& a, const CEdit& b) { return a.begin < b.begin; });
  text.clear();
  std::size_t done = 0;
  for (const CEdit& edit : edits) {
    text.append(text_, done, edit.begin - done);
    text += edit.text;
    done = edit.end;
  }
  text.append(text_, done, std::string::npos);
  return true;
}

}  // namespace hostxml
