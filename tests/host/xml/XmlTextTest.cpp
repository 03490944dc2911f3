// XML text to and from element trees, and what hostile text gets: an error, never a crash.
// Native only, like the reader: the hosts that read XML text are native programs.
#include <gtest/gtest.h>

#include <string>

#include "host/xml/XmlText.h"
#include "tests/support/PluginApi.h"

namespace {

#define T(text) BANDREJECT_TEXT(text)

std::unique_ptr<enXml> Read(const std::string& text) {
  std::string error;
  std::unique_ptr<enXml> root = hostxml::ReadXmlText(text, error);
  EXPECT_NE(root, nullptr) << error;
  return root;
}

std::string Write(const enXml& root) {
  std::string text;
  std::string error;
  EXPECT_TRUE(hostxml::WriteXmlText(root, text, error)) << error;
  return text;
}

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
  ASSERT_EQ(preset->attributes.size(), 2u);
  EXPECT_EQ(preset->attributes[0], XmlAttribute(T("name"), T("Hum & hiss")));
  EXPECT_EQ(preset->attributes[1], XmlAttribute(T("Name"), T("second")));
  int32_t value = 0;
  EXPECT_TRUE(preset->GetValueInt(T("cutofffreq"), value));
  EXPECT_EQ(value, 50);
  EXPECT_EQ(preset->NextSiblingElement()->attributes[0].second, WideString(T("<\u20AC>")));
  EXPECT_EQ(preset->NextSiblingElement()->NextSibling(), nullptr);
}

TEST(XmlText, WritesWhatItReadsBack) {
  enXml root;
  root.name = T("Root");
  enXml* child = root.CreateChild(T("Child"));
  child->SetAttribute(T("text"), T("a&b <c> \"d\" 'e'\ttab\nline\r\u00E9 \U0001D11E"));
  child->CreateChild(T("Grandchild"))->SetAttributeInt(T("Value"), -7);
  root.CreateChild(T("Empty"));
  const std::string text = Write(root);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n  <Child text=", 0), 0u)
      << text;
  EXPECT_NE(text.find("    <Grandchild Value=\"-7\"/>\n"), std::string::npos) << text;

  const std::unique_ptr<enXml> back = Read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Write(*back), text);
  EXPECT_EQ(back->FindChild(T("Child"))->attributes[0].second, child->attributes[0].second);
}

TEST(XmlText, WritingRefusesWhatXmlCannotCarry) {
  const struct {
    const PluginChar* name;
    const PluginChar* attribute;
    WideString value;
  } cases[] = {
      {T("ok"), T("ok"), WideString(1, PluginChar(1))},
      {T("ok"), T("ok"), WideString(1, PluginChar(0xD800))},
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
    EXPECT_FALSE(hostxml::WriteXmlText(root, text, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(XmlText, HostileTextGetsAClearError) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_NE(Refused(deep).find("nested deeper than 256"), std::string::npos);

  std::string atTheLimit;
  for (int i = 0; i < 256; ++i) atTheLimit += "<a>";
  for (int i = 0; i < 256; ++i) atTheLimit += "</a>";
  EXPECT_NE(Read(atTheLimit), nullptr);

  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
      "<lolz a=\"&lol3;\"/>";
  EXPECT_NE(Refused(laughs).find("document type declarations are not accepted"), std::string::npos);
  EXPECT_NE(Refused("<!DOCTYPE x SYSTEM \"file:///etc/passwd\"><x/>").find("document type"),
            std::string::npos);
  EXPECT_FALSE(Refused("<x a=\"&undefined;\"/>").empty());

  const std::string huge = "<x a=\"" + std::string(hostxml::kMaxAttributeBytes + 1, 'v') + "\"/>";
  EXPECT_NE(Refused(huge).find("longer than"), std::string::npos);
  EXPECT_NE(Refused(std::string(hostxml::kMaxDocumentBytes + 1, ' ')).find("larger than"),
            std::string::npos);

  const std::string invalidUtf8[] = {"<x a=\"\xFF\"/>", "<x a=\"\xC0\xAF\"/>",
                                     "<x a=\"\xED\xA0\x80\"/>", "<\xC3/>"};
  for (const std::string& text : invalidUtf8) EXPECT_FALSE(Refused(text).empty());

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
  EXPECT_EQ(settings->dryOut, 16383.5 / 32767.0);
  EXPECT_EQ(settings->cutOffFreq, 50);
  EXPECT_EQ(settings->bandWidth, 10);
  settings->cutOffFreq = 60;
  enXml saved;
  saved.name = T("Preset");
  ASSERT_EQ(PluginApi::Get().SavePresetXml(&saved, settings), 1);
  PluginApi::Get().Free(settings);
  EXPECT_EQ(Write(saved),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset>\n"
            "  <DryOut Value=\"16383\"/>\n  <Volume2 Value=\"0\"/>\n"
            "  <CutOffFreq Value=\"60\"/>\n  <BandWidth Value=\"10\"/>\n</Preset>\n");
}

}  // namespace
