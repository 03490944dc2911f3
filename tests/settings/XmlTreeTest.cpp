// The element tree: links, lookups, typed attributes and "Value" children.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "settings/XmlTree.h"

namespace {

// Builds small trees of enXml nodes and checks their links, their name lookups and the conversion
// of numbers and bytes to attribute text and back. The Value methods work on a child: a setter
// finds or creates the child of that name and writes its "Value" attribute, and a getter reads
// that attribute back. The Attribute methods do the same on the node's own list. A parent owns the
// nodes linked under it and destroys them with itself, while RemoveChild hands a node back to the
// caller. Expected text is widened character by character, so it has to be plain ASCII.
WideString W(const char* text) {
  WideString result;
  for (; *text != 0; ++text) result.push_back(static_cast<PluginChar>(*text));
  return result;
}

#define T(text) BANDREJECT_TEXT(text)

// Counts destructions, to show that a parent destroys its whole subtree.
struct CCountedXml : enXml {
  // Keeps a reference to the caller's counter, so the count can still be read after the node is
  // gone; the counter must outlive the node.
  explicit CCountedXml(int& destroyed) : destroyed_(destroyed) {}
  ~CCountedXml() override { ++destroyed_; }
  int& destroyed_;
};

TEST(XmlTree, FindChildFindsTheFirstMatchIgnoringCaseOfAToZOnly) {
  enXml root;
  EXPECT_EQ(root.FindChild(T("DryOut")), nullptr);
  enXml* first = root.CreateChild(T("dryout"));
  // CreateChild adds a node even if the name is already taken, so duplicates can exist and a
  // lookup returns the earlier one.
  enXml* second = root.CreateChild(T("DRYOUT"));
  root.CreateChild(T("\u00C4rger"));
  EXPECT_EQ(root.FindChild(T("DryOut")), first);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->name, W("dryout"));
  // Only A-Z fold: an umlaut in the other case is another name.
  EXPECT_EQ(root.FindChild(T("\u00E4rger")), nullptr);
  // The whole name has to match: neither a shorter nor a longer name finds the child.
  EXPECT_EQ(root.FindChild(T("dryou")), nullptr);
  EXPECT_EQ(root.FindChild(T("dryoutx")), nullptr);
}

TEST(XmlTree, SetValueAppendsOrReplacesKeepingTheStoredName) {
  enXml root;
  enXml* child = root.CreateChild(T("CutOffFreq"));
  child->SetAttribute(T("unit"), W("Hz"));
  // The child is found despite the other case. It has no "Value" attribute yet, so one is appended
  // behind "unit", which stays as it was.
  root.SetValueInt(T("cutofffreq"), 1000);
  ASSERT_EQ(child->attributes.size(), 2u);
  EXPECT_EQ(child->attributes[0], XmlAttribute(W("unit"), W("Hz")));
  EXPECT_EQ(child->attributes[1], XmlAttribute(W("Value"), W("1000")));

  enXml* upper = root.CreateChild(T("BandWidth"));
  // An attribute spelled "VALUE" counts as the value attribute, so the setter below replaces its
  // text, keeps its spelling and adds no second one.
  upper->SetAttribute(T("VALUE"), W("1"));
  root.SetValueInt(T("BandWidth"), -400);
  ASSERT_EQ(upper->attributes.size(), 1u);
  EXPECT_EQ(upper->attributes[0], XmlAttribute(W("VALUE"), W("-400")));

  root.SetValueInt(T("New"), 1);
  root.SetValueInt(T("NEW"), 2);
  int children = 0;
  for (enXml* c = root.FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) ++children;
  // The three are CutOffFreq, BandWidth and New; setting "NEW" updated the existing child.
  EXPECT_EQ(children, 3);
  int32_t value = 0;
  EXPECT_TRUE(root.GetValueInt(T("new"), value));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(root.LastChild(), root.FindChild(T("New")));
}

TEST(XmlTree, AttributesMayRepeatAndLookupsFindTheFirst) {
  enXml element;
  // The pair goes straight into the vector because SetAttribute would replace the first match and
  // could not create a duplicate.
  element.attributes.emplace_back(W("a"), W("1"));
  element.attributes.emplace_back(W("A"), W("2"));
  int32_t value = 0;
  EXPECT_TRUE(element.GetAttributeInt(T("a"), value));
  EXPECT_EQ(value, 1);
  element.SetAttributeInt(T("A"), 3);
  EXPECT_EQ(element.attributes[0].second, W("3"));
  EXPECT_EQ(element.attributes[1].second, W("2"));
}

TEST(XmlTree, IntegerTextParsesLikeTheCLibrary) {
  // Parsing stops at the first character that does not fit, so "- 1" gives 0 because a blank
  // follows the sign. 4294967295 is 2^32 - 1, whose low 32 bits read as -1.
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"12abc", 12},
      {"   42", 42},
      {"\t\n-17", -17},
      {"+5", 5},
      {"abc", 0},
      {"", 0},
      {"- 1", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"4294967295", -1},
      {"007", 7},
      {"1.9", 1},
  };
  for (const auto& c : cases) {
    enXml element;
    element.SetAttribute(T("v"), W(c.text));
    // Text without a number stores 0 and still returns true: the result says that the attribute
    // exists, not that it is numeric.
    int32_t value = 12345;
    EXPECT_TRUE(element.GetAttributeInt(T("v"), value)) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }
}

TEST(XmlTree, NumberTextForms) {
  // Numbers are written with six significant digits and no trailing zeros. 32767.5 / 32767 is
  // about 1.0000153, which rounds up to 1.00002.
  const struct {
    double value;
    const char* text;
  } doubles[] = {{0.1, "0.1"},
                 {1000.0, "1000"},
                 {1234567.0, "1.23457e+06"},
                 {-1.0, "-1"},
                 {0.0, "0"},
                 {0.123456789, "0.123457"},
                 {1e-5, "1e-05"},
                 {32767.5 / 32767.0, "1.00002"}};
  for (const auto& c : doubles) {
    enXml element;
    element.SetAttributeDouble(T("d"), c.value);
    EXPECT_EQ(element.attributes[0].second, W(c.text)) << c.text;
  }
  enXml element;
  element.SetAttributeFloat(T("f"), 0.1f);  // widened: 0.100000001490116 prints as 0.1
  EXPECT_EQ(element.attributes[0].second, W("0.1"));
  element.SetAttributeInt(T("i"), -1);
  EXPECT_EQ(element.attributes[1].second, W("-1"));
  // Setting the same name again replaces the text in place, so the attribute stays at index 1.
  element.SetAttributeInt(T("i"), 32767);
  EXPECT_EQ(element.attributes[1].second, W("32767"));
}

TEST(XmlTree, FloatTextParsesTheLongestNumberPrefix) {
  // An exponent without digits is dropped, so "1e" is 1. "0x10" stops at the x, "inf" is not taken
  // as a number, and a comma does not act as a decimal point.
  const struct {
    const char* text;
    double expected;
  } cases[] = {{"1.5e3x", 1500.0}, {"  -0.25", -0.25}, {"abc", 0.0}, {".5", 0.5},
               {"1e", 1.0},        {"0x10", 0.0},      {"inf", 0.0}, {"12,5", 12.0}};
  for (const auto& c : cases) {
    enXml element;
    element.SetAttribute(T("v"), W(c.text));
    double value = 99.0;
    EXPECT_TRUE(element.GetAttributeDouble(T("v"), value)) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
    float single = 99.0f;
    EXPECT_TRUE(element.GetAttributeFloat(T("v"), single)) << c.text;
    EXPECT_EQ(single, static_cast<float>(c.expected)) << c.text;
  }
}

TEST(XmlTree, GettersLeaveTheOutputAloneWhenNothingIsThere) {
  enXml root;
  root.CreateChild(T("NoValue"))->SetAttribute(T("Other"), W("5"));
  int32_t integer = 7;
  float single = 7.0f;
  double number = 7.0;
  WideString text = W("keep");
  uint8_t bytes[2] = {1, 2};
  // Covers both ways for a value to be absent: no child of that name, and a child that lacks the
  // "Value" attribute.
  for (const PluginChar* name : {T("Missing"), T("NoValue")}) {
    EXPECT_FALSE(root.GetValueInt(name, integer));
    EXPECT_FALSE(root.GetValueFloat(name, single));
    EXPECT_FALSE(root.GetValueDouble(name, number));
    EXPECT_FALSE(root.GetValueString(name, text));
    EXPECT_EQ(root.GetValueBytes(name, bytes, 2), 0u);
  }
  EXPECT_EQ(integer, 7);
  EXPECT_EQ(single, 7.0f);
  EXPECT_EQ(number, 7.0);
  EXPECT_EQ(text, W("keep"));
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(root.FindChild(T("Missing")), nullptr);  // no getter creates anything
}

TEST(XmlTree, BytesAreUpperCaseHexPairsAndDecodeLeniently) {
  enXml root;
  const uint8_t written[] = {0x00, 0xAB};
  root.SetValueBytes(T("Data"), written, 2);
  EXPECT_EQ(root.FindChild(T("Data"))->attributes[0].second, W("00AB"));
  // A null pointer is accepted with a length of 0, and the child is still created, with empty
  // text.
  root.SetValueBytes(T("Empty"), nullptr, 0);
  EXPECT_EQ(root.FindChild(T("Empty"))->attributes[0].second, W(""));

  // The count is the number of whole pairs, limited by the capacity: "0aF" has 3 / 2 = 1 pair, and
  // "0102" with capacity 1 also gives 1.
  const struct {
    const char* text;
    std::size_t capacity;
    std::size_t count;
    uint8_t first;
    uint8_t second;
  } cases[] = {
      {"0aFf", 8, 2, 0x0A, 0xFF}, {"0aF", 8, 1, 0x0A, 0xEE},   // three characters: one byte
      {"99", 8, 1, 0x99, 0xEE},   {"0990", 8, 2, 0x09, 0x90},  // both ends of 0-9
      {"afAF", 8, 2, 0xAF, 0xAF},                              // both ends of a-f and A-F
      {"0102", 1, 1, 0x01, 0xEE},                              // capacity 1
      {"zz", 8, 1, 0x33, 0xEE},                                // 'z' is (122 - 55) mod 16 = 3
      {"", 8, 0, 0xEE, 0xEE},
  };
  for (const auto& c : cases) {
    root.SetValueString(T("Hex"), W(c.text));
    uint8_t bytes[8];
    // The 0xEE fill shows that bytes past the returned count are not touched.
    std::memset(bytes, 0xEE, sizeof bytes);
    EXPECT_EQ(root.GetValueBytes(T("Hex"), bytes, c.capacity), c.count) << c.text;
    EXPECT_EQ(bytes[0], c.first) << c.text;
    EXPECT_EQ(bytes[1], c.second) << c.text;
    EXPECT_EQ(bytes[2], 0xEE) << c.text;
  }
}

TEST(XmlTree, StringsAndFloatsRoundTripThroughValueChildren) {
  enXml root;
  // Blanks and angle brackets must come back unchanged, since the tree holds plain text without
  // trimming or escaping. The two numbers below fit into six digits and so return exactly.
  root.SetValueString(T("Name"), W(" spaced <text> "));
  root.SetValueFloat(T("Gain"), 0.5f);
  root.SetValueDouble(T("Freq"), 1234.5);
  WideString text;
  float gain = 0;
  double freq = 0;
  EXPECT_TRUE(root.GetValueString(T("name"), text));
  EXPECT_TRUE(root.GetValueFloat(T("GAIN"), gain));
  EXPECT_TRUE(root.GetValueDouble(T("freq"), freq));
  EXPECT_EQ(text, W(" spaced <text> "));
  EXPECT_EQ(gain, 0.5f);
  EXPECT_EQ(freq, 1234.5);
}

TEST(XmlTree, AddChildMovesInsertsAndAppends) {
  enXml root;
  enXml other;
  // These nodes are not deleted in this test: once added, each belongs to root or other, which
  // destroy them at the end of the scope. They have to come from new for that reason.
  auto* a = new enXml;
  auto* b = new enXml;
  auto* c = new enXml;
  root.AddChild(a);
  EXPECT_EQ(root.FirstChild(), a);
  EXPECT_EQ(root.LastChild(), a);
  root.AddChild(c, a);  // after the last child: becomes the last
  EXPECT_EQ(root.LastChild(), c);
  root.AddChild(b, a);  // between a and c
  EXPECT_EQ(a->NextSibling(), b);
  EXPECT_EQ(b->NextSibling(), c);
  EXPECT_EQ(c->NextSibling(), nullptr);

  other.AddChild(b, &root);  // `after` is no child of other: appended; and moved out of root
  EXPECT_EQ(b->Parent(), &other);
  EXPECT_EQ(other.FirstChild(), b);
  // Moving b away has to close the gap in its old list, so a now links straight to c.
  EXPECT_EQ(a->NextSibling(), c);
  EXPECT_EQ(b->NextSibling(), nullptr);

  auto* d = new enXml;
  root.AddChild(d, b);  // b belongs to other now
  EXPECT_EQ(c->NextSibling(), d);
  EXPECT_EQ(root.LastChild(), d);
  // Adding null is ignored and leaves the last child as it was.
  root.AddChild(nullptr);
  EXPECT_EQ(root.LastChild(), d);
}

TEST(XmlTree, RemoveChildUnlinksOnlyItsOwnChildren) {
  enXml root;
  enXml* only = root.CreateChild(T("only"));
  enXml stranger;
  // A node that is not a child of root, or null, is ignored, and the existing list stays intact.
  root.RemoveChild(&stranger);
  root.RemoveChild(nullptr);
  EXPECT_EQ(root.FirstChild(), only);
  root.RemoveChild(only);
  EXPECT_EQ(root.FirstChild(), nullptr);
  EXPECT_EQ(root.LastChild(), nullptr);
  EXPECT_EQ(only->Parent(), nullptr);
  // RemoveChild unlinks without destroying, so the node now belongs to the caller and would leak
  // if nothing took it over.
  std::unique_ptr<enXml> owned(only);

  enXml* a = root.CreateChild(T("a"));
  enXml* b = root.CreateChild(T("b"));
  enXml* c = root.CreateChild(T("c"));
  root.RemoveChild(c);
  EXPECT_EQ(root.LastChild(), b);
  EXPECT_EQ(b->NextSibling(), nullptr);
  root.RemoveChild(a);
  EXPECT_EQ(root.FirstChild(), b);
  // Only a and c are deleted by hand, because they were removed; b is still linked and goes with
  // root.
  delete a;
  delete c;
}

TEST(XmlTree, DestroyingANodeUnlinksItAndDestroysItsSubtree) {
  int destroyed = 0;
  auto* root = new CCountedXml(destroyed);
  auto* a = new CCountedXml(destroyed);
  auto* b = new CCountedXml(destroyed);
  auto* grandchild = new CCountedXml(destroyed);
  root->AddChild(a);
  root->AddChild(b);
  a->AddChild(grandchild);
  // This destroys a and its grandchild, which makes 2. The destructor must also unlink a from
  // root, or deleting root later would destroy it a second time.
  delete a;
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(root->FirstChild(), b);
  EXPECT_EQ(root->LastChild(), b);
  // Plain enXml nodes do not count, so the final 4 is made up of a, grandchild, b and root.
  b->CreateChild(T("plain"))->CreateChild(T("deeper"));
  delete root;
  EXPECT_EQ(destroyed, 4);
}

TEST(XmlTree, KeepsTheLayoutHostsWereBuiltAgainst) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "the shared layout is the 32-bit Windows one";
  enXml parent;
  enXml* child = parent.CreateChild(T("c"));
  // Fetches the pointer stored at a byte offset inside an object, so the links can be checked by
  // position without naming a member.
  auto at = [](const void* object, std::size_t offset) {
    const void* field;
    std::memcpy(&field, static_cast<const char*>(object) + offset, sizeof field);
    return field;
  };
  // The links hold coTree pointers, so the expected node is converted to that base first and the
  // addresses compare like with like.
  EXPECT_EQ(at(&parent, 4), static_cast<coTree*>(child));   // firstChild
  EXPECT_EQ(at(child, 12), static_cast<coTree*>(&parent));  // parent
  EXPECT_EQ(at(&parent, 16), static_cast<coTree*>(child));  // lastChild
  const auto base = reinterpret_cast<const char*>(&parent);
  // The offsets must follow on without gaps: 20 + 12 = 32 for name, 32 + 24 = 56 for reserved and
  // 56 + 4 = 60 in total. A member added or reordered in enXml would break these numbers.
  EXPECT_EQ(reinterpret_cast<const char*>(&parent.attributes) - base, 20);
  EXPECT_EQ(reinterpret_cast<const char*>(&parent.name) - base, 32);
  EXPECT_EQ(reinterpret_cast<const char*>(&parent.reserved) - base, 56);
  EXPECT_EQ(sizeof(enXml), 60u);
}

}  // namespace
