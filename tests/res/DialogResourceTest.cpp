// The settings window's dialog resource, as the resource compiler put it into the library,
// against the table that the Linux build makes the same dialog from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/loader/DynamicLibrary.h"
#include "res/DialogTemplates.h"

namespace {

// Reads an extended dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items).
class CTemplateReader {
 public:
  CTemplateReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Read() {
    T value;
    EXPECT_LE(at_ + sizeof value, size_);
    std::memcpy(&value, data_ + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::u16string ReadString() {
    std::u16string text;
    for (char16_t c = Read<char16_t>(); c != 0; c = Read<char16_t>()) text.push_back(c);
    return text;
  }
  // A name or an ordinal; an ordinal comes back as "#n".
  std::u16string ReadNameOrOrdinal() {
    if (Peek<uint16_t>() == 0xFFFF) {
      Read<uint16_t>();
      const std::string ordinal = "#" + std::to_string(Read<uint16_t>());
      return std::u16string(ordinal.begin(), ordinal.end());
    }
    return ReadString();
  }
  void AlignToDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
  bool AtEnd() const { return at_ >= size_; }

 private:
  template <typename T>
  T Peek() {
    T value;
    std::memcpy(&value, data_ + at_, sizeof value);
    return value;
  }
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::u16string Text(const PluginChar* text) {
  std::u16string result;
  for (; *text != 0; ++text) result.push_back(static_cast<char16_t>(*text));
  return result;
}

// Window class names compare without regard to case; resource compilers write the
// predefined classes upper-case or as ordinals.
std::u16string ClassKey(const std::u16string& name) {
  if (name == u"#129") return u"edit";
  if (name == u"#130") return u"static";
  std::u16string lower = name;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return lower;
}

TEST(DialogResource, MatchesTheTemplateTable) {
  const std::string path =
      platform::ExecutableDirectory() + "/" + platform::PluginLibraryFileName();
  HMODULE library = LoadLibraryA(path.c_str());
  ASSERT_NE(library, nullptr);
  HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(IDD_PLUGIN_DIALOG),
                              reinterpret_cast<LPCWSTR>(RT_DIALOG));
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(library, found)));
  CTemplateReader reader(data, SizeofResource(library, found));
  const platform::DialogTemplate& table = PluginDialogTemplate();

  EXPECT_EQ(reader.Read<uint16_t>(), 1);       // version
  EXPECT_EQ(reader.Read<uint16_t>(), 0xFFFF);  // extended template
  reader.Read<uint32_t>();                     // help id
  EXPECT_EQ(reader.Read<uint32_t>(), table.exStyle);
  const uint32_t style = reader.Read<uint32_t>();
  EXPECT_EQ(style, table.style);
  EXPECT_EQ(style, static_cast<uint32_t>(WS_CHILD | DS_SETFONT | DS_FIXEDSYS));
  const uint16_t count = reader.Read<uint16_t>();
  ASSERT_EQ(count, table.controlCount);
  EXPECT_EQ(reader.Read<int16_t>(), 0);
  EXPECT_EQ(reader.Read<int16_t>(), 0);
  EXPECT_EQ(reader.Read<int16_t>(), table.cx);
  EXPECT_EQ(reader.Read<int16_t>(), table.cy);
  EXPECT_EQ(table.cx, 317);
  EXPECT_EQ(table.cy, 122);
  EXPECT_EQ(reader.ReadNameOrOrdinal(), u"");  // no menu
  EXPECT_EQ(reader.ReadNameOrOrdinal(), u"");  // no class of its own
  EXPECT_EQ(reader.ReadString(), u"");         // no caption
  EXPECT_EQ(reader.Read<uint16_t>(), table.pointSize);
  EXPECT_EQ(reader.Read<uint16_t>(), table.weight);
  EXPECT_EQ(reader.Read<uint8_t>(), table.italic);
  EXPECT_EQ(reader.Read<uint8_t>(), table.charset);
  EXPECT_EQ(reader.ReadString(), Text(table.fontFace));
  EXPECT_EQ(Text(table.fontFace), u"MS Shell Dlg");

  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const platform::DialogControlTemplate& control = table.controls[i];
    reader.AlignToDword();
    reader.Read<uint32_t>();                 // help id
    EXPECT_EQ(reader.Read<uint32_t>(), 0u);  // extended style
    EXPECT_EQ(reader.Read<uint32_t>(), control.style);
    EXPECT_EQ(reader.Read<int16_t>(), control.x);
    EXPECT_EQ(reader.Read<int16_t>(), control.y);
    EXPECT_EQ(reader.Read<int16_t>(), control.cx);
    EXPECT_EQ(reader.Read<int16_t>(), control.cy);
    EXPECT_EQ(reader.Read<uint32_t>(), control.id);
    EXPECT_EQ(ClassKey(reader.ReadNameOrOrdinal()), ClassKey(Text(control.className)));
    EXPECT_EQ(reader.ReadNameOrOrdinal(), Text(control.caption));
    EXPECT_EQ(reader.Read<uint16_t>(), 0);  // no creation data
  }
  FreeLibrary(library);
}

}  // namespace
