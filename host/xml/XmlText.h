// XML text for hosts: reading a UTF-8 document into an enXml tree and writing a tree out as
// text. The plug-in never sees text; hosts hand it the trees.
//
// Reading keeps elements and their attributes in document order (attribute names that differ
// only in case stay apart); character data, comments and processing instructions have no place
// in the tree and are skipped. Document type declarations are refused, and with them every
// entity beyond the five predefined ones. Limits keep hostile text harmless: see kMaxDepth and
// the others below.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "settings/XmlTree.h"

namespace hostxml {

constexpr std::size_t kMaxDocumentBytes = 16u << 20;
constexpr std::size_t kMaxDepth = 256;
constexpr std::size_t kMaxAttributeBytes = 1u << 20;

// The document element of text as a new tree; null, with a message saying what and where,
// when text is not a well-formed UTF-8 document within the limits.
std::unique_ptr<enXml> ReadXmlText(std::string_view text, std::string& error);

// The tree as a UTF-8 document with an XML declaration, one element per line indented by two
// blanks per level. False, with a message, when a name is not an XML name or a text holds a
// character XML cannot carry (control characters other than tab, line feed and carriage
// return; lone surrogates).
bool WriteXmlText(const enXml& root, std::string& text, std::string& error);

}  // namespace hostxml
