// The XML element tree that host and plug-in share as objects: coTree, an ordered tree node with
// parent and sibling links, and enXml, an element with a name and attributes.
//
// Both sides compile this one definition, so the layout (on 32-bit Windows: coTree 20 bytes,
// enXml 60) and the standard containers are the same on both; nodes are allocated with new on
// the one heap both share. A node made by the plug-in carries the plug-in's destructor, so the
// plug-in must stay loaded until the host has destroyed the trees it added to. A tree is used by
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "settings/WideString.h"

class coTree {
 public:
  coTree() = default;
  coTree(const coTree&) = delete;
  coTree& operator=(const coTree&) = delete;
  // Unlinks this node from its parent, then destroys every child and so the whole subtree.
  virtual ~coTree();

  coTree* FirstChild() const { return firstChild; }
  coTree* NextSibling() const { return nextSibling; }
  coTree* Parent() const { return parent; }
  coTree* LastChild() const { return lastChild; }

  // Links node under this node after `after`, or last when `after` is null or not a child; a
  // node that has a parent is removed there first. A null node does nothing.
  void AddChild(coTree* node, coTree* after = nullptr);
  // Unlinks node if it is a child of this node; anything else does nothing.
  void RemoveChild(coTree* node);

 private:
  coTree* firstChild = nullptr;
  coTree* nextSibling = nullptr;
  coTree* parent = nullptr;
  coTree* lastChild = nullptr;
};

// One attribute: name, then value.
using XmlAttribute = std::pair<WideString, WideString>;

// An element. Names of children and attributes match when they are equal with A-Z compared
// without regard to case. Every child of an element is an element.
class enXml : public coTree {
 public:
  enXml();
  ~enXml() override;

  enXml* FirstChildElement() const { return static_cast<enXml*>(FirstChild()); }
  enXml* NextSiblingElement() const { return static_cast<enXml*>(NextSibling()); }

  // The first child, in list order, whose name matches; null when there is none.
  enXml* FindChild(const PluginChar* childName) const;
  // A new element with that name, allocated with new and linked as the last child.
  enXml* CreateChild(const PluginChar* childName);

  // The first attribute whose name matches, or null. Valid until the next attribute is added.
  XmlAttribute* FindAttribute(const PluginChar* attributeName);
  const XmlAttribute* FindAttribute(const PluginChar* attributeName) const;
  // Replaces the value of the attribute FindAttribute finds, keeping its stored name, or
  // appends the pair at the end.
  XmlAttribute* SetAttribute(const PluginChar* attributeName, const WideString& value);

  // The getters return false (the bytes getter 0) and leave the output alone when the attribute
  // is missing; whatever the text holds otherwise, they store what it parses to.
  bool GetAttributeInt(const PluginChar* attributeName, int32_t& value) const;
  bool GetAttributeFloat(const PluginChar* attributeName, float& value) const;
  bool GetAttributeDouble(const PluginChar* attributeName, double& value) const;
  bool GetAttributeString(const PluginChar* attributeName, WideString& value) const;
  // Decodes two hexadecimal digits per byte into at most capacity bytes; returns how many.
  std::size_t GetAttributeBytes(const PluginChar* attributeName, uint8_t* bytes,
                                std::size_t capacity) const;

  void SetAttributeInt(const PluginChar* attributeName, int32_t value);
  void SetAttributeFloat(const PluginChar* attributeName, float value);
  void SetAttributeDouble(const PluginChar* attributeName, double value);
  void SetAttributeString(const PluginChar* attributeName, const WideString& value);
  void SetAttributeBytes(const PluginChar* attributeName, const uint8_t* bytes, std::size_t count);

  // The same on the attribute "Value" of the child named childName. The getters find nothing
  // without such a child; the setters create it as the last child when it is missing.
  bool GetValueInt(const PluginChar* childName, int32_t& value) const;
  bool GetValueFloat(const PluginChar* childName, float& value) const;
  bool GetValueDouble(const PluginChar* childName, double& value) const;
  bool GetValueString(const PluginChar* childName, WideString& value) const;
  std::size_t GetValueBytes(const PluginChar* childName, uint8_t* bytes,
                            std::size_t capacity) const;

  void SetValueInt(const PluginChar* childName, int32_t value);
  void SetValueFloat(const PluginChar* childName, float value);
  void SetValueDouble(const PluginChar* childName, double value);
  void SetValueString(const PluginChar* childName, const WideString& value);
  void SetValueBytes(const PluginChar* childName, const uint8_t* bytes, std::size_t count);

  // In document order; two attributes may share a name, lookups find the first.
  std::vector<XmlAttribute> attributes;
  // The tag name.
  WideString name;
  // Kept for the layout shared with hosts; 0, never read.
  int32_t reserved;

 private:
  enXml* ValueChild(const PluginChar* childName);
};
