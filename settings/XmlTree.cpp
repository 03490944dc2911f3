/*
 * Maintains a tree of elements and converts attribute text to and from numbers, strings and bytes.
 * Each node holds its children as a singly linked list with a pointer to both ends, and AddChild,
 * RemoveChild and the destructor must keep those pointers and the parent links in step. Typed
 * setters format their value and hand the text to SetAttribute; typed getters look the attribute
 * up and parse what it holds. The functions on child values first pick the child by name, then
 * work through the same attribute functions.
 */
#include "settings/XmlTree.h"

#include <algorithm>

#include "settings/NumberText.h"

namespace {

const PluginChar kValue[] = BANDREJECT_TEXT("Value");

// Subtracting 55 maps 'A' (65) to 10, and 'a' (97) to 42, which is 10 modulo 16. The subtraction
// is unsigned, so a character below 55 wraps and still yields 0 to 15: a blank (32) gives 9.
int HexDigitValue(PluginChar c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Any other character counts, A-F and a-f giving 10-15 alike; nothing is rejected.
  return static_cast<int>((static_cast<uint32_t>(c) - 55u) % 16u);
}

}  // namespace

// Leaving the parent's list comes first, so the parent keeps no pointer to a dying node.
coTree::~coTree() {
  if (parent != nullptr) parent->RemoveChild(this);
  for (coTree* child = firstChild; child != nullptr;) {
    // The next pointer is read before the delete, because the child's destructor calls RemoveChild
    // on this node, which clears nextSibling before the child's memory is released.
    coTree* next = child->nextSibling;
    delete child;  // unlinks itself from this node
    child = next;
  }
}

void coTree::AddChild(coTree* node, coTree* after) {
  if (node == nullptr) return;
  // Unlinking also clears nextSibling, so a node appended below ends the list. It also covers a
  // move within the same parent: if `after` is node itself, it is no longer found and node goes
  // last.
  if (node->parent != nullptr) node->parent->RemoveChild(node);
  node->parent = this;
  if (firstChild == nullptr) {
    firstChild = lastChild = node;
    return;
  }
  if (after != nullptr) {
    for (coTree* child = firstChild; child != nullptr; child = child->nextSibling) {
      if (child != after) continue;
      // The order matters: with A, B and N inserted after A, N must take over the pointer to B
      // before A is pointed at N, or B would be lost.
      node->nextSibling = after->nextSibling;
      after->nextSibling = node;
      if (lastChild == after) lastChild = node;
      return;
    }
  }
  lastChild->nextSibling = node;
  lastChild = node;
}

// A list walk is needed to find the predecessor, since nodes have no backward link. The node is
// only unlinked, not deleted, so the caller then owns it.
void coTree::RemoveChild(coTree* node) {
  if (node == nullptr) return;
  coTree* previous = nullptr;
  coTree* child = firstChild;
  while (child != nullptr && child != node) {
    previous = child;
    child = child->nextSibling;
  }
  if (child == nullptr) return;
  (previous != nullptr ? previous->nextSibling : firstChild) = node->nextSibling;
  // When the only child is removed, previous is null and both ends of the list become null, the
  // state AddChild tests for as empty.
  if (lastChild == node) lastChild = previous;
  node->nextSibling = nullptr;
  node->parent = nullptr;
}

enXml::enXml() : reserved(0) {}

enXml::~enXml() = default;

enXml* enXml::FindChild(const PluginChar* childName) const {
  for (enXml* child = FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    if (settings::NamesMatch(child->name.c_str(), childName)) return child;
  }
  return nullptr;
}

// Does not look for an existing child of that name. A second call with the same name adds a second
// element, while FindChild still returns the first. The tree owns the result and deletes it with
// its parent.
enXml* enXml::CreateChild(const PluginChar* childName) {
  auto* child = new enXml;
  child->name = childName;
  AddChild(child);
  return child;
}

XmlAttribute* enXml::FindAttribute(const PluginChar* attributeName) {
  for (XmlAttribute& attribute : attributes) {
    if (settings::NamesMatch(attribute.first.c_str(), attributeName)) return &attribute;
  }
  return nullptr;
}

const XmlAttribute* enXml::FindAttribute(const PluginChar* attributeName) const {
  // Casting const away is sound because the other overload only reads, and the result becomes
  // const again on return.
  return const_cast<enXml*>(this)->FindAttribute(attributeName);
}

XmlAttribute* enXml::SetAttribute(const PluginChar* attributeName, const WideString& value) {
  // Setting "Value" where "value" is stored changes only the text; the name stays "value".
  if (XmlAttribute* found = FindAttribute(attributeName)) {
    found->second = value;
    return found;
  }
  // Growing the vector may move its elements, so pointers returned by earlier lookups are invalid
  // after this.
  attributes.emplace_back(attributeName, value);
  return &attributes.back();
}

bool enXml::GetAttributeInt(const PluginChar* attributeName, int32_t& value) const {
  const XmlAttribute* attribute = FindAttribute(attributeName);
  if (attribute == nullptr) return false;
  value = settings::ParseInt(attribute->second.c_str());
  return true;
}

bool enXml::GetAttributeFloat(const PluginChar* attributeName, float& value) const {
  // Parsing into a local keeps the caller's float untouched when the attribute is missing; the
  // text is read as a double and narrowed once.
  double parsed = 0.0;
  if (!GetAttributeDouble(attributeName, parsed)) return false;
  value = static_cast<float>(parsed);
  return true;
}

bool enXml::GetAttributeDouble(const PluginChar* attributeName, double& value) const {
  const XmlAttribute* attribute = FindAttribute(attributeName);
  if (attribute == nullptr) return false;
  value = settings::ParseDouble(attribute->second.c_str(), attribute->second.size());
  return true;
}

bool enXml::GetAttributeString(const PluginChar* attributeName, WideString& value) const {
  const XmlAttribute* attribute = FindAttribute(attributeName);
  if (attribute == nullptr) return false;
  value = attribute->second;
  return true;
}

std::size_t enXml::GetAttributeBytes(const PluginChar* attributeName, uint8_t* bytes,
                                     std::size_t capacity) const {
  const XmlAttribute* attribute = FindAttribute(attributeName);
  if (attribute == nullptr) return 0;
  const WideString& text = attribute->second;
  // Halving drops an odd last digit: "0A1F3" has 5 characters and gives the 2 bytes 0x0A and 0x1F.
  // A result of 0 can mean a missing attribute, a text shorter than 2 characters or no capacity.
  const std::size_t count = std::min(text.size() / 2, capacity);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] =
        static_cast<uint8_t>(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
  }
  return count;
}

void enXml::SetAttributeInt(const PluginChar* attributeName, int32_t value) {
  SetAttribute(attributeName, settings::FormatInt(value));
}

void enXml::SetAttributeFloat(const PluginChar* attributeName, float value) {
  SetAttribute(attributeName, settings::FormatDouble(value));
}

void enXml::SetAttributeDouble(const PluginChar* attributeName, double value) {
  SetAttribute(attributeName, settings::FormatDouble(value));
}

void enXml::SetAttributeString(const PluginChar* attributeName, const WideString& value) {
  SetAttribute(attributeName, value);
}

void enXml::SetAttributeBytes(const PluginChar* attributeName, const uint8_t* bytes,
                              std::size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  WideString text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // The high half goes first, matching the order GetAttributeBytes reads: 0x1F becomes "1F". A
    // count of 0 stores an empty text.
    text.push_back(static_cast<PluginChar>(kDigits[bytes[i] >> 4]));
    text.push_back(static_cast<PluginChar>(kDigits[bytes[i] & 15]));
  }
  SetAttribute(attributeName, text);
}

bool enXml::GetValueInt(const PluginChar* childName, int32_t& value) const {
  const enXml* child = FindChild(childName);
  // The attribute is looked up only when the child exists; a child without it gives false as well.
  return child != nullptr && child->GetAttributeInt(kValue, value);
}

bool enXml::GetValueFloat(const PluginChar* childName, float& value) const {
  const enXml* child = FindChild(childName);
  return child != nullptr && child->GetAttributeFloat(kValue, value);
}

bool enXml::GetValueDouble(const PluginChar* childName, double& value) const {
  const enXml* child = FindChild(childName);
  return child != nullptr && child->GetAttributeDouble(kValue, value);
}

bool enXml::GetValueString(const PluginChar* childName, WideString& value) const {
  const enXml* child = FindChild(childName);
  return child != nullptr && child->GetAttributeString(kValue, value);
}

std::size_t enXml::GetValueBytes(const PluginChar* childName, uint8_t* bytes,
                                 std::size_t capacity) const {
  const enXml* child = FindChild(childName);
  return child != nullptr ? child->GetAttributeBytes(kValue, bytes, capacity) : 0;
}

// Reusing the first match makes repeated sets overwrite one child instead of adding a new one each
// time.
enXml* enXml::ValueChild(const PluginChar* childName) {
  enXml* child = FindChild(childName);
  return child != nullptr ? child : CreateChild(childName);
}

void enXml::SetValueInt(const PluginChar* childName, int32_t value) {
  ValueChild(childName)->SetAttributeInt(kValue, value);
}

void enXml::SetValueFloat(const PluginChar* childName, float value) {
  ValueChild(childName)->SetAttributeFloat(kValue, value);
}

void enXml::SetValueDouble(const PluginChar* childName, double value) {
  ValueChild(childName)->SetAttributeDouble(kValue, value);
}

void enXml::SetValueString(const PluginChar* childName, const WideString& value) {
  ValueChild(childName)->SetAttributeString(kValue, value);
}

void enXml::SetValueBytes(const PluginChar* childName, const uint8_t* bytes, std::size_t count) {
  ValueChild(childName)->SetAttributeBytes(kValue, bytes, count);
}

// Hosts built against the 32-bit layout read these objects directly.
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(coTree) == 20, "coTree is 20 bytes on 32-bit Windows");
// The sum is 20 for the base, 12 for the vector, 24 for the name and 4 for reserved. A new member
// or virtual base would shift what hosts read.
static_assert(sizeof(enXml) == 60, "enXml is 60 bytes on 32-bit Windows");
static_assert(sizeof(WideString) == 24 && sizeof(XmlAttribute) == 48 &&
                  sizeof(std::vector<XmlAttribute>) == 12,
              "the containers keep the widths of the shared layout");
#endif
