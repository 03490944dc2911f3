// XML text to and from element trees, and what hostile text gets: an error, never a crash.
// Native only, like the reader: the hosts that read XML text are native programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/xml/XmlText.h"
#include "tests/support/PluginApi.h"

namespace {

// Names and values in an enXml tree are strings of PluginChar, so literals meant for the tree go
// through this macro to get that character type.
#define T(text) BANDREJECT_TEXT(text)

// Parses text that must be well formed. gtest's ASSERT macros cannot be used in a function that
// returns a value, so a failure is only recorded and null comes back: a caller that goes on to use
// the tree has to check for null first.
std::unique_ptr<enXml> Read(const std::string& text) {
  std::string error;
  std::unique_ptr<enXml> root = hostxml::ReadXmlText(text, error);
  EXPECT_NE(root, nullptr) << error;
  return root;
}

// On failure the test is marked failed and the caller still gets whatever text holds, so a
// comparison after it may fail as well.
std::string Write(const enXml& root) {
  std::string text;
  std::string error;
  EXPECT_TRUE(hostxml::WriteXmlText(root, text, error)) << error;
  return text;
}

// Hands back the reader's message for the caller to search. Only the first 200 bytes of the input
// are printed on failure, since some inputs here run to hundreds of thousands of bytes.
std::string Refused(const std::string& text) {
  std::string error;
  EXPECT_EQ(hostxml::ReadXmlText(text, error), nullptr) << text.substr(0, 200);
  return error;
}

TEST(XmlText, ReadsElementsAndAttributesInDocumentOrder) {
  const std::unique_ptr<enXml> root = Read(
      "<?xml version=\"1.0\"?>\n<!-- presets -->\n<Presets version=\"2\">\n"
      "  <Preset name=\"Hum &amp; hiss\" Name=\"second\">text is skipped"
      "<DryOut Value=\"32767\"/><CutOffFreq Value='50'/></Preset>\n"
      "  <Other a=\"&lt;&#x20AC;&gt;\"/>\n</Presets>\n");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, WideString(T("Presets")));
  enXml* preset = root->FirstChildElement();
  ASSERT_NE(preset, nullptr);
  // Attribute names that differ only in case are two attributes, not a duplicate, and keep the
  // order they have in the text.
  ASSERT_EQ(preset->attributes.size(), 2u);
  EXPECT_EQ(preset->attributes[0], XmlAttribute(T("name"), T("Hum & hiss")));
  EXPECT_EQ(preset->attributes[1], XmlAttribute(T("Name"), T("second")));
  int32_t value = 0;
  // The lookup ignores case for the child's name, and the value it finds was written in single
  // quotes.
  EXPECT_TRUE(preset->GetValueInt(T("cutofffreq"), value));
  EXPECT_EQ(value, 50);
  // One named and one hexadecimal reference between plain brackets' references: &lt; gives <,
  // &#x20AC; gives U+20AC and &gt; gives >.
  EXPECT_EQ(preset->NextSiblingElement()->attributes[0].second, WideString(T("<\u20AC>")));
  // The line break between this element and the end tag of its parent makes no node.
  EXPECT_EQ(preset->NextSiblingElement()->NextSibling(), nullptr);
}

TEST(XmlText, WritesWhatItReadsBack) {
  enXml root;
  root.name = T("Root");
  enXml* child = root.CreateChild(T("Child"));
  // Holds what a writer can easily lose: markup characters, both kinds of quote, and a tab, line
  // feed and carriage return, which an XML parser turns into spaces unless they are written as
  // character references. The last character lies beyond U+FFFF and so needs a surrogate pair in
  // UTF-16.
  child->SetAttribute(T("text"), T("a&b <c> \"d\" 'e'\ttab\nline\r\u00E9 \U0001D11E"));
  child->CreateChild(T("Grandchild"))->SetAttributeInt(T("Value"), -7);
  root.CreateChild(T("Empty"));
  const std::string text = Write(root);
  // Searching backwards from position 0 can match only at the very start, so this is a test of the
  // prefix.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n  <Child text=", 0), 0u)
      << text;
  // The indent is two spaces a level, so four for an element two levels below the root.
  EXPECT_NE(text.find("    <Grandchild Value=\"-7\"/>\n"), std::string::npos) << text;

  const std::unique_ptr<enXml> back = Read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Write(*back), text);
  // Two equal texts do not prove enough: a character dropped by the first write would be missing
  // from both. The value is therefore compared with the one that was set.
  EXPECT_EQ(back->FindChild(T("Child"))->attributes[0].second, child->attributes[0].second);
}

TEST(XmlText, WritingRefusesWhatXmlCannotCarry) {
  // Each row spoils one part and leaves the other two good. The first six have a value with a
  // character XML 1.0 does not allow even as a reference: a control character, half of a surrogate
  // pair, or U+FFFE. The last four have a name that starts with a digit, holds a blank, is empty
  // or holds an equals sign.
  const struct {
    const PluginChar* name;
    const PluginChar* attribute;
    WideString value;
  } cases[] = {
      {T("ok"), T("ok"), WideString(1, PluginChar(1))},
      {T("ok"), T("ok"), WideString(1, PluginChar(0x1F))},
      {T("ok"), T("ok"), WideString(1, PluginChar(0xD800))},
      // A high surrogate followed by no low one.
      {T("ok"), T("ok"), WideString{PluginChar(0xD800), PluginChar('v')}},
      {T("ok"), T("ok"), WideString(1, PluginChar(0xDC00))},
      {T("ok"), T("ok"), WideString(1, PluginChar(0xFFFE))},
      {T("1st"), T("ok"), T("v")},
      {T("a b"), T("ok"), T("v")},
      {T(""), T("ok"), T("v")},
      {T("ok"), T("x=y"), T("v")},
  };
  for (const auto& c : cases) {
    enXml root;
    root.name = c.name;
    root.SetAttribute(c.attribute, c.value);
    std::string text;
    std::string error;
    // The refusal comes from the writer, which checks the element's name as well as the
    // attribute's name and value.
    EXPECT_FALSE(hostxml::WriteXmlText(root, text, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(XmlText, HostileTextGetsAClearError) {
  std::string deep;
  // None of these tags is closed, so the text is wrong in two ways. Matching the depth message
  // shows that the limit answers, not the missing end tags.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_NE(Refused(deep).find("nested deeper than 256"), std::string::npos);

  std::string atTheLimit;
  // The limit is inclusive and counts the root: 256 elements inside one another are read, and only
  // one more would be too deep.
  for (int i = 0; i < 256; ++i) atTheLimit += "<a>";
  for (int i = 0; i < 256; ++i) atTheLimit += "</a>";
  EXPECT_NE(Read(atTheLimit), nullptr);

  // Each level multiplies by ten, so &lol3; would stand for 10 * 10 = 100 copies of lol. The
  // expected message names the declaration itself, so the refusal does not depend on how far the
  // entities would grow.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
      "<lolz a=\"&lol3;\"/>";
  EXPECT_NE(Refused(laughs).find("document type declarations are not accepted"), std::string::npos);
  EXPECT_NE(Refused("<!DOCTYPE x SYSTEM \"file:///etc/passwd\"><x/>").find("document type"),
            std::string::npos);
  // With no declarations accepted, the only named entities left are the five that XML predefines.
  EXPECT_FALSE(Refused("<x a=\"&undefined;\"/>").empty());

  // One byte over the limit, with nothing else wrong in the document.
  const std::string huge = "<x a=\"" + std::string(hostxml::kMaxAttributeBytes + 1, 'v') + "\"/>";
  EXPECT_NE(Refused(huge).find("longer than"), std::string::npos);
  // Blanks alone are no document either, but the message has to be the one about size, so size is
  // judged before content.
  EXPECT_NE(Refused(std::string(hostxml::kMaxDocumentBytes + 1, ' ')).find("larger than"),
            std::string::npos);

  // The parser keeps every name it meets: many different ones are refused, within a tag before
  // it is parsed (a "=" in a value or a comment does not count).
  std::string names = "<x>";
  // The value is made of equals signs, which must not be taken for further attributes when the
  // tag's names are counted.
  std::string attributes = "<x a=\"==\"";
  // The bound is inclusive, so the loop makes kMaxNames + 1 different names, n0 upwards: one set
  // as elements in names, the other as attributes of a single tag in attributes.
  for (std::size_t i = 0; i <= hostxml::kMaxNames; ++i) {
    names += "<n" + std::to_string(i) + "/>";
    attributes += " n" + std::to_string(i) + "=\"\"";
  }
  EXPECT_NE(Refused(names + "</x>").find("more than 65536 different"), std::string::npos);
  EXPECT_NE(Refused(attributes + "/>").find("tag holds more than 65536"), std::string::npos);
  // 70000 equals signs are more than the 65536 names allowed, once in a value and once in a
  // comment. If either were counted as names, this valid document would be refused.
  EXPECT_NE(
      Read("<x a=\"" + std::string(70000, '=') + "\"><!--" + std::string(70000, '=') + "--></x>"),
      nullptr);

  // In order: a byte that UTF-8 never uses, an overlong form of the slash, the encoded surrogate
  // U+D800, and a lead byte with no continuation, this one in an element name.
  const std::string invalidUtf8[] = {"<x a=\"\xFF\"/>", "<x a=\"\xC0\xAF\"/>",
                                     "<x a=\"\xED\xA0\x80\"/>", "<\xC3/>"};
  for (const std::string& text : invalidUtf8) EXPECT_FALSE(Refused(text).empty());

  // In order: no content, a missing end tag, a wrong end tag, two roots, no root, an unquoted
  // value, a repeated attribute and a control character. Each message must say on which line the
  // trouble is, even for empty text.
  for (const char* broken : {"", "<a>", "<a></b>", "<a/><b/>", "just text", "<a x=1/>",
                             "<a x=\"1\" x=\"2\"/>", "<a>\x01</a>"}) {
    const std::string error = Refused(broken);
    EXPECT_NE(error.find("line "), std::string::npos) << broken << ": " << error;
  }
}

TEST(XmlText, APresetDocumentLoadsThroughTheLibrary) {
  const std::unique_ptr<enXml> preset = Read(
      "<Preset><DryOut Value=\"16383\"/><Volume2 Value=\"0\"/>"
      "<CutOffFreq Value=\"50\"/><BandWidth Value=\"10\"/></Preset>");
  ASSERT_NE(preset, nullptr);
  PluginSettings* settings = nullptr;
  ASSERT_EQ(PluginApi::Get().InitializeXml(preset.get(), &settings), 1);
  // Loading adds a half before scaling: 16383 becomes 16383.5 / 32767. The comparison is exact,
  // and saving has to bring the same 16383 back, as the text at the end shows.
  EXPECT_EQ(settings->dryOut, 16383.5 / 32767.0);
  EXPECT_EQ(settings->cutOffFreq, 50);
  EXPECT_EQ(settings->bandWidth, 10);
  settings->cutOffFreq = 60;
  // The target has no children yet, so the save creates all four, in the order the expected text
  // lists them.
  enXml saved;
  saved.name = T("Preset");
  ASSERT_EQ(PluginApi::Get().SavePresetXml(&saved, settings), 1);
  // InitializeXml allocated the settings, so they go back through the library's own Free.
  PluginApi::Get().Free(settings);
  EXPECT_EQ(Write(saved),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset>\n"
            "  <DryOut Value=\"16383\"/>\n  <Volume2 Value=\"0\"/>\n"
            "  <CutOffFreq Value=\"60\"/>\n  <BandWidth Value=\"10\"/>\n</Preset>\n");
}

// What a save makes of a document: the values loaded from the element at path, the centre set
// to 70 Hz and the bandwidth to 8 Hz, and stored back, as bandreject preset save does.
std::string Saved(const std::string& before, const std::vector<std::u16string>& path) {
  // Holds the original text along with the tree made from it. The element edited below belongs to
  // this object, which must outlive it and does the writing too.
  hostxml::CXmlValuesText document;
  std::string error;
  EXPECT_TRUE(
      document.Read(before, path, {u"DryOut", u"Volume2", u"CutOffFreq", u"BandWidth"}, error))
      << error;
  // With true, parts of the path that the document lacks are created; with false, as a later test
  // uses it, the tree is only looked up.
  enXml* element = document.Element(true);
  if (element == nullptr) return "";
  PluginSettings* settings = nullptr;
  EXPECT_EQ(PluginApi::Get().InitializeXml(element, &settings), 1);
  settings->cutOffFreq = 70;
  settings->bandWidth = 8;
  EXPECT_EQ(PluginApi::Get().SavePresetXml(element, settings), 1);
  PluginApi::Get().Free(settings);
  std::string after;
  EXPECT_TRUE(document.Write(after, error)) << error;
  return after;
}

TEST(XmlValuesText, ASaveChangesOnlyTheBytesOfTheValues) {
  const struct {
    const char* name;
    std::string before;
    // Element names from below the root down to the one that holds the values. The root itself is
    // not named, so an empty path means the root. Case is ignored: notch finds Notch.
    std::vector<std::u16string> path;
    // Children that were absent load as defaults and are then stored, which is why 32767 appears
    // for DryOut and Volume2 in rows that had neither. A value that is replaced keeps the kind of
    // quotes it had.
    std::string after;
  } cases[] = {
      {"values replaced in place, every other byte kept",
       "<?xml version='1.0' encoding=\"UTF-8\" ?>\r\n<!-- notes -->\r\n<Session b=\"2\"  a='1'>\r\n"
       "  <Title>Caf&#233; &amp; bar</Title><![CDATA[ <raw> & ]]><?pi data?>\r\n"
       "  <Notch><DryOut value='16383'   x=\"1\"/><Volume2 Value=\"0\"/>"
       "<CutOffFreq Value = '60'/><BandWidth Value=\"10\"></BandWidth></Notch>\r\n</Session>\r\n",
       {u"notch"},
       "<?xml version='1.0' encoding=\"UTF-8\" ?>\r\n<!-- notes -->\r\n<Session b=\"2\"  a='1'>\r\n"
       "  <Title>Caf&#233; &amp; bar</Title><![CDATA[ <raw> & ]]><?pi data?>\r\n"
       "  <Notch><DryOut value='16383'   x=\"1\"/><Volume2 Value=\"0\"/>"
       "<CutOffFreq Value = '70'/><BandWidth Value=\"8\"></BandWidth></Notch>\r\n</Session>\r\n"},
      {"children added after the last, indented as the document is",
       "<Session>\n    <Notch>\n        <CutOffFreq Value=\"60\"/>\n        <!-- end -->\n"
       "    </Notch>\n</Session>\n",
       {u"Notch"},
       "<Session>\n    <Notch>\n        <CutOffFreq Value=\"70\"/>\n        <!-- end -->\n"
       "        <DryOut Value=\"32767\"/>\n        <Volume2 Value=\"32767\"/>\n"
       "        <BandWidth Value=\"8\"/>\n    </Notch>\n</Session>\n"},
      {"the missing part of the path made inside an empty-element tag",
       "<Session>\r\n\t<Effects/>\r\n</Session>",
       {u"Effects", u"Notch"},
       "<Session>\r\n\t<Effects>\r\n\t\t<Notch>\r\n\t\t\t<DryOut Value=\"32767\"/>\r\n"
       "\t\t\t<Volume2 Value=\"32767\"/>\r\n\t\t\t<CutOffFreq Value=\"70\"/>\r\n"
       "\t\t\t<BandWidth Value=\"8\"/>\r\n\t\t</Notch>\r\n\t</Effects>\r\n</Session>"},
      {"a value stored as it was keeps its spelling",
       "<R><DryOut Value=\"&#51;2767\"/><CutOffFreq Value=\"60\"/></R>",
       {},
       "<R><DryOut Value=\"&#51;2767\"/><CutOffFreq Value=\"70\"/><Volume2 Value=\"32767\"/>"
       "<BandWidth Value=\"8\"/></R>"},
      {"a document on one line stays on one line",
       "<R><Notch /></R>",
       {u"Notch"},
       "<R><Notch ><DryOut Value=\"32767\"/><Volume2 Value=\"32767\"/><CutOffFreq Value=\"70\"/>"
       "<BandWidth Value=\"8\"/></Notch></R>"},
      {"a child without Value gets it after its other attributes; only the first child counts",
       "<R><CutOffFreq other=\"1\" /><CutOffFreq Value=\"5\"/><DryOut Value=\"1\"/>"
       "<Volume2 Value=\"1\"/><BandWidth Value=\"8\"/></R>",
       {},
       "<R><CutOffFreq other=\"1\" Value=\"70\" /><CutOffFreq Value=\"5\"/><DryOut Value=\"1\"/>"
       "<Volume2 Value=\"1\"/><BandWidth Value=\"8\"/></R>"},
      {"an ISO-8859-1 document saved in its own encoding",
       "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<R t=\"\xE9t\xE9\">\xE0 bient\xF4t\n"
       "</R>\n",
       {u"Caf\u00E9"},
       "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<R t=\"\xE9t\xE9\">\xE0 bient\xF4t\n"
       "  <Caf\xE9>\n    <DryOut Value=\"32767\"/>\n    <Volume2 Value=\"32767\"/>\n"
       "    <CutOffFreq Value=\"70\"/>\n    <BandWidth Value=\"8\"/>\n  </Caf\xE9>\n</R>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Saved(c.before, c.path), c.after) << c.name;
}

TEST(XmlValuesText, WhatTheDocumentCannotHoldIsRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    // The UTF-16 rows give their length because the text contains zero bytes, where a plain
    // literal would end. It is 10: two bytes of byte order mark and four characters of two bytes.
    std::string before;
    std::vector<std::u16string> path;
    // A part of the message that Write must give, not Read.
    const char* error;
  } cases[] = {
      {"a name outside ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R/>",
       {u"\u03A9"},
       "cannot be written in the document's encoding"},
      {"a name outside US-ASCII",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><R/>",
       {u"Caf\u00E9"},
       "cannot be written in the document's encoding"},
      {"not a name", "<R/>", {u"1st"}, "is not an XML element name"},
      {"UTF-16", std::string("\xFF\xFE<\0R\0/\0>\0", 10), {u"N"}, "UTF-16"},
      {"UTF-16, big-endian", std::string("\xFE\xFF\0<\0R\0/\0>", 10), {u"N"}, "UTF-16"},
  };
  for (const auto& c : cases) {
    hostxml::CXmlValuesText document;
    std::string error;
    // Reading succeeds in every row, UTF-16 included; the refusal is due only when the document is
    // written.
    ASSERT_TRUE(document.Read(c.before, c.path, {u"CutOffFreq"}, error)) << c.name << error;
    // Called for its effect: it adds the element named by the path, so that Write has something
    // new to put into the text.
    document.Element(true);
    std::string after;
    EXPECT_FALSE(document.Write(after, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

TEST(XmlValuesText, KeepsOnlyWhatTheValuesNeed) {
  // A child of each name beyond the first, and every other element, stays out of the tree.
  std::string many = "<R><Other a=\"1\"><Notch/></Other><Notch b=\"2\">";
  // Each round adds an element with a new name and one more CutOffFreq, so the source holds 2000
  // children where the tree may keep one.
  for (int i = 0; i < 1000; ++i) many += "<X" + std::to_string(i) + "/><CutOffFreq Value=\"1\"/>";
  many += "</Notch><Notch/></R>";
  hostxml::CXmlValuesText document;
  std::string error;
  ASSERT_TRUE(document.Read(many, {u"Notch"}, {u"CutOffFreq", u"BandWidth"}, error)) << error;
  const enXml* notch = document.Element(false);
  ASSERT_NE(notch, nullptr);
  // The attribute b is in the text but is not one of the values, so it is not kept.
  EXPECT_TRUE(notch->attributes.empty());
  ASSERT_NE(notch->FirstChildElement(), nullptr);
  // The first CutOffFreq is the only child: the repeats are left out, and no BandWidth is made up
  // for the missing one.
  EXPECT_EQ(notch->FirstChildElement()->NextSiblingElement(), nullptr);
  // Neither Other nor the second Notch is in the tree beside this one. The Notch inside Other was
  // no candidate, as the path starts at the root's own children.
  EXPECT_EQ(notch->Parent()->FirstChild()->NextSibling(), nullptr);
  // Asking again returns the same element, not a copy.
  EXPECT_EQ(document.Element(false), notch);
}

}  // namespace
