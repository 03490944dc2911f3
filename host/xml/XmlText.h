// XML text for hosts: reading a document into an enXml tree, writing a tree out as text, and
// changing the values of one element of a document in its text. The plug-in never sees text;
// hosts hand it the trees.
//
// Reading keeps elements and their attributes in document order (attribute names that differ
// only in case stay apart); character data, comments and processing instructions have no place
// in the tree and are skipped. A document is read in the encoding it declares (UTF-8,
// ISO-8859-1, US-ASCII or UTF-16). Document type declarations are refused, and with them every
// entity beyond the five predefined ones. Limits keep hostile text harmless: see kMaxDepth and
// the others below.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/XmlTree.h"

namespace hostxml {

constexpr std::size_t kMaxDocumentBytes = 16u << 20;
constexpr std::size_t kMaxDepth = 256;
constexpr std::size_t kMaxAttributeBytes = 1u << 20;
// Different element and attribute names in one document: the parser keeps each name it meets
// for as long as it reads.
constexpr std::size_t kMaxNames = 1u << 16;

// The document element of text as a new tree; null, with a message saying what and where,
// when text is not a well-formed document within the limits.
std::unique_ptr<enXml> ReadXmlText(std::string_view text, std::string& error);

// The tree as a UTF-8 document with an XML declaration, one element per line indented by two
// blanks per level. False, with a message, when a name is not an XML name or a text holds a
// character XML cannot carry (control characters other than tab, line feed and carriage
// return; lone surrogates).
bool WriteXmlText(const enXml& root, std::string& text, std::string& error);

// One element of a document, read so that changes to its values can be written back into the
// document's own text, every other byte of it kept (text, comments, CDATA, processing
// instructions, the declaration, attribute order and quotes, white space, the encoding).
//
// The tree holds only what the values need, so that its size does not grow with the
// document's: the root, the elements along the path below it (the first child of each name,
// as enXml::FindChild finds it), and that element's first child of each value name with the
// first of its attributes named "Value".
class CXmlValuesText {
 public:
  // path: element names from the root's children down; valueNames: the names of the children
  // that hold the values. False, with a message, when text is not a well-formed document
  // within the limits.
  bool Read(std::string text, const std::vector<std::u16string>& path,
            const std::vector<std::u16string>& valueNames, std::string& error);

  // The element at the path; null when one of its elements is missing, unless create is set:
  // then the missing ones are added.
  enXml* Element(bool create);

  // The document's text with every change made to the tree since Read: values replaced in
  // place, attributes added at the end of their tags, elements added as the last children of
  // their parents, laid out as the document lays out its lines. False, with a message, when a
  // name or a value cannot be written in the document (in its encoding).
  bool Write(std::string& text, std::string& error) const;

  // Where an element read stands in the text (byte offsets), and what it held when read.
  struct CSource {
    const enXml* element;
    std::size_t tagBegin;    // its "<"
    std::size_t tagEnd;      // after the ">" of its start tag
    std::size_t contentEnd;  // its end tag's "<"; tagEnd for an empty-element tag
    bool emptyTag;           // written <name/>
    std::size_t children;    // children kept when read
    bool hasValue;           // a "Value" attribute was kept
    std::size_t valueIndex;  // which of the tag's attributes it is
    WideString value;        // its text as read
  };

 private:
  std::string text_;
  std::string encoding_;  // as declared, upper case; empty when not declared
  std::unique_ptr<enXml> root_;
  std::vector<std::u16string> path_;
  std::vector<CSource> sources_;
};

}  // namespace hostxml
